// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "maps/MapScanner.h"
#include "remote/PlayerTableModel.h"
#include "remote/PlayersPane.h"
#include "remote/Rcon.h"
#include "remote/RemoteConsoleWindow.h"
#include "remote/RemoteTexts.h"
#include "remote/ScriptedPeer.h"
#include "remote/ServerStatus.h"
#include "remote/UdpPeer.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QGuiApplication>
#include <QScreen>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {
const QByteArray P("\xff\xff\xff\xff", 4);
}

// Drives the real console window through GuiFixture, with peers on the loopback address as
// servers. m_fx owns the windows and the fakes: start() builds it and cleanup() destroys it, so no
// state passes from one test to the next. console(), control() and click() reach through m_fx and
// may be called only once it exists. Messages are announced with prompter->expect() before the
// action that raises them, and replies arrive through the event loop, hence the QTRY checks.
class TstRemoteConsole : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    RemoteConsoleWindow &console() { return m_fx->windows().remote(); }
    // Finds a control by its object name. A wrong name or type gives null, and the callers use the
    // result at once, so a control renamed in the window must be renamed here too.
    template <typename T> T *control(const char *name)
    {
        return console().findChild<T *>(QString::fromLatin1(name));
    }
    // Sends a press and a release to the middle of the button. What its slot does directly is done
    // when this returns; what waits for a reply is not.
    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    // The settings are lines of the settings file, and empty means a first start. A QVERIFY that
    // fails in here leaves this function alone, and the calling test goes on.
    void start(const QByteArray &settings = {})
    {
        m_fx = std::make_unique<GuiFixture>(settings);
        QVERIFY(m_fx->start());
        m_fx->action("MnuRun_StartRemoteControl")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&console()));
    }

private Q_SLOTS:
    // Runs once, before the first test, and moves the standard folders to test locations, so the
    // user's own files stay untouched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        // A test queues the messages it expects. One still queued here means that the program
        // stayed silent where it should have spoken.
        QVERIFY2(m_fx->fakes.prompter->allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void remembersItsTargetAndTree()
    {
        start();
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("localhost"));
        QCOMPARE(control<QLineEdit>("Txt_Port")->text(), QStringLiteral("27960"));
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("zebrafin"));
        QCOMPARE(control<QLineEdit>("Txt_Passw")->echoMode(), QLineEdit::Password);
        auto *tree = control<QTreeWidget>("Cmd_Server");
        int nodes = 0;
        // The iterator visits items at all depths, closed branches included, and gives null at the
        // end.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++nodes;
        QCOMPARE(nodes, 112);
        QTreeWidgetItem *variables = tree->topLevelItem(1);
        // The rectangle of an item is in the coordinates of the viewport, so the click has to go
        // to the viewport and not to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(variables).center());
        QCOMPARE(control<QLineEdit>("ZendData")->text(), QStringLiteral("VARIABLES"));
    }

    void sendsAndShowsEveryDatagram()
    {
        start();
        // The second datagram goes on with the line the first one began, which shows below whether
        // the text is joined or kept apart.
        UdpPeer peer({P + "print\nmap: ^1q3dm17\nnum score", P + "print\n ping name\n"});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        control<QCheckBox>("Chk_Scroll")->setChecked(true);
        auto *command = control<QLineEdit>("ZendData");
        command->setText("set sv_hostname \"My Server\"");
        QTest::keyClick(command, Qt::Key_Return); // Enter sends
        QCOMPARE(peer.received(), P + "rcon secret set sv_hostname \"My Server\"");
        // Sent is done: the box is empty for the next command.
        QCOMPARE(command->text(), QString());
        const QString separator = RemoteTexts::kSeparator;
        // The separator and a line break go before each datagram, and nothing after it. As the
        // first ends without a newline, the second separator follows "num score" on the same line.
        QTRY_COMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(),
                     separator + "\nmap: q3dm17\nnum score" + separator + "\n ping name\n");
        // The history remembers what was sent.
        QTest::keyClick(command, Qt::Key_Up);
        QCOMPARE(command->text(), QStringLiteral("set sv_hostname \"My Server\""));
    }

    void withoutScrollEachCommandStartsAfresh()
    {
        start();
        UdpPeer peer({P + "print\nBad rconpassword.\n"});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        // Text left from an earlier command. It has to be gone when the reply is shown, as
        // Chk_Scroll has not been ticked.
        control<QPlainTextEdit>("OntvData")->setPlainText("old");
        click("Cmd_Status");
        QCOMPARE(peer.received(), P + "rcon zebrafin\" status\"");
        // No separator stands before the text here, unlike in the scrolling mode.
        QTRY_COMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(),
                     QStringLiteral("Bad rconpassword.\n"));
    }

    // Only the server asked is heard; its control characters are shown escaped,
    // and a silence is said beside the replies, not among them.
    void onlyTheServerAskedIsShown()
    {
        start();
        // Two datagrams that must be dropped, one for its sender and one for its missing header,
        // come before the single good one.
        ScriptedPeer peer({{P + "print\nspoofed\n", true}, {"no header\n"}, {P + "print\n\x1b[2Jreal\n"}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        click("Cmd_Status");
        QTRY_COMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(), QStringLiteral("\\x1b[2Jreal\n"));
        // Dropped datagrams are counted rather than shown: the wrong port and the missing header
        // make 2.
        QTRY_COMPARE(console().droppedDatagrams(), 2);
        QCOMPARE(control<QLabel>("Lbl_Status")->text(), QString());
    }

    void aSilenceIsSaidBesideTheReplies()
    {
        start();
        UdpPeer silent({});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(silent.port()));
        click("Cmd_Info");
        const QString said = RemoteTexts::noReply("127.0.0.1:" + QString::number(silent.port()));
        // The message can appear only after the console has waited in vain for a reply; it must be
        // there within 4 s.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("Lbl_Status")->text(), said, 4000);
        QCOMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(), QString());
    }

    void theSetupGivesAddressPortAndPassword()
    {
        start();
        // No document is open yet, so there is no setup to take a target from and the button can
        // only say so.
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNoSetup);
        click("Cmd_FromSetup");
        m_fx->newDocument();
        ConfigDocument &document = m_fx->main().document();
        document.section(SectionId::Server)
            ->insertAt(1, CvarRow{"set", "rconPassword", "fromsetup", "", "", ""});
        document.section(SectionId::Network)->insertAt(1, CvarRow{"set", "net_ip", "0.0.0.0", "", "", ""});
        document.section(SectionId::Network)->insertAt(1, CvarRow{"set", "net_port", "27999", "", "", ""});
        click("Cmd_FromSetup");
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QLineEdit>("Txt_Port")->text(), QStringLiteral("27999"));
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("fromsetup"));
    }

    // With no password kept, the first open takes the setup's target as From
    // Setup does; a refused password is said with where it came from.
    void aRefusedPasswordSaysWhereItCameFrom()
    {
        // A server that refuses every password it is sent, the players pane's too.
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        // One readyRead can stand for several datagrams, so the loop empties the queue.
        // makeReply() swaps sender and receiver, and so each answer comes from the port that was
        // asked.
        connect(&peer, &QUdpSocket::readyRead, &peer, [&peer] {
            while (peer.hasPendingDatagrams()) {
                const QNetworkDatagram asked = peer.receiveDatagram();
                peer.writeDatagram(asked.makeReply(P + "print\nBad rconpassword.\n"));
            }
        });
        // start() is not used here: the document with its password and port has to exist before
        // the console is opened for the first time.
        m_fx = std::make_unique<GuiFixture>(QByteArray());
        QVERIFY(m_fx->start());
        m_fx->newDocument();
        ConfigDocument &document = m_fx->main().document();
        document.section(SectionId::Server)->insertAt(1, CvarRow{"set", "rconPassword", "fromsetup", "", "", ""});
        document.section(SectionId::Network)
            ->insertAt(1, CvarRow{"set", "net_port", QString::number(peer.localPort()), "", "", ""});
        m_fx->action("MnuRun_StartRemoteControl")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&console()));
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QLineEdit>("Txt_Port")->text(), QString::number(peer.localPort()));
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("fromsetup"));
        auto *status = control<QLabel>("Lbl_Status");
        click("Cmd_Status");
        // The message names the setup by its text in the tree, so the expected text is read from
        // the selected node.
        const QString setup = m_fx->main().treeModel().node(m_fx->main().selectedNode()).text;
        QTRY_COMPARE(status->text(), RemoteTexts::refusedSetup(setup));
        // Key presses make a QLineEdit report an edit by the user, which setText() does not. From
        // now on the password counts as typed, no longer as the setup's.
        QTest::keyClicks(control<QLineEdit>("Txt_Passw"), "2");
        // Empties the label, so the next check cannot be met by anything left from the first
        // refusal.
        status->clear();
        click("Cmd_Status");
        QTRY_COMPARE(status->text(), RemoteTexts::kRefusedTyped);
    }

    void aRefusedDefaultOrKeptPassword_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("said");
        // Without a setup and without a kept password the console falls back on its built-in one,
        // and the refusal has to say that.
        QTest::newRow("no setup, nothing kept") << QByteArray() << RemoteTexts::kRefusedDefault;
        QTest::newRow("kept") << QByteArray("Rcon_Pass=old\r\n") << RemoteTexts::kRefusedKept;
    }
    void aRefusedDefaultOrKeptPassword()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, said);
        UdpPeer peer({P + "print\nBad rconpassword.\n"});
        // The peer is ready before the window opens. Changing address and port afterwards leaves
        // the password alone, so its origin is still the one given by the settings.
        start(settings);
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        click("Cmd_Status");
        QTRY_COMPARE(control<QLabel>("Lbl_Status")->text(), said);
    }

    void theCloseBoxLeavesAsOkDoes()
    {
        start("Server_IP=localhost\r\n");
        control<QLineEdit>("Txt_Port")->setText("27970");
        // Closes the window as its title bar would, without pressing Cmd_Ok. The changed port must
        // still be written.
        console().close();
        QVERIFY(!console().isVisible());
        QVERIFY(readBytes(m_fx->path("Fragkit.ini")).contains("Server_Port=27970\r\n"));
    }

    // The pane takes its place beside the replies without moving anything: the
    // window keeps its size, the target's fields their widths; every column of
    // the table shows whole, its rows as high as their text.
    void thePaneAppearsWithoutMovingAnything()
    {
        start();
        PlayersPane &pane = console().players();
        // Size and widths are taken while the pane is still hidden, so they can be compared once
        // it has appeared.
        const QSize window = console().size();
        const QStringList fields{"Txt_IP", "Txt_Port", "Txt_Passw"};
        QList<int> widths;
        for (const QString &name : fields)
            widths.append(console().findChild<QLineEdit *>(name)->width());
        // No IPv4 address has more characters than this one, so the field can show a whole address
        // without scrolling.
        QVERIFY(control<QLineEdit>("Txt_IP")->width() >=
                control<QLineEdit>("Txt_IP")->fontMetrics().horizontalAdvance("255.255.255.255"));
        ScriptedPeer peer({ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_1.dat"))},
                           ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_2.dat"))}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        // Asks at once, so the test need not wait for the pane's own next poll.
        pane.pollNow();
        QTRY_VERIFY(pane.isVisible());
        QTRY_COMPARE(pane.model().rowCount(), 12);
        // Gives the layout time to settle after the rows have arrived; a window that grows late
        // would otherwise go unnoticed.
        QTest::qWait(50);
        QCOMPARE(console().size(), window);
        for (qsizetype i = 0; i < fields.size(); ++i)
            QCOMPARE(console().findChild<QLineEdit *>(fields[i])->width(), widths[i]);
        auto *table = pane.findChild<QTableView *>("TblPlayers");
        // A maximum of 0 means there is nothing to scroll to: the columns fit into the view
        // together.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        for (int column = 0; column < pane.model().columnCount(); ++column)
            QVERIFY2(table->columnWidth(column) > 0, qPrintable(QString::number(column)));
        // At most one and a half times the height of the font: with 14 pixels of text, a row may
        // have 21.
        QVERIFY(table->rowHeight(0) <= table->fontMetrics().height() * 3 / 2);
    }

    // Two answers that cross (the pane asked twice before the first came): the
    // table is the last answer's, never both joined into doubled rows.
    void crossedAnswersGiveOneTable()
    {
        start();
        PlayersPane &pane = console().players();
        const QByteArray first = readBytes(fixture("remote/status_ioq3_1.dat"));
        const QByteArray rest = readBytes(fixture("remote/status_ioq3_2.dat"));
        // The same two halves are played twice. Joined into one table they would give 24 rows
        // instead of 12.
        ScriptedPeer peer({ScriptedPeer::Step{first}, ScriptedPeer::Step{rest}, ScriptedPeer::Step{first},
                           ScriptedPeer::Step{rest}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        pane.pollNow();
        QTRY_VERIFY(pane.isVisible());
        // The pane may show after the first pair; the pause lets the second one arrive before the
        // rows are counted.
        QTest::qWait(300);
        QCOMPARE(pane.model().rowCount(), 12);
    }

    // The players pane: a status asked on a socket of its own, the table read
    // from the recorded replies of a real server, none of it in the output box.
    void thePlayersPaneShowsTheTable()
    {
        start();
        PlayersPane &pane = console().players();
        // The pane stays hidden until a status has been read, so its appearance below is the sign
        // of an answer.
        QVERIFY(!pane.isVisible());
        ScriptedPeer peer({ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_1.dat"))},
                           ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_2.dat"))}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        pane.pollNow();
        QTRY_VERIFY(pane.isVisible());
        QCOMPARE(pane.model().rowCount(), 12);
        // The model hands out the raw name with its colour codes, while the questions put to the
        // user leave them out.
        QCOMPARE(pane.model().index(0, PlayerTableModel::Name).data().toString(),
                 QStringLiteral("^1Big ^2Boss Man"));
        QCOMPARE(pane.findChild<QLabel *>("LblMap")->text(), QStringLiteral("Map: oa_dm1"));
        QCOMPARE(peer.received(), P + "rcon secret\" status\"");
        // The poll must leave no trace in the output box, which belongs to the commands the user
        // sends.
        QCOMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(), QString());
    }

    // A server that keeps sending after its table is read after a bounded time, not never.
    void aServerThatNeverStopsSendingIsReadAnyway()
    {
        start();
        PlayersPane &pane = console().players();
        // The two halves of the table are followed by empty prints every 100 ms. A pane that
        // waited for silence before reading would wait until the last of them.
        ScriptedPeer peer({ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_1.dat"))},
                           ScriptedPeer::Step{readBytes(fixture("remote/status_ioq3_2.dat"))},
                           ScriptedPeer::Step{P + "print\n", false, 100, 100}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        QElapsedTimer clock;
        clock.start();
        pane.pollNow();
        QTRY_VERIFY_WITH_TIMEOUT(pane.isVisible(), 5000);
        QVERIFY(clock.elapsed() < 5000); // the drip lasts 10 s
        QCOMPARE(pane.model().rowCount(), 12);
    }

    // Kick and a map change ask first; the command goes through the console.
    void thePlayersActions()
    {
        start();
        PlayersPane &pane = console().players();
        // Fills the table directly from the recorded replies, so the buttons can be tested without
        // a poll.
        pane.model().setTable(*ServerStatus::parseStatus(
            ServerStatus::joinReplies({readBytes(fixture("remote/status_ioq3_1.dat")),
                                       readBytes(fixture("remote/status_ioq3_2.dat"))})));
        pane.findChild<QTableView *>("TblPlayers")->selectRow(1);
        // The buttons as a click of them does, wherever a reply has just made the layout put them.
        auto click = [&](const char *name) { pane.findChild<QPushButton *>(name)->click(); };
        // No: nothing is sent.
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::kickQuestion("Angelyss", 1), false);
        click("CmdKick");
        // Yes: clientkick with the slot.
        UdpPeer kicked({P + "print\n"});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(kicked.port()));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::kickQuestion("Angelyss", 1), true);
        click("CmdKick");
        // The number is the player's slot on the server, the same one that the question names.
        QCOMPARE(kicked.received(), P + "rcon secret clientkick 1");
        // A message with blanks and quotes: the quotes, which the server would
        // drop, go as apostrophes, and that is said. The box takes a whole line.
        UdpPeer told({P + "print\n"});
        control<QLineEdit>("Txt_Port")->setText(QString::number(told.port()));
        int boxWidth = 0;
        // Must be set up before the click: the dialog runs its own loop inside the click, which
        // does not return until the handler has closed it.
        whenModalNamed("Frm_AskText", [&boxWidth](QWidget *d) {
            auto *box = d->findChild<QLineEdit *>("TxtText");
            box->setText("go \"left\" now");
            boxWidth = box->width();
            clickButton(d, "CmdOk");
        });
        click("CmdMessage");
        QCOMPARE(told.received(), P + "rcon secret tell 1 go 'left' now");
        QCOMPARE(console().findChild<QLabel *>("LblNote")->text(), RemoteTexts::kQuotesSentAsApostrophes);
        const int room = QGuiApplication::primaryScreen()->availableGeometry().width() * 8 / 10;
        // The box has to be about 150 characters wide, or 80 percent of the screen when that is
        // less. With characters of 8 pixels that asks for 1200, but on a screen 1280 wide for
        // 1024.
        QVERIFY2(boxWidth >= std::min(QFontMetrics(console().font()).averageCharWidth() * 150, room),
                 qPrintable(QString::number(boxWidth)));
        // Restart Map resets every score: it asks, with No as the button Return presses.
        UdpPeer restarted({P + "print\n"});
        control<QLineEdit>("Txt_Port")->setText(QString::number(restarted.port()));
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::kRestartMapQuestion, false);
        click("CmdRestartMap");
        // The preferred button is read from the last message shown; the casts to int let QCOMPARE
        // print the two values.
        QCOMPARE(int(m_fx->fakes.prompter->shown.last().preferred), int(Prompter::Default::No));
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::kRestartMapQuestion, true);
        click("CmdRestartMap");
        // The command arrives after the second click, the one answered with Yes.
        QCOMPARE(restarted.received(), P + "rcon secret map_restart");
        control<QLineEdit>("Txt_Port")->setText(QString::number(told.port()));
        // A line that would start a second command is refused and stays in its
        // box to be mended; nothing is sent.
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kUnsafeText);
        QString kept;
        // The inner handler is set before OK is pressed, because the refusal opens the dialog
        // again under the same name. It reads the text found there and then leaves by Cancel, so
        // the line is never sent.
        whenModalNamed("Frm_AskText", [&kept](QWidget *d) {
            d->findChild<QLineEdit *>("TxtText")->setText("hello; quit");
            whenModalNamed("Frm_AskText", [&kept](QWidget *again) {
                kept = again->findChild<QLineEdit *>("TxtText")->text();
                clickButton(again, "CmdCancel");
            });
            clickButton(d, "CmdOk");
        });
        click("CmdSay");
        QVERIFY(m_fx->fakes.prompter->allAnswered());
        // The text comes back as typed, with its semicolon, which in a Quake 3 console parts one
        // command from the next.
        QCOMPARE(kept, QStringLiteral("hello; quit"));
        // A bot has no address to ban.
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNoAddressToBan);
        click("CmdBan");
        // A downloaded arena's map name that would start a second command is never offered.
        QVERIFY(writeBytes(
            m_fx->path("Maplist.dat"),
            "{\r\nmap                    \"evil;quit\"\r\ntype                   \"ffa\"\r\n}\r\n\r\n"));
        // The list holds one map, and its name is rejected, so the dialog would be empty. The
        // message appears in its place.
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNoScannedMaps);
        click("CmdChangeMap");
        QVERIFY(m_fx->fakes.prompter->allAnswered());
        // A scanned map: "map", or "devmap" when the setup has cheats on, which the new map keeps.
        QVERIFY(writeBytes(m_fx->path("Maplist.dat"),
                           "{\r\nmap                    \"q3dm7\"\r\ntype                   \"ffa\"\r\n}\r\n\r\n"));
        for (const QString cheats : {"0", "1"}) {
            // The section is emptied in each pass, so the document holds one sv_cheats row and not
            // the earlier one beside it.
            m_fx->main().document().section(SectionId::CommandLine)->clear();
            m_fx->main().document().section(SectionId::CommandLine)
                ->insertAt(1, CvarRow{"+set", "sv_cheats", cheats, "", "", ""});
            // A new peer for each pass, so received() shows the command of this pass alone.
            UdpPeer changed({P + "print\n"});
            control<QLineEdit>("Txt_Port")->setText(QString::number(changed.port()));
            whenModalNamed("Frm_ChangeMap", [](QWidget *d) {
                d->findChild<QListWidget *>("LstMaps")->setCurrentRow(0);
                clickButton(d, "CmdOk");
            });
            m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::changeMapQuestion("q3dm7"), true);
            click("CmdChangeMap");
            // With cheats "0" the command is "map q3dm7", with "1" it is "devmap q3dm7". In Quake
            // 3 a map started with plain map has cheats off.
            QCOMPARE(changed.received(), P + (cheats == "1" ? "rcon secret devmap q3dm7" : "rcon secret map q3dm7"));
        }
    }

    // A server without banaddr says "unknown command": that is said plainly.
    void aServerThatCannotBan()
    {
        start();
        PlayersPane &pane = console().players();
        ServerStatus::Table table;
        // A player made by hand with a network address, as this test needs somebody who can be
        // banned.
        table.players.append({3, 7, "50", "^2Cheater", "198.51.100.7:27960", 25000});
        pane.model().setTable(table);
        pane.findChild<QTableView *>("TblPlayers")->selectRow(0);
        UdpPeer server({P + "print\nunknown command: banaddr\n"});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(server.port()));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        // The address is shown without its port and the name without its colour code; the command
        // sent carries the bare address too.
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::banQuestion("198.51.100.7", "Cheater"), true);
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kCannotBan);
        QTest::mouseClick(pane.findChild<QPushButton *>("CmdBan"), Qt::LeftButton);
        QCOMPARE(server.received(), P + "rcon secret banaddr 198.51.100.7");
        // The second message depends on the server's reply, which comes after the click has
        // returned, so it has to be waited for.
        QTRY_VERIFY(m_fx->fakes.prompter->allAnswered());
    }

    // With Debian's OpenArena server and two bots: the pane lists them, a kick
    // takes one off, a map change is followed by a status naming the new map,
    // and a message with quotes reaches the server.
    void thePaneWithARealServer()
    {
        const QString engine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
        const QString base = QStringLiteral("/usr/lib/openarena-server");
        const QString data = QStringLiteral("/usr/share/games/openarena/");
        if (!QFileInfo(engine).isExecutable() || !QFileInfo::exists(base + "/baseoa/qagamex86_64.so"))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
        start();
        // The maps to change to: a scan of the game, as Option, Scan for maps makes it.
        QCOMPARE(int(MapScanner(data, m_fx->programFolder()).run(MapScanner::Kind::Maps).status),
                 int(MapScanner::Outcome::Status::Complete));
        const quint16 port = freeUdpPort();
        QTemporaryDir homepath;
        QProcess game;
        game.start(engine, {"+set", "com_basegame", "baseoa",
                            "+set", "fs_basepath",  base,
                            "+set", "fs_homepath",  homepath.path(),
                            "+set", "com_protocol", "71",
                            "+set", "dedicated",    "1",
                            "+set", "net_ip",       "127.0.0.1",
                            "+set", "net_port",     QString::number(port),
                            "+set", "rconpassword", "secret",
                            "+set", "bot_enable",   "1",
                            "+map", "oa_dm1"});
        QVERIFY(game.waitForStarted());
        // A failed check returns from the test at once. The guard stops the server on that path
        // too, and before the temporary home folder is removed.
        const auto stop = qScopeGuard([&game] {
            game.kill();
            game.waitForFinished();
        });
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(port));
        control<QLineEdit>("Txt_Passw")->setText("secret");
        PlayersPane &pane = console().players();
        auto *command = control<QLineEdit>("ZendData");
        // Asks status now and then, within the server's rcon rate limit, until the condition holds.
        auto pollUntil = [&pane](const std::function<bool()> &condition, int timeoutMs) {
            QElapsedTimer clock;
            clock.start();
            // A condition that already holds costs no request. qWait() keeps the event loop
            // running, so replies are read during the pause; with 700 ms between them, fewer than
            // two requests go out a second.
            while (!condition() && clock.elapsed() < timeoutMs) {
                pane.pollNow();
                QTest::qWait(700);
            }
            // Asked once more, as the last reply may have come during the final pause.
            return condition();
        };
        // A visible pane means that the server has loaded its map and answered; a start can take
        // many seconds.
        QVERIFY(pollUntil([&] { return pane.isVisible(); }, 20000));
        for (const char *bot : {"addbot sarge 1 free 0 \"^1Big ^2Boss\"", "addbot grunt 1"}) {
            command->setText(QString::fromLatin1(bot));
            console().sendCommand();
            QTest::qWait(300); // the server's rate limit takes a few commands a second
        }
        QVERIFY(pollUntil([&] { return pane.model().rowCount() == 2; }, 20000));

        // Kick the one whose name has blanks and colours.
        auto *table = pane.findChild<QTableView *>("TblPlayers");
        // The order of the two bots in the table is not fixed, so the row is found by the name.
        const int boss =
            pane.model().index(0, PlayerTableModel::Name).data().toString().contains("Boss") ? 0 : 1;
        table->selectRow(boss);
        // Read before the kick, while the row still exists. The slot is the server's number for
        // the player and need not equal the row.
        const int slot = pane.model().player(boss)->slot;
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::kickQuestion("Big Boss", slot), true);
        pane.findChild<QPushButton *>("CmdKick")->click();
        QVERIFY(pollUntil([&] { return pane.model().rowCount() == 1; }, 10000));
        // The number of rows alone would not tell which bot has gone.
        QVERIFY(!pane.model().index(0, PlayerTableModel::Name).data().toString().contains("Boss"));

        // Change the map to another scanned one.
        whenModalNamed("Frm_ChangeMap", [](QWidget *d) {
            auto *maps = d->findChild<QListWidget *>("LstMaps");
            // Matches the beginning of an entry, so text after the map's name does no harm.
            const auto found = maps->findItems("oa_dm2", Qt::MatchStartsWith);
            QVERIFY(!found.isEmpty());
            maps->setCurrentItem(found.first());
            clickButton(d, "CmdOk");
        });
        m_fx->fakes.prompter->expect(Kind::YesNo, RemoteTexts::changeMapQuestion("oa_dm2"), true);
        pane.findChild<QPushButton *>("CmdChangeMap")->click();
        QVERIFY(
            pollUntil([&] { return pane.findChild<QLabel *>("LblMap")->text() == "Map: oa_dm2"; }, 20000));

        // A message with quotes: the server takes it as its console takes a line.
        control<QCheckBox>("Chk_Scroll")->setChecked(true);
        whenModalNamed("Frm_AskText", [](QWidget *d) {
            d->findChild<QLineEdit *>("TxtText")->setText("hello \"everyone\" here");
            clickButton(d, "CmdOk");
        });
        pane.findChild<QPushButton *>("CmdSay")->click();
        // The line as the server prints it when somebody speaks from its console. The quotes typed
        // in the dialog have become apostrophes.
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QPlainTextEdit>("OntvData")->toPlainText().contains("console: hello 'everyone' here"),
            5000);
    }

    void aPortThatIsNoPortSendsNothing()
    {
        start();
        // Above 65535, the highest port there is.
        control<QLineEdit>("Txt_Port")->setText("99999");
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kBadPort);
        click("Cmd_Info");
    }

    void thePasswordGoesToTheCredentialStore()
    {
        start("Rcon_Pass=old\r\nServer_IP=example.org\r\n");
        // A password found in the settings file is still read, so it can be moved to the store on
        // leaving.
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("old"));
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("example.org"));
        control<QLineEdit>("Txt_Passw")->setText("new");
        control<QLineEdit>("Txt_Port")->setText("27961");
        click("Cmd_Ok");
        QVERIFY(!console().isVisible());
        QCOMPARE(m_fx->fakes.credentials->secrets.at("Rcon_Pass"), QStringLiteral("new"));
        const QByteArray ini = readBytes(m_fx->path("Fragkit.ini"));
        // Neither the key nor the new password may remain in the file: the old line is removed
        // once the store has accepted the secret.
        QVERIFY(!ini.contains("Rcon_Pass"));
        QVERIFY(!ini.contains("new"));
        QVERIFY(ini.contains("Server_Port=27961\r\n"));
    }

    void withoutAStoreNothingIsWrittenInTheClear()
    {
        start("Rcon_Pass=old\r\n");
        // From here on the fake store refuses its service, as on a desktop without a keyring.
        m_fx->fakes.credentials->answers = false;
        control<QLineEdit>("Txt_Passw")->setText("new");
        // One message is expected for two closings. A second one would come unannounced.
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNotRemembered);
        click("Cmd_Ok");
        m_fx->action("MnuRun_StartRemoteControl")->trigger();
        click("Cmd_Ok"); // told once only
        const QByteArray ini = readBytes(m_fx->path("Fragkit.ini"));
        QVERIFY(ini.contains("Rcon_Pass=old")); // kept until a store takes it
        QVERIFY(!ini.contains("new"));
    }
};

// The tests open real widgets, so this needs a full application object and a platform to show
// windows on.
QTEST_MAIN(TstRemoteConsole)
#include "tst_RemoteConsole.moc"
