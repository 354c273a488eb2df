// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/LocalBotDatabase.h"
#include "cli/FragkitCli.h"
#include "document/AddModDialog.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "launch/LaunchTexts.h"
#include "platform/SettingsStore.h"
#include "remote/RemoteTexts.h"
#include "platform/Cp1252.h"
#include "platform/TextEditor.h"
#include "launch/RunFileDialog.h"
#include "platform/EndSignals.h"
#include "shell/DesktopIdentity.h"
#include "shell/MainWindow.h"
#include "shell/ShellTexts.h"
#include "support/FailingWrites.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUdpSocket>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <signal.h>
#include <tuple>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {

// Gives the captions directly under one node, in tree order, without going down into their own
// children. Because the result is a whole list, comparing it checks names, order and number at
// once, and a node without children gives an empty list.
QStringList childTexts(MainWindow &w, int parent)
{
    QStringList texts;
    for (int child : w.treeModel().tree().children(parent))
        texts.append(w.treeModel().node(child).text);
    return texts;
}

} // namespace

// Drives a real main window whose message boxes, file dialogs, process starts and desktop calls go
// to the fakes of a GuiFixture. init() builds a new fixture before each test and data row, and a
// test that needs other settings replaces it through start(). The answers to messages and dialogs
// must be queued before the action that brings them up, because they are taken while that action
// runs.
class TstMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    // Looked up through m_fx at each call, so it follows a fixture or window that was replaced
    // during the test. A reference or child widget kept from before such a replacement belongs to
    // the old window and must be fetched again.
    MainWindow &main() { return m_fx->windows().main(); }
    // The prompter is part of the fixture, so a message expected before start() is called again is
    // lost with the old one. Expectations belong after the last start().
    ScriptedPrompter &prompter() { return *m_fx->fakes.prompter; }

    int newDocument() { return m_fx->newDocument(); }
    // The window argument is not used: the action always comes from the window of the current
    // fixture. The same holds for clickNode().
    QAction *action(MainWindow &, const char *name) { return m_fx->action(name); }
    void clickNode(MainWindow &, int number) { m_fx->clickNode(number); }
    static void click(QWidget *dialog, const char *name) { clickButton(dialog, name); }

    // The new setup's server on a free port under a name: the template's net_port
    // (Command Line, row 2) and server name (Server, row 1). The port.
    quint16 serveOnAFreePort(const QString &name)
    {
        const quint16 port = freeUdpPort();
        // Two rows are changed in the same way: the port in row 2 of the command line and the name
        // in row 1 of the server section. Section rows count from 1 here, while the model indexes
        // used for clicks further down count from 0.
        for (auto [id, row, value] : {std::tuple{SectionId::CommandLine, 2, QString::number(port)},
                                      std::tuple{SectionId::Server, 1, name}}) {
            // The row is taken out as a copy, so setField() alone changes nothing in the document;
            // replaceAt() puts the edited row back. That counts as a change, so a caller must
            // either expect the save question at the next start or clear the flag with
            // setDocumentChanged(false).
            auto item = std::get<CvarRow>(main().document().section(id)->rowAt(row));
            item.setField(CvarRow::Value, value);
            main().document().section(id)->replaceAt(row, item);
        }
        return port;
    }

    // Starts over with the given lines as settings. init() has already made a fixture with default
    // settings, so a test that calls this itself throws that window away, and documents or nodes
    // made before the call are gone.
    void start(const QByteArray &settings = {})
    {
        // The new fixture is complete before the assignment destroys the old one, so for a moment
        // both exist.
        m_fx = std::make_unique<GuiFixture>(settings);
        QVERIFY(m_fx->startShown());
    }

    // fragkit-cli on the window's program folder; its exit code and standard error.
    std::pair<int, QString> cli(const QStringList &args)
    {
        // Normal output is collected but dropped, since the callers ask for the exit code and the
        // error text. The export further down needs that output and therefore calls
        // runFragkitCli() itself.
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        CliContext context;
        // An empty environment is handed over in place of the one of the test process, so
        // variables set in the shell that runs the tests do not come in by this way.
        context.environment = QProcessEnvironment();
        const int code = runFragkitCli(QStringList{"--home", m_fx->programFolder()} + args, outStream, errStream, context);
        // A text stream may still hold back text. Flushing it before err is returned makes sure
        // that the caller sees the whole message.
        errStream.flush();
        return {code, err};
    }

    // Reads row 1 of the server section from the document in the window, not from the file. This
    // is the row that serveOnAFreePort() fills and that the command line reaches as sv_hostname,
    // so it shows whether the window has taken over a change made on disk.
    QString hostName()
    {
        return std::get<CvarRow>(main().document().section(SectionId::Server)->rowAt(1)).value();
    }

    // SIGTERM to this process, as a logout sends it, answered as main() answers it.
    void endBySigterm()
    {
        // The spy has to be there before the signal is raised, or the request to end could pass
        // uncounted.
        QSignalSpy ended(&main(), &MainWindow::endRequested);
        // Must be alive before raise(): the default action of SIGTERM would end the test process
        // itself. It stays in scope until the wait below is over, so the signal can still be
        // delivered through the event loop.
        EndSignals signals;
        QObject::connect(&signals, &EndSignals::received, &main(),
                         [this](int signal) { main().endBySignal(EndSignals::name(signal)); });
        ::raise(SIGTERM);
        // Runs the event loop until the window has asked to end. When this returns, the closing
        // work is done, and the callers can read the files at once.
        QTRY_COMPARE(ended.count(), 1);
    }

private Q_SLOTS:
    // Sends the standard locations of Qt to its test folders, so that a run does not touch the
    // settings and data of the user who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see the documents or files of one another.
    void init() { start(); }
    // Also runs after a test that failed. The check comes before the reset because the prompter
    // goes away with the fixture. It turns a message that was expected but never came into a
    // failure, so most tests need no check of their own for that.
    void cleanup()
    {
        QVERIFY2(prompter().allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void startsWithTheDefaultTreeAndNoDocument()
    {
        QCOMPARE(main().treeModel().tree().count(), 4);
        // The tree file has one line for each node, ended by CR LF, so the four default nodes give
        // four line ends.
        QCOMPARE(readBytes(m_fx->path("Menu.dat")).count("\r\n"), 4);
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        // The ten pages exist from the start and are merely hidden. Tests can therefore find their
        // widgets by name before a document is chosen.
        QCOMPARE(main().findChild<QTabWidget *>("TabMain")->count(), 10);
        // Commands that work on a document are off while none is chosen. Opening a file, starting
        // the game, scanning for maps and the bot database do not need one and stay on.
        QVERIFY(!action(main(), "MnuFile_Save")->isEnabled());
        QVERIFY(!action(main(), "MnuOption_Showconfigfile")->isEnabled());
        QVERIFY(!action(main(), "MnuEdit_New")->isEnabled());
        QVERIFY(action(main(), "MnuFile_OpenConfigFile")->isEnabled());
        QVERIFY(action(main(), "MnuRun_StartQuakeIIIArena")->isEnabled());
        QVERIFY(action(main(), "MnuOption_Scanformaps")->isEnabled());
        QVERIFY(action(main(), "MnuHelp_About")->isEnabled());
        QVERIFY(action(main(), "MnuDatabase_InternetBotDatabase")->isEnabled());
    }

    void newDocumentIsCreatedAndLoaded()
    {
        const int number = newDocument();
        QCOMPARE(childTexts(main(), 1), QStringList{">>> New <<<"});
        // The tag of a document node is its file name inside the Data folder, while the tag of a
        // MOD node is its game directory.
        const QString file = main().treeModel().node(number).tag;
        // A new document is a byte for byte copy of the template. Other tests rely on this: a file
        // that differs from Default.frk must have been saved after a change.
        QCOMPARE(readBytes(m_fx->path("Data/" + file)), readBytes(m_fx->path("configs/Default.frk")));
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isVisible());
        QCOMPARE(main().windowTitle(), QStringLiteral("Fragkit - [>>> New <<<]"));
        QCOMPARE(main().findChild<QLabel *>("Panel2")->text(), QStringLiteral("baseq3"));
        QCOMPARE(main().findChild<QLabel *>("Panel4")->text(), file);
        QVERIFY(main().document().section(SectionId::Maps)->count() > 0);
        QVERIFY(action(main(), "MnuFile_Save")->isEnabled());
        // While a document node is chosen, adding another one is off; it is offered on a MOD node.
        QVERIFY(!action(main(), "MnuFile_AddConfigFile")->isEnabled());
        // Back on a MOD node the tabs go away.
        clickNode(main(), 2);
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        QCOMPARE(main().windowTitle(), QStringLiteral("Fragkit"));
        QCOMPARE(main().findChild<QLabel *>("Panel4")->text(), QString());
    }

    void saveQuestionOnSwitching_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes saves") << true;
        QTest::newRow("No drops the change") << false;
    }
    void saveQuestionOnSwitching()
    {
        QFETCH(bool, yes);
        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        // Inserting a row is enough to mark the document as changed, so nothing sets the flag
        // here. The row goes in through the model, as an edit in the lists would do it.
        main()
            .document()
            .section(SectionId::Server)
            ->insertAt(1, CvarRow{"set", "g_marker", "1", "Marker", "", ""});
        // Queued before the click, because the question comes up while the click is still being
        // handled.
        prompter().expect(Kind::YesNo, ShellTexts::kSaveChanges, yes);
        clickNode(main(), 2);
        // Both answers leave an unchanged document: after Yes the row is in the file, after No it
        // has been dropped. The next line tells the two apart by looking for g_marker on disk.
        QVERIFY(!main().document().document_changed());
        QCOMPARE(readBytes(file).contains("g_marker"), yes);
    }

    void autosaveAsksNothing()
    {
        // With Save=1 the change is written on leaving the document, so no question is queued in
        // this test.
        start("Save=1\r\n");
        const int number = newDocument();
        main().document().section(SectionId::Game)->removeAt(1);
        clickNode(main(), 3);
        // The fresh file was equal to the template, so a difference now proves that the removed
        // row reached the disk.
        QVERIFY(readBytes(m_fx->path("Data/" + main().treeModel().node(number).tag)) !=
                readBytes(m_fx->path("configs/Default.frk")));
    }

    void modCheck_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("message");
        QTest::newRow("message on") << QByteArray() << true;
        QTest::newRow("message off") << QByteArray("Message=0\r\n") << false;
    }
    void modCheck()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, message);
        start(settings);
        // The game folder has no directory named arena, so choosing this node has something to
        // report when messages are on. The node is added and chosen all the same.
        const int mod = main().treeModel().addMod("Rocket Arena", "arena");
        const int cpma = main().treeModel().addMod("CPMA", "CPMA"); // capital letters are never found
        if (message)
            prompter().expect(Kind::Information, ShellTexts::modNotFound("Rocket Arena", "arena"));
        clickNode(main(), mod);
        if (message)
            prompter().expect(Kind::Information, ShellTexts::modNotFound("CPMA", "CPMA"));
        clickNode(main(), cpma);
        clickNode(main(), 1); // baseq3 is there
    }

    void saveAsThenOpenMakesACopy()
    {
        const int number = newDocument();
        const QString exported = m_fx->path("exported.frk");
        // The answer waits in the fake file dialog and is used up when the action asks for a name.
        // It must be queued before the trigger.
        m_fx->fakes.fileDialogs->answer(exported);
        action(main(), "MnuFile_SaveConfigFileAs")->trigger();
        // The proposed file name is the caption of the node with .frk added, so the file gets a
        // name the user knows and not the one used inside Data.
        QCOMPARE(m_fx->fakes.fileDialogs->asked.last().fileName, QStringLiteral(">>> New <<<.frk"));
        QCOMPARE(readBytes(exported), readBytes(m_fx->path("Data/" + main().treeModel().node(number).tag)));

        // The opened file is added under the MOD that is chosen at that moment. Going to node 2
        // first makes the copy appear there and not beside the original.
        clickNode(main(), 2);
        m_fx->fakes.fileDialogs->answer(exported);
        action(main(), "MnuFile_OpenConfigFile")->trigger();
        QCOMPARE(m_fx->fakes.fileDialogs->asked.last().startFolder, m_fx->path("configs/"));
        QCOMPARE(childTexts(main(), 2), QStringList{"exported.frk"});
        // Cancel does nothing.
        m_fx->fakes.fileDialogs->answer(std::nullopt);
        action(main(), "MnuFile_OpenConfigFile")->trigger();
        QCOMPARE(childTexts(main(), 2).size(), 1);
    }

    void importOfAVersion4FileTellsAboutTheCommandLine()
    {
        clickNode(main(), 1);
        m_fx->fakes.fileDialogs->answer(fixture("document/version4.frk"));
        // Older files are converted while they are opened, and the user is told. The answer and
        // the message are queued in pairs, one pair for each of the two files, and the nodes then
        // stand in the order of opening.
        prompter().expect(Kind::Information, DocumentTexts::kVersion4Notice);
        action(main(), "MnuFile_OpenConfigFile")->trigger();
        m_fx->fakes.fileDialogs->answer(fixture("document/version5.frk"));
        prompter().expect(Kind::Information, "Converted from version 5");
        action(main(), "MnuFile_OpenConfigFile")->trigger();
        QCOMPARE(childTexts(main(), 1), (QStringList{"version4.frk", "version5.frk"}));
    }

    void launch_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimise") << QByteArray() << true;
        // The two options switch what happens after a start from minimising the window to ending
        // the program.
        QTest::newRow("exit") << QByteArray("Option1=False\r\nOption2=True\r\n") << false;
    }
    void launch()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, minimised);
        start(settings);
        newDocument();
        main()
            .document()
            .section(SectionId::Server)
            ->insertAt(1, CvarRow{"set", "g_marker", "1", "", "", ""});
        QSignalSpy ended(&main(), &MainWindow::endRequested);
        // The save question is answered with No on purpose: the check on g_marker below then shows
        // that the game gets the document as it stands in the window, not as it stands in its
        // file.
        prompter().expect(Kind::YesNo, ShellTexts::kSaveChanges, false);
        QStringList offered;
        // The callback runs while the picker is open. It has to be set up first, because trigger()
        // does not return until the dialog has closed. It collects the programs offered and then
        // presses the button that starts the game.
        whenModal([&](QWidget *dialog) {
            auto *list = dialog->findChild<QComboBox *>("CmbRun");
            for (int i = 0; i < list->count(); ++i)
                offered.append(list->itemText(i));
            QCOMPARE(list->currentText(), QStringLiteral("Quake3.exe"));
            click(dialog, "Cmd_Go");
        });
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();

        QCOMPARE(offered, QStringList{"Quake3.exe"});
        // The fake records the start without running anything, so program, folder and arguments
        // can be compared exactly. One entry also shows that a single click did not start the game
        // twice.
        QCOMPARE(m_fx->fakes.processes->started.size(), 1);
        const auto &run = m_fx->fakes.processes->started.first();
        QCOMPARE(run.program, m_fx->gameFolder() + "Quake3.exe");
        QCOMPARE(run.workingFolder, m_fx->gameFolder());
        // For this baseq3 setup the word fs_game is followed directly by the next +set, so no
        // value stands between them. Each word is an argument of its own, which the comparison of
        // the list checks.
        QCOMPARE(run.arguments.mid(0, 6), (QStringList{"+set", "fs_game", "+set", "dedicated", "1", "+set"}));
        // The config is executed last, after the settings given on the command line.
        QCOMPARE(run.arguments.mid(run.arguments.size() - 2), (QStringList{"+exec", "Fragkit.cfg"}));
        const QByteArray copied = readBytes(m_fx->gameFolder() + "baseq3/Fragkit.cfg");
        QCOMPARE(copied, readBytes(m_fx->path("Fragkit.cfg")));
        // The command line section is left out of the config that the game reads. The copy written
        // for viewing does hold it, as showConfigFileOpensTheViewedCopy() checks.
        QVERIFY(!copied.contains("[COMMANDLINE]"));
        QVERIFY(copied.contains("g_marker")); // the unsaved row reaches the game all the same
        QVERIFY(!QFile::exists(m_fx->gameFolder() + "pb/pbsv.cfg"));
        if (minimised) {
            // The window state changes through the event loop, so this is waited for. The program
            // itself goes on, hence no request to end.
            QTRY_VERIFY(main().isMinimized());
            QCOMPARE(main().findChild<QLabel *>("LblServerStatus")->text(), LaunchTexts::kNotStarted);
            QCOMPARE(ended.count(), 0);
        } else {
            // In this case the request to end has already come when trigger() returns, and the
            // tree has been written with the new node.
            QCOMPARE(ended.count(), 1);
            QVERIFY(readBytes(m_fx->path("Menu.dat")).contains(">>> New <<<"));
        }
    }

    void launchWatchesTheServer_data()
    {
        QTest::addColumn<QByteArray>("program"); // a script, or empty for the stand-in server
        QTest::addColumn<QString>("status");
        QTest::newRow("it answers") << QByteArray() << "Server running: Watched, map q3dm17, 0/12 players";
        // The script ends with code 3 before it answers, and this number must come back in the
        // status text, so the user can tell a failed start from a slow one.
        QTest::newRow("it exits at once")
            << QByteArray("#!/bin/sh\nexit 3\n") << "The server ended before it answered (exit code 3)";
    }
    void launchWatchesTheServer()
    {
        QFETCH(QByteArray, program);
        QFETCH(QString, status);
        const QString server = m_fx->gameFolder() + "Quake3.exe";
        // The program of the fixture has to go first: QFile::link() does not replace a file that
        // exists.
        QFile::remove(server);
        if (program.isEmpty())
            QVERIFY(QFile::link(FAKE_Q3SERVER, server));
        else
            QVERIFY(writeProgram(server, program));
        // From here on the fake really runs the program and notes its process id in pids, which
        // the signals below need.
        m_fx->fakes.processes->realStarts = true;
        newDocument();
        // The name carries a colour code. The expected status text has Watched without ^1, so the
        // codes must be taken out before the name is shown.
        const quint16 port = serveOnAFreePort("^1Watched");
        prompter().expect(Kind::YesNo, ShellTexts::kSaveChanges, false);
        whenModal([](QWidget *dialog) { click(dialog, "Cmd_Go"); });
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        auto *line = main().findChild<QLabel *>("LblServerStatus");
        // Compared at once, without waiting: the text must already be there when the start action
        // returns. The answer of the server, or its end, comes later through the event loop.
        QCOMPARE(line->text(), "Waiting for the server on 127.0.0.1:" + QString::number(port) + " ...");
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), status, 10000);
        if (program.isEmpty()) {
            // Its end is noticed too.
            TestSupport::signalProcess(m_fx->fakes.processes->pids.last(), SIGTERM);
            // SIGTERM has the number 15, and the status line names the signal that ended the
            // server, not an exit code.
            QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("The server stopped (signal 15)"), 5000);
        }
    }

    // While the started server runs, the status bar follows it: a map change,
    // a silence, its end.
    void theStatusBarFollowsTheServer()
    {
        const QString server = m_fx->gameFolder() + "Quake3.exe";
        QFile::remove(server);
        QVERIFY(QFile::link(FAKE_Q3SERVER, server));
        m_fx->fakes.processes->realStarts = true;
        // Stored before the server is started. The waits of 5 and 8 seconds further down depend on
        // the status line being refreshed often.
        QVERIFY(main().context().store.write(SettingsStore::kMainSection, RemoteTexts::kRefreshKey, "1"));
        newDocument();
        const quint16 port = serveOnAFreePort("Watched");
        // serveOnAFreePort() has changed the document. Clearing the flag keeps the save question
        // away, while the new port and name stay in the rows and still reach the server.
        main().document().setDocumentChanged(false);
        whenModal([](QWidget *dialog) { click(dialog, "Cmd_Go"); });
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        auto *line = main().findChild<QLabel *>("LblServerStatus");
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), "Server running: Watched, map q3dm17, 0/12 players", 10000);
        QUdpSocket admin;
        // Quake III messages outside a connection begin with four 0xff bytes. The length 4 is
        // given explicitly so that exactly these bytes are taken. The map is changed behind the
        // back of the window, so the new name can only come from asking the server again.
        admin.writeDatagram(QByteArray("\xff\xff\xff\xff", 4) + "rcon x map q3dm7", QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), "Server running: Watched, map q3dm7, 0/12 players", 5000);
        const qint64 pid = m_fx->fakes.processes->pids.last();
        // A stopped process keeps its process id but does not run, so it gives no answers. This is
        // how the test tells a silent server from one that has ended, and the two have different
        // texts.
        TestSupport::signalProcess(pid, SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(),
                                  "The server no longer answers on 127.0.0.1:" + QString::number(port) +
                                      "; its process still runs",
                                  8000);
        // The process goes on where it stopped, still on q3dm7. The status line must come back
        // from silence by itself, without a new start.
        TestSupport::signalProcess(pid, SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), "Server running: Watched, map q3dm7, 0/12 players", 5000);
        TestSupport::signalProcess(pid, SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("The server stopped (signal 15)"), 5000);
    }

    // A second Start while the first server runs: the user is asked; the status
    // bar follows the latest start; the first server, once ended, is reaped.
    void startingTwice()
    {
        const QString server = m_fx->gameFolder() + "Quake3.exe";
        QFile::remove(server);
        QVERIFY(QFile::link(FAKE_Q3SERVER, server));
        m_fx->fakes.processes->realStarts = true;
        newDocument();
        const quint16 port = serveOnAFreePort("Watched");
        main().document().setDocumentChanged(false);
        auto *line = main().findChild<QLabel *>("LblServerStatus");
        // The picker has to be prepared again for each start, because a callback given to
        // whenModal() serves one dialog.
        auto startQuake = [&] {
            whenModal([](QWidget *dialog) { click(dialog, "Cmd_Go"); });
            action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        };
        startQuake();
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), "Server running: Watched, map q3dm17, 0/12 players", 10000);
        const qint64 first = m_fx->fakes.processes->pids.last();
        // The question names the address and what the running server reports, its name and its
        // map. The text is therefore built from the live answer, and the first server must be up
        // before the second start.
        const QString asked =
            LaunchTexts::serverAlreadyAnswers("127.0.0.1:" + QString::number(port), "Watched", "q3dm17");
        // No: nothing more is started. No is what Return presses.
        prompter().expect(Kind::YesNo, asked, false);
        startQuake();
        // Still one process id: the refused start has not run anything.
        QCOMPARE(m_fx->fakes.processes->pids.size(), 1);
        QCOMPARE(int(prompter().shown.last().preferred), int(Prompter::Default::No));
        // Yes: the second server finds the port busy and takes the next one.
        prompter().expect(Kind::YesNo, asked, true);
        startQuake();
        QCOMPARE(m_fx->fakes.processes->pids.size(), 2);
        const qint64 second = m_fx->fakes.processes->pids.last();
        // The text names the port taken first and the busy one second. If the setup had port
        // 40000, the line must say that the server took port 40001 because 40000 was busy.
        QTRY_COMPARE_WITH_TIMEOUT(
            line->text(),
            QStringLiteral("The server took port %1 because %2 was busy: Watched, map q3dm17, "
                           "0/12 players")
                .arg(port + 1)
                .arg(port),
            10000);
        // The first one ends: it is reaped while the window runs, and the line stays with the latest.
        TestSupport::signalProcess(first, SIGTERM);
        // On Linux an ended child keeps its entry in /proc until its parent has collected its exit
        // status. The entry going away therefore proves that the process was waited for, not
        // merely that it ended.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(first)), 5000);
        QVERIFY(line->text().startsWith("The server took port"));
        TestSupport::signalProcess(second, SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("The server stopped (signal 15)"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(second)), 5000);
        // Both wrote into the log of their setup's port, one after the other.
        const QByteArray log = readBytes(m_fx->path("logs/server-%1.log").arg(port));
        // The log is named after the port in the setup, even for the second server, which runs on
        // the next one. Two headings mean that the second start added to the log without emptying
        // it, and that the refused start wrote none.
        QCOMPARE(log.count("==== "), 2);
    }

    // The tree and the local bot database are on disk as soon as they change:
    // a kill loses nothing of them.
    void theTreeAndTheBotsAreWrittenAtOnce()
    {
        const int number = newDocument();
        // Nothing is saved or closed here: the file must change by itself soon after the tree
        // does. The wait leaves room for a write that is done from the event loop.
        QTRY_VERIFY(readBytes(m_fx->path("Menu.dat")).contains(">>> New <<<"));
        QVERIFY(
            main().treeModel().setData(main().treeModel().indexOf(number), QStringLiteral("My FFA server")));
        QTRY_VERIFY(readBytes(m_fx->path("Menu.dat")).contains("My FFA server"));
        LocalBotDatabase &bots = m_fx->windows().localBots();
        bots.append(BotEntry{"Keep", "Sarge", "I Can Win", "red", "0"});
        bots.append(BotEntry{"Gone", "Grunt", "I Can Win", "red", "0"});
        QTRY_VERIFY(readBytes(m_fx->path("BotBase.dat")).contains("Gone"));
        // Counted from 0: Keep is entry 0 and Gone is entry 1. This differs from the sections of a
        // document, whose first row is 1.
        bots.removeAt(1);
        QTRY_VERIFY(!readBytes(m_fx->path("BotBase.dat")).contains("Gone"));
        QVERIFY(readBytes(m_fx->path("BotBase.dat")).contains("Keep"));
    }

    // A signal closes as Exit does, without a question: the changed document is
    // saved only when the Save setting says so.
    void aSignalClosesWithoutAQuestion_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Save is on") << QByteArray("Save=1\r\n") << true;
        QTest::newRow("Save is off") << QByteArray("Save=0\r\n") << false;
    }
    void aSignalClosesWithoutAQuestion()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, saved);
        start(settings);
        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        main()
            .document()
            .section(SectionId::Server)
            ->insertAt(1, CvarRow{"set", "g_marker", "1", "", "", ""});
        main().document().setDocumentChanged(true);
        // No message is queued, since nobody may be there to answer at a logout. Whether the
        // marker is then in the file depends on the Save setting alone.
        endBySigterm();
        QCOMPARE(readBytes(file).contains("g_marker"), saved);
        // The open nodes of the tree are written in both cases, whether the document itself is
        // saved or not.
        QVERIFY(readBytes(m_fx->path("Fragkit.ini")).contains("Expanded="));
    }

    // The command line and the window on one program folder: each sees the
    // other's saved work, and neither writes over the other's unsaved work.
    void theCommandLineBesideTheWindow()
    {
        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        QCOMPARE(cli({"set", file, "sv_hostname", "From the shell"}).first, 0);
        // The window notices the new content of the file through its event loop and loads it
        // again. This happens without a question because it has no changes of its own at this
        // point.
        QTRY_COMPARE(hostName(), QStringLiteral("From the shell"));
        QVERIFY(!main().document().document_changed());
        QCOMPARE(cli({"new", "Made outside"}).first, 0);
        QTRY_VERIFY(childTexts(main(), 1).contains("Made outside"));
        // The new node appears beside the chosen document, and the choice must stay where it was
        // although the tree has been read again.
        QCOMPARE(main().selectedNode(), number);

        // A change in the window that is not saved yet is never written over.
        auto row = std::get<CvarRow>(main().document().section(SectionId::Server)->rowAt(1));
        // This change stays unsaved until the save further down. As long as it does, the command
        // line must refuse to write this file, and the window must not load it again without
        // asking.
        row.setField(CvarRow::Value, u"From the window");
        main().document().section(SectionId::Server)->replaceAt(1, row);
        const QByteArray bytes = readBytes(file);
        const auto [code, err] = cli({"set", file, "sv_hostname", "Again"});
        // A refusal is exit code 1 with the reason on standard error, and the file keeps its
        // bytes. Checking the bytes as well makes sure that nothing was written before the
        // refusal.
        QCOMPARE(code, 1);
        QVERIFY2(err.contains("has changes in the Fragkit window that are not saved yet"), qPrintable(err));
        QCOMPARE(readBytes(file), bytes);
        // A program that does not ask first gets its write seen, and the window asks.
        ConfigDocument outside;
        QString error;
        // The file is loaded, edited and saved with the library functions directly, as a program
        // would that knows nothing of the window. The check that held the command line back is not
        // passed on this way.
        QVERIFY(LoadConfigDocument(outside, file, error));
        auto other = std::get<CvarRow>(outside.section(SectionId::Server)->rowAt(1));
        other.setField(CvarRow::Value, u"Written anyway");
        outside.section(SectionId::Server)->replaceAt(1, other);
        // No means keeping what the window has. The question must be queued before the file is
        // written, and the loop after the write lets the window find the change and ask.
        prompter().expect(Kind::YesNo,
                          ShellTexts::changedOutside(main().treeModel().node(number).text,
                                                     QDir::toNativeSeparators(file)),
                          false);
        QVERIFY(SaveConfigDocument(outside, file, error));
        QTRY_VERIFY(prompter().allAnswered());
        // The answer left the row in the window as it was and the document still unsaved, so the
        // text written from outside stays on disk until the next save.
        QCOMPARE(hostName(), QStringLiteral("From the window"));
        QVERIFY(main().document().document_changed());
        // Kept: the file is held for the window again.
        QCOMPARE(cli({"set", file, "sv_hostname", "Again"}).first, 1);

        // Saved, the window lets the command line go on.
        action(main(), "MnuFile_Save")->trigger();
        QVERIFY(!main().document().document_changed());
        QCOMPARE(cli({"set", file, "sv_hostname", "Again"}).first, 0);
        QTRY_COMPARE(hostName(), QStringLiteral("Again"));

        // What the window saved comes back from its JSON byte for byte.
        action(main(), "MnuFile_Save")->trigger();
        QString json, exportErrors;
        {
            // The block ends the life of the two streams before json is used, so nothing is left
            // in their buffers.
            QTextStream out(&json), errors(&exportErrors);
            CliContext context;
            context.environment = QProcessEnvironment();
            QCOMPARE(runFragkitCli({"--home", m_fx->programFolder(), "export", file}, out, errors, context), 0);
        }
        QVERIFY(writeBytes(m_fx->path("setup.json"), json.toUtf8()));
        QCOMPARE(cli({"import", m_fx->path("setup.json"), "--out", m_fx->path("back.frk")}).first, 0);
        QCOMPARE(readBytes(m_fx->path("back.frk")), readBytes(file));
    }

    // F2, a new name typed, and then SIGTERM: the name is kept as Return would keep it.
    void aRenameInItsEditorIsKeptOnASignal()
    {
        const int number = newDocument();
        auto *tree = main().findChild<QTreeView *>("fs_game");
        main().SelectTreeNode(number);
        main().editNodeText(number);
        auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(tree->currentIndex()));
        QVERIFY(editor);
        // The text stands in the line edit alone; neither Return nor a change of focus has handed
        // it to the tree. The close has to take it over before it writes the tree file, or the new
        // name would be lost.
        editor->setText("Renamed at the last moment");
        endBySigterm();
        QCOMPARE(main().treeModel().node(number).text, QStringLiteral("Renamed at the last moment"));
        QVERIFY(readBytes(m_fx->path("Menu.dat")).contains("Renamed at the last moment"));
    }

    // A file that gives no row although it is not empty is said so, and the next save asks first.
    void aFileWithoutRowsIsNotSavedOverUnasked()
    {
        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        // The rows end with a plain line feed, as an editor on Linux would leave them, and not
        // with CR LF. The text is there, but the document reads no row from it.
        const QByteArray linuxEditor("[Fragkit_6]\n0002\xa4set\xa4sv_hostname\xa4Mine\xa4\xa4\xa4\n");
        QVERIFY(writeBytes(file, linuxEditor));
        // The document is loaded when its node is chosen, so the window must first go to another
        // node and come back to see the changed file.
        clickNode(main(), 1);
        prompter().expect(Kind::Information, ShellTexts::rowsNotRead(QDir::toNativeSeparators(file)));
        clickNode(main(), number);
        QCOMPARE(main().document().totalRows(), 0);
        main()
            .document()
            .section(SectionId::Server)
            ->insertAt(1, CvarRow{"set", "g_marker", "1", "", "", ""});
        // With one row in the window and unread text on disk, a save would lose that text. The
        // answer No must make saveCurrentDocument() return false and leave the file byte for byte.
        prompter().expect(Kind::YesNo, ShellTexts::saveOverUnreadRows(QDir::toNativeSeparators(file)), false);
        QVERIFY(!main().saveCurrentDocument());
        QCOMPARE(readBytes(file), linuxEditor);
    }

    void theDesktopKnowsTheProgramByItsIdAndIcon()
    {
        // The test has its own main(), so the identity that is set at program start has to be
        // applied here.
        applyDesktopIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.fragkit.Fragkit"));
        const QIcon icon = main().windowIcon();
        for (int size : {16, 32, 48, 256})
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        // A size in the list does not prove that there is a picture behind it, so one of them is
        // really drawn.
        QVERIFY(!icon.pixmap(QSize(48, 48)).toImage().isNull());
    }

    void launchCancelledInThePicker()
    {
        newDocument();
        whenModal([](QWidget *dialog) { click(dialog, "Cmd_Cancel"); });
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        QVERIFY(m_fx->fakes.processes->started.isEmpty());
        // The config is built in the program folder before the picker opens and is copied to the
        // game only after a program was chosen. Cancel therefore leaves the first file and not the
        // second.
        QVERIFY(!QFile::exists(m_fx->gameFolder() + "baseq3/Fragkit.cfg"));
        QVERIFY(QFile::exists(m_fx->path("Fragkit.cfg")));
        QVERIFY(!main().isMinimized());
    }

    void launchWithoutMapsShowsTheMapsTab()
    {
        newDocument();
        SectionModel *maps = main().document().section(SectionId::Maps);
        // The rows move up after each removal, so removing row 1 until the count is 0 empties the
        // section.
        while (maps->count() > 0)
            maps->removeAt(1);
        main().document().setDocumentChanged(false);
        prompter().expect(Kind::Information, "Please add maps first");
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        // Page 6 is the one with the maps. The user is taken to the place where the missing rows
        // are to be added.
        QCOMPARE(main().findChild<QTabWidget *>("TabMain")->currentIndex(), 6);
        QVERIFY(m_fx->fakes.processes->started.isEmpty());
    }

    // A rotation entry that would give the server a command of its own (a
    // document edited by hand): nothing is written or started, the row is shown.
    void launchOfAHostileNameShowsItsRow()
    {
        newDocument();
        SectionModel *maps = main().document().section(SectionId::Maps);
        auto entry = std::get<MapRow>(maps->rowAt(2));
        // In the console of the game a semicolon ends one command and starts the next. Written
        // into the rotation unchanged, this name would also set a new remote password.
        entry.setField(MapRow::MapName, QStringLiteral("q3dm6;rconpassword pwned"));
        maps->replaceAt(2, entry);
        main().document().setDocumentChanged(false);
        // Known text stands in for an earlier config. Finding it unchanged afterwards shows that
        // the check comes before anything is written, not halfway through the file.
        QVERIFY(writeBytes(m_fx->path("Fragkit.cfg"), "the last config\r\n"));
        prompter().expect(Kind::Information,
                          "Fragkit.cfg is not written. Maps tab, row 2: The map name \"q3dm6;rconpassword "
                          "pwned\" holds \";\", which would start another console command: the server must not "
                          "get it. Change it, or remove the row.");
        action(main(), "MnuRun_StartQuakeIIIArena")->trigger();
        QCOMPARE(main().findChild<QTabWidget *>("TabMain")->currentIndex(), 6);
        // The row is counted from 1, as in the message, so the row that is shown is the one the
        // text speaks of.
        QCOMPARE(main().currentRow(SectionId::Maps), 2);
        QVERIFY(m_fx->fakes.processes->started.isEmpty());
        QCOMPARE(readBytes(m_fx->path("Fragkit.cfg")), QByteArray("the last config\r\n"));
        QVERIFY(!QFile::exists(m_fx->gameFolder() + "baseq3/Fragkit.cfg"));
    }

    void showConfigFileOpensTheViewedCopy()
    {
        newDocument();
        action(main(), "MnuOption_Showconfigfile")->trigger();
        QCOMPARE(m_fx->fakes.desktop->textFiles, QStringList{m_fx->path("Fragkit.cfg")});
        QVERIFY(readBytes(m_fx->path("Fragkit.cfg")).contains("//---[COMMANDLINE]"));
    }

    void deleteNodes()
    {
        clickNode(main(), 2);
        // Two boxes follow one another for a node that must stay: first the question, and after
        // Yes the notice that it cannot be removed. The tree keeps its four nodes.
        prompter().expect(Kind::YesNo, DocumentTexts::removeQuestion("Free For All Deathmatch"), true);
        prompter().expect(Kind::Information, DocumentTexts::kCannotRemove);
        action(main(), "Toolbar1_DeleteFile")->trigger();
        QCOMPARE(main().treeModel().tree().count(), 4);

        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        prompter().expect(Kind::YesNo, DocumentTexts::removeQuestion(">>> New <<<"), false);
        action(main(), "MnuFile_Delete")->trigger();
        // After No both the node and its file must still be there, so the same node can be deleted
        // for good in the next step.
        QVERIFY(QFile::exists(file));
        prompter().expect(Kind::YesNo, DocumentTexts::removeQuestion(">>> New <<<"), true);
        action(main(), "MnuFile_Delete")->trigger();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(main().treeModel().tree().count(), 4);
        // When the chosen document is gone, the choice falls back to the MOD above it. The tabs go
        // away, and the rows are emptied, so nothing of the deleted document can be saved later.
        QCOMPARE(main().selectedNode(), 1);
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        QCOMPARE(main().document().totalRows(), 0);
    }

    void deletingAModKeepsItsFiles()
    {
        const int mod = main().treeModel().addMod("OSP", "osp");
        clickNode(main(), mod);
        action(main(), "MnuFile_AddConfigFile")->trigger();
        // Nodes are numbered from 1 in the order in which they stand in the tree, so the first
        // document of a MOD has the number after it: OSP is node 5 behind the four default ones,
        // its document node 6.
        const QString file = main().treeModel().node(mod + 1).tag;
        clickNode(main(), mod);
        prompter().expect(Kind::YesNo, DocumentTexts::removeQuestion("OSP"), true);
        action(main(), "MnuFile_Delete")->trigger();
        QCOMPARE(main().treeModel().tree().count(), 4);
        // Deleting a MOD takes its documents out of the tree but leaves their files. This differs
        // from deleting a document node, which removes the file too.
        QVERIFY(QFile::exists(m_fx->path("Data/" + file)));
    }

    void addModOffersTheGameDirectories()
    {
        QStringList offered;
        // OK is pressed three times in the same dialog: without a name, with a name but no
        // directory, and with both. The first two must show their message and leave the dialog
        // open, or the later steps would have no dialog to work on.
        whenModal([&](QWidget *dialog) {
            auto *dirs = dialog->findChild<QComboBox *>("CmbModDir");
            for (int i = 0; i < dirs->count(); ++i)
                offered.append(dirs->itemText(i));
            prompter().expect(Kind::Information, DocumentTexts::kGiveModName);
            click(dialog, "CmdOk");
            dialog->findChild<QLineEdit *>("TxtModName")->setText("Challenge ProMode");
            prompter().expect(Kind::Information, DocumentTexts::kSelectMod);
            click(dialog, "CmdOk");
            dirs->setCurrentIndex(int(dirs->findText("cpma")));
            click(dialog, "CmdOk");
        });
        action(main(), "MnuFile_AddMOD")->trigger();
        QCOMPARE(offered, (QStringList{"baseq3", "cpma", "osp"}));
        // A new MOD goes to the end of the tree, so its number is the count of all nodes.
        const int number = main().treeModel().tree().count();
        QCOMPARE(main().treeModel().node(number).text, QStringLiteral("Challenge ProMode"));
        QCOMPARE(main().treeModel().node(number).tag, QStringLiteral("cpma"));
    }

    void editNameRefusesWhatTheTreeFileCannotHold()
    {
        const int mod = main().treeModel().addMod("OSP", "osp");
        const QModelIndex index = main().treeModel().indexOf(mod);
        prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
        // The character U+00A4 is the byte that separates the fields in the tree file. Stored
        // inside a name it would split the line wrongly at the next start, so the rename is
        // refused with a message.
        QVERIFY(!main().treeModel().setData(index, QStringLiteral("a\u00A4b")));
        QVERIFY(main().treeModel().setData(index, QStringLiteral("OSP league")));
        // The name of this default node cannot be changed at all. It is refused without a message,
        // so none is queued.
        QVERIFY(!main().treeModel().setData(main().treeModel().indexOf(1), QStringLiteral("x")));
        QCOMPARE(main().treeModel().node(1).text, QStringLiteral("Tournament"));
    }

    void addModRefusesWhatTheTreeFileCannotHold()
    {
        const int before = main().treeModel().tree().count();
        bool stayedOpen = false;
        whenModal([&](QWidget *dialog) {
            // The directory chosen next is a valid one, so the separator in the name is the one
            // reason left for the refusal.
            dialog->findChild<QLineEdit *>("TxtModName")->setText(QStringLiteral("A\u00A4B"));
            auto *dirs = dialog->findChild<QComboBox *>("CmbModDir");
            dirs->setCurrentIndex(int(dirs->findText("osp")));
            prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
            click(dialog, "CmdOk");
            stayedOpen = dialog->isVisible();
            // The dialog has to be closed here in any case: trigger() does not return while it is
            // open.
            click(dialog, "CmdCancel");
        });
        action(main(), "MnuFile_AddMOD")->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(main().treeModel().tree().count(), before);
    }

    void collapsingTheModOfTheCurrentDocumentChoosesTheMod()
    {
        newDocument();
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        // Collapsing hides the node of the chosen document. The choice must move up to the MOD,
        // both in the window and in the view, so that the highlighted node and the one that
        // commands act on stay the same.
        tree->collapse(main().treeModel().indexOf(1));
        QCOMPARE(main().selectedNode(), 1);
        QCOMPARE(main().treeModel().numberOf(tree->currentIndex()), 1);
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        QCOMPARE(main().windowTitle(), QStringLiteral("Fragkit"));
        QVERIFY(!action(main(), "MnuFile_Save")->isEnabled());
    }

    void theKeyboardChoosesNodesAsAClickDoes()
    {
        const int document = newDocument();
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        clickNode(main(), 1);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
        QTRY_COMPARE(main().selectedNode(), document);
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isVisible());
        QTest::keyClick(tree, Qt::Key_Down);
        // The number is looked up through the roots, because the new document has moved it: under
        // node 1 it became node 2, and the second MOD went from 2 to 3.
        QTRY_COMPARE(main().selectedNode(), main().treeModel().tree().roots().at(1));
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        // Delete now acts on the highlighted node, not on the document chosen before.
        QVERIFY(QFile::exists(m_fx->path("Data/" + main().treeModel().node(document).tag)));
    }

    void openModsAreKeptAcrossRemovalsAndRestarts()
    {
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        const int first = main().treeModel().addMod("First", "osp");
        const int second = main().treeModel().addMod("Second", "cpma");
        // The second MOD gets a child, so that there is something to expand. No file stands behind
        // it, which does not matter because the node is never chosen.
        main().treeModel().addDocument(second, "doc", "Data42.frk");
        tree->expand(main().treeModel().indexOf(second));
        clickNode(main(), first);
        prompter().expect(Kind::YesNo, DocumentTexts::removeQuestion("First"), true);
        action(main(), "MnuFile_Delete")->trigger();
        // Removing the first MOD moves the second one up by one, from node 6 to node 5. Its open
        // state has to move with it, so it cannot be kept by the old number.
        const int renumbered = second - 1;
        QCOMPARE(main().treeModel().node(renumbered).text, QStringLiteral("Second"));
        QVERIFY(tree->isExpanded(main().treeModel().indexOf(renumbered)));
        main().close();
        // Starts a second window on the same folder, after the first one has written its state on
        // closing. The tree view must be looked up again, as the earlier pointer belongs to the
        // first window.
        QVERIFY(m_fx->start());
        auto *again = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        QVERIFY(again->isExpanded(main().treeModel().indexOf(renumbered)));
        QVERIFY(!again->isExpanded(main().treeModel().indexOf(1)));
    }

    void allTenTabsShowAtOnce()
    {
        newDocument();
        const QRect window = main().rect();
        for (int i = 0; i < 10; ++i) {
            auto *tab = main().findChild<QToolButton *>(QStringLiteral("Tab_%1").arg(i));
            QVERIFY(tab && tab->isVisible());
            // The position of a button is relative to its own parent. It is mapped to the window
            // before the two rectangles are compared.
            const QRect r(tab->mapTo(&main(), QPoint(0, 0)), tab->size());
            QVERIFY2(window.contains(r), qPrintable(tab->text()));
        }
        // The ten buttons stand in two rows: 0 and 4 share the same height and 5 lies below them.
        // Width and height then have to fit a screen of 1280 by 800.
        QCOMPARE(main().findChild<QToolButton *>("Tab_0")->y(),
                 main().findChild<QToolButton *>("Tab_4")->y());
        QVERIFY(main().findChild<QToolButton *>("Tab_5")->y() >
                main().findChild<QToolButton *>("Tab_0")->y());
        QVERIFY(main().width() <= 1280 && main().height() <= 800);
    }

    void standardKeys()
    {
        const int document = newDocument();
        auto *tabs = main().findChild<QTabWidget *>("TabMain");
        tabs->setCurrentIndex(1);
        auto *list = main().findChild<QTreeView *>("Server");
        SectionModel *server = main().document().section(SectionId::Server);
        const int rows = server->count();
        QVERIFY(rows >= 3);
        list->setFocus();
        main().setCurrentRow(SectionId::Server, 2);
        // Kept as a copy, because the row is about to move and then to be deleted.
        const CvarRow second = std::get<CvarRow>(server->rowAt(2));
        // Ctrl+Up moves row 2 to row 1, and the current row goes along. Delete right after it
        // therefore removes the moved row, and one row less is left.
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(std::get<CvarRow>(server->rowAt(1)), second);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(server->count(), rows - 1);
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!main().document().document_changed());
        const QString file = m_fx->path("Data/" + main().treeModel().node(document).tag);
        ConfigDocument saved;
        QString error;
        // Read back from disk into a second document, so the count proves what Ctrl+S has written
        // and not just what the window holds.
        QVERIFY(LoadConfigDocument(saved, file, error));
        QCOMPARE(saved.section(SectionId::Server)->count(), rows - 1);
        // F2 renames the node in the tree.
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_F2);
        QTRY_VERIFY(tree->findChild<QLineEdit *>() && tree->findChild<QLineEdit *>()->isVisible());
        // Escape closes the editor without a rename. It has to be gone before the keys go to the
        // list again.
        QTest::keyClick(tree->findChild<QLineEdit *>(), Qt::Key_Escape);
        // Enter edits the current row.
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        main().setCurrentRow(SectionId::Server, 1);
        bool edited = false;
        // Return opens a modal dialog and keyClick() waits for it, so the callback is set first.
        // It notes which dialog came up and cancels it, which leaves the row as it was.
        whenModal([&](QWidget *dialog) {
            edited = dialog->objectName() == QStringLiteral("Frm_EditVariable");
            click(dialog, "Cmd_Cancel");
        });
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(edited);
        for (const char *name : {"MnuFile_Save", "MnuEdit_Copy", "MnuEdit_Paste", "MnuEdit_Delete",
                                 "MnuEdit_New", "MnuEdit_Edit", "MnuFile_EditName"})
            QVERIFY2(!action(main(), name)->shortcut().isEmpty(), name);
    }

    // Why the desktop's editor cannot show the config, what to do, and the
    // file in a read-only window of Fragkit's own when that is wanted.
    void anEditorThatCannotStartOffersAView()
    {
        newDocument();
        m_fx->fakes.desktop->editorStarts = false;
        m_fx->fakes.desktop->editorTrouble = TextEditor::needsTerminal("/usr/bin/vim");
        // The whole text of the box is built from the path and the reason. The next line checks
        // that the reason names the program and what is missing, so the user can do something
        // about it.
        const QString question = LaunchTexts::editorFailed(m_fx->path("Fragkit.cfg"), m_fx->fakes.desktop->editorTrouble);
        QVERIFY(question.contains("vim, runs in a terminal, and no terminal program was found"));
        prompter().expect(Kind::YesNo, question, false);
        action(main(), "MnuOption_Showconfigfile")->trigger();
        QVERIFY(prompter().allAnswered());
        QString shown;
        bool readOnly = false;
        // Tied to the dialog by its name, so that the callback acts on the view of the file and on
        // no other window. It is set up before the action, since the view blocks until it is
        // closed.
        whenModalNamed("Frm_ViewFile", [&](QWidget *view) {
            auto *text = view->findChild<QPlainTextEdit *>("TxtFile");
            shown = text->toPlainText();
            readOnly = text->isReadOnly();
            click(view, "CmdClose");
        });
        prompter().expect(Kind::YesNo, question, true);
        action(main(), "MnuOption_Showconfigfile")->trigger();
        QVERIFY(readOnly);
        // The editor widget gives its text with plain line feeds, while the file has CR LF. The
        // file is decoded from Windows-1252 and its line ends are changed before the two are
        // compared.
        QCOMPARE(shown, Cp1252::decode(readBytes(m_fx->path("Fragkit.cfg"))).replace("\r\n", "\n"));
        QVERIFY(shown.contains("Made With Fragkit"));
    }

    void openConfigFileOnAFullDiskAddsNothing()
    {
        QStringList big{"[Fragkit_6]"};
        // Each row takes at least 50 bytes, so 3000 of them give 150,000 or more. That is over
        // twice the limit of 65,536 bytes set below, and writing the document must break off
        // partway.
        for (int i = 0; i < 3000; ++i)
            big.append(QStringLiteral(
                           "0004\u00A4set\u00A4g_x%1\u00A41\u00A4A description to fill the disk\u00A4\u00A4")
                           .arg(i));
        writeBytes(m_fx->path("big.frk"), crlf(big));
        clickNode(main(), 1);
        const QStringList before = childTexts(main(), 1);
        m_fx->fakes.fileDialogs->answer(m_fx->path("big.frk"));
        prompter().expectStartingWith(Kind::Critical, QStringLiteral("Error \n"));
        {
            // The limit holds inside this block alone. The source file is written before it, and
            // the checks after it run without it.
            FileSizeLimit limit(64 * 1024);
            action(main(), "MnuFile_OpenConfigFile")->trigger();
        }
        QCOMPARE(childTexts(main(), 1), before);
        // Neither a node nor a half-written file may be left over from the failed import.
        QCOMPARE(QDir(m_fx->path("Data")).entryList(QDir::Files), QStringList{});
    }

    void closingSavesAndWritesTheTree()
    {
        start("Save=1\r\n");
        const int number = newDocument();
        main().document().section(SectionId::Info)->removeAt(1);
        QSignalSpy ended(&main(), &MainWindow::endRequested);
        main().close();
        QCOMPARE(ended.count(), 1);
        // The tree file names the document by its file name in Data. Together with the missing
        // .Admin row this shows that closing has written both the tree and the changed document.
        QVERIFY(readBytes(m_fx->path("Menu.dat")).contains(main().treeModel().node(number).tag.toLatin1()));
        QVERIFY(!readBytes(m_fx->path("Data/" + main().treeModel().node(number).tag)).contains(".Admin"));
    }

    void windowStateIsStored()
    {
        main().showMinimized();
        // The state is stored as a number, 1 for minimised and 2 for maximised. It is waited for
        // because the change of state reaches the window through the event loop.
        QTRY_COMPARE(m_fx->context().store.read("Fragkit", "Window", "", 1), QStringLiteral("1"));
        main().showMaximized();
        QTRY_COMPARE(m_fx->context().store.read("Fragkit", "Window", "", 1), QStringLiteral("2"));
    }

    void damagedTreeFileStopsTheStart()
    {
        // Built by hand and not with start(), because the damaged tree file has to be in place
        // before the window is started, and the start is expected to fail.
        m_fx = std::make_unique<GuiFixture>();
        // The text is split after \xA4 because the letters b and a that follow are also
        // hexadecimal digits. In one piece the compiler would read them as part of the escape. The
        // line has two fields, too few for a node.
        writeBytes(m_fx->path("Menu.dat"), "Tournament\xA4"
                                           "baseq3\r\n");
        prompter().expect(Kind::Critical, DocumentTexts::kMenuTooFewFields);
        QVERIFY(!m_fx->start());
    }

    void missingGameFolderIsAskedForAndRefusalEnds()
    {
        m_fx = std::make_unique<GuiFixture>(QByteArray(), false);
        QVERIFY(m_fx->start());
        // Removed after the start, so that finding it again at the end would mean that the closing
        // window has written it.
        QFile::remove(m_fx->path("Menu.dat"));
        QSignalSpy ended(&main(), &MainWindow::endRequested);
        // Refusing to choose a game folder leads to a second box and then to the end. Both are
        // queued because checkGameFolder() runs through them in one call.
        prompter().expect(Kind::OkCancel, ShellTexts::kNoGameFolderQuestion, false);
        prompter().expect(Kind::Critical, ShellTexts::kNoGameFolderEnd);
        main().checkGameFolder();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(prompter().shown.first().icon, Prompter::Icon::Information);
        main().close(); // ending at once writes nothing
        QVERIFY(!QFile::exists(m_fx->path("Menu.dat")));
    }

    void documentThatFailsToLoad()
    {
        const int number = newDocument();
        const QString file = m_fx->path("Data/" + main().treeModel().node(number).tag);
        // The row has fewer fields than the document needs. Unlike a file that gives no rows, this
        // makes the load fail as a whole.
        writeBytes(file, "[Fragkit_6]\r\n0002\xA4set\r\n");
        clickNode(main(), 1);
        prompter().expectStartingWith(Kind::Information, DocumentTexts::kCantLoad + "\n\n");
        clickNode(main(), number);
        // The message ends with the row that could not be read, with its separator shown as the
        // character it stands for.
        QVERIFY(prompter().shown.last().text.endsWith("\n0002\u00A4set"));
        // The node stays in the tree, but there is no document behind it. Saving must be off, or
        // an empty document could be written over the damaged file.
        QVERIFY(main().findChild<QTabWidget *>("TabMain")->isHidden());
        QVERIFY(!action(main(), "MnuFile_Save")->isEnabled());
        QVERIFY(!action(main(), "MnuFile_AddConfigFile")->isEnabled());
        QVERIFY(action(main(), "MnuOption_Showconfigfile")->isEnabled());
        QCOMPARE(main().findChild<QLabel *>("Panel4")->text(), QString());
        clickNode(main(), 2); // another node recovers
        QVERIFY(action(main(), "MnuFile_AddConfigFile")->isEnabled());
    }

    // A right click on the tool bar, or the Menu key with no list focused, shows
    // no menu named after an internal name that could hide the tool bar for good.
    void theToolBarHasNoPopUp()
    {
        // QMainWindow builds its menu for hiding tool bars and docks through this method. A null
        // result means that it shows none.
        QVERIFY(!main().createPopupMenu());
        auto *toolbar = main().findChild<QToolBar *>("Toolbar1");
        QVERIFY(toolbar);
        QCOMPARE(toolbar->windowTitle(), QStringLiteral("Tool Bar"));
        // Sent directly to the tool bar, so it has been handled in full when the next line looks
        // for an open menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, toolbar->rect().center(),
                                toolbar->mapToGlobal(toolbar->rect().center()));
        QApplication::sendEvent(toolbar, &event);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(toolbar->isVisible());
    }

    void rowClickShowsHelpAndTooltip()
    {
        newDocument();
        auto *list = main().findChild<QTreeView *>("Server");
        SectionModel *server = main().document().section(SectionId::Server);
        // A row that starts with // is switched off. It goes in as row 1, so the row that was
        // first before is now row 2.
        server->insertAt(1, CvarRow{"//", "sv_off", "0", "Switched off", "Off help", ""});
        main().document().setDocumentChanged(false);
        auto *tabs = main().findChild<QTabWidget *>("TabMain");
        tabs->setCurrentIndex(1);
        auto *help = main().findChild<QPlainTextEdit *>("TxtHelp");
        auto clickRow = [&](int row) {
            // Model indexes count from 0, so clickRow(1) hits row 2 of the section. Column 1 is
            // clicked, and the event goes to the viewport because that is where the rows are
            // drawn.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(server->index(row, 1)).center());
        };
        clickRow(1);
        const auto &second = std::get<CvarRow>(server->rowAt(2));
        QTRY_COMPARE(help->toPlainText(), second.help());
        QCOMPARE(list->toolTip(), second.row_tooltip());
        clickRow(0); // a disabled row: its help, no tooltip
        QTRY_COMPARE(help->toPlainText(), QStringLiteral("Off help"));
        QCOMPARE(list->toolTip(), QString());
        // The arrow keys move the current row: the help follows it.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(help->toPlainText(), second.help());
        QCOMPARE(list->toolTip(), second.row_tooltip());
        // A click on a tab empties the help box, even with the row still selected.
        QTest::mouseClick(main().findChild<QToolButton *>("Tab_1"), Qt::LeftButton);
        QCOMPARE(help->toPlainText(), QString());
    }

    void aBotsNameIsShownInItsColours()
    {
        newDocument();
        SectionModel *bots = main().document().section(SectionId::Manual_Bots);
        // The bots from the template are taken out, so the one added next is the only row and its
        // index is 0.
        bots->clear();
        bots->insertAt(1, BotRow{"^1Killer", "Sarge", "Hardcore", "red", "20"});
        main().document().setDocumentChanged(false);
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(5);
        auto *list = main().findChild<QTreeView *>("Manual_Bots");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(bots->index(0, 1)).center());
        auto *box = main().findChild<QLabel *>("ColorName");
        QTRY_VERIFY(!box->pixmap().isNull());
        const QImage drawn = box->pixmap().toImage();
        // Looks for one pixel of pure red, the colour of ^1, and stops at the first one. This does
        // not depend on the font or on the exact place of the letters.
        bool red = false;
        for (int x = 0; x < drawn.width() && !red; ++x)
            for (int y = 0; y < drawn.height() && !red; ++y)
                red = drawn.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY(red);
        // The list draws it in its colours too, under the grid lines when they are on.
        QVERIFY(drawsRed(list, bots->index(0, 1)));
        QVERIFY(!drawsRed(list, bots->index(0, 2))); // the model, "Sarge", plain
        // Checked again with grid lines on, since the names must keep their colours when the lines
        // are drawn too.
        main().setGridLines(true);
        QVERIFY(drawsRed(list, bots->index(0, 1)));
    }

    void rightClickOnANodePopsUpTheFileMenu()
    {
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        QStringList visible;
        // Fires while the menu is open. It reads which entries are visible and closes the menu, so
        // that the right click below can come to its end.
        QTimer::singleShot(50, [&] {
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : popup->actions()) {
                    if (a->isVisible() && !a->isSeparator())
                        visible.append(a->objectName());
                }
                popup->close();
            }
        });
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                          tree->visualRect(main().treeModel().indexOf(3)).center());
        QTRY_COMPARE(main().selectedNode(), 3);
        QTRY_VERIFY(!visible.isEmpty());
        QVERIFY(!visible.contains("MnuFile_Exit"));
        QVERIFY(visible.contains("MnuFile_Delete"));
        // The entry is the same action object as in the menu bar, so hiding it for the pop-up
        // hides it there too. It has to be shown again once the pop-up is closed.
        QVERIFY(action(main(), "MnuFile_Exit")->isVisible()); // shown again afterwards
    }

    void everyMenuEntryHasALetterOfItsOwn()
    {
        const QStringList menus{"MnuFile",     "MnuEdit", "MnuOption", "MnuOption_LayoutMenu",
                                "MnuDatabase", "MnuRun",  "MnuHelp",   "MnuHelp_GotoWebsite",
                                "MnuBots",     "MnuMaps", "MnuCfg"};
        for (const QString &name : menus) {
            auto *menu = main().findChild<QMenu *>(name);
            QVERIFY2(menu, qPrintable(name));
            // Letters are compared within one menu, so the same letter may be used again in
            // another. Entries of submenus are checked under the name of the submenu.
            QSet<QChar> letters;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const qsizetype mark = a->text().indexOf(u'&');
                // There must be a mark, and a character must follow it. In a text such as E&xit
                // the mark is at 1 and the letter at 2 is x; the letter is made lower case because
                // the keys do not tell the two apart.
                QVERIFY2(mark >= 0 && mark + 1 < a->text().size(), qPrintable(a->text()));
                const QChar letter = a->text().at(mark + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(name + ": " + a->text()));
                letters.insert(letter);
            }
        }
        // The captions read as before.
        QCOMPARE(action(main(), "MnuMaps_RemoveAllMap")->text().remove(u'&'),
                 QStringLiteral("Remove All Maps"));
        QCOMPARE(action(main(), "MnuRun_StartQuakeIIIArena")->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(action(main(), "MnuRun_CheckConfig")->shortcut(), QKeySequence(Qt::Key_F6));
        QCOMPARE(action(main(), "MnuRun_StartRemoteControl")->shortcut(), QKeySequence(Qt::Key_F7));
    }

    void theMenuKeyOpensTheListsMenus_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("menu");
        QTest::newRow("server, Menu key")
            << 1 << "Server" << int(Qt::Key_Menu) << Qt::KeyboardModifiers{} << "MnuEdit";
        QTest::newRow("bots, Shift+F10") << 5 << "Manual_Bots" << int(Qt::Key_F10)
                                         << Qt::KeyboardModifiers{Qt::ShiftModifier} << "MnuBots";
        QTest::newRow("maps, Menu key")
            << 6 << "Maps" << int(Qt::Key_Menu) << Qt::KeyboardModifiers{} << "MnuMaps";
        QTest::newRow("cfg files, Shift+F10")
            << 9 << "Cfg" << int(Qt::Key_F10) << Qt::KeyboardModifiers{Qt::ShiftModifier} << "MnuCfg";
        // A tab of -1 means that no page has to be shown first, as the tree is visible beside all
        // of them.
        QTest::newRow("tree, Menu key")
            << -1 << "fs_game" << int(Qt::Key_Menu) << Qt::KeyboardModifiers{} << "MnuFile";
    }

    void theMenuKeyOpensTheListsMenus()
    {
        QFETCH(int, tab);
        QFETCH(QString, widget);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, menu);
        newDocument();
        if (tab >= 0)
            main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(tab);
        auto *target = main().findChild<QWidget *>(widget);
        QVERIFY(target && target->isVisible());
        // The key goes to the list that has the focus, and the menu that opens must be the one of
        // that list. The callback below is set before the key for the case where opening the menu
        // blocks.
        target->setFocus();
        QString opened;
        QStringList entries;
        // The tree's menu is run to its end: read it while it is open.
        QTimer::singleShot(50, [&] {
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                opened = popup->objectName();
                for (QAction *a : popup->actions())
                    entries.append(a->objectName());
                popup->close();
            }
        });
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QTRY_COMPARE(opened, menu);
        if (menu == QStringLiteral("MnuMaps"))
            QVERIFY(entries.contains("MnuMaps_RemoveAllMap"));
        if (menu == QStringLiteral("MnuBots"))
            QVERIFY(entries.contains("MnuBots_AddBotToLocalDatabase"));
    }

    void tabGoesFromTheTreeToTheLists()
    {
        newDocument();
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(5);
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        // From the tree the focus goes to the first list of the page that is shown, then to the
        // second list on the same page. Two steps back must end on the tree again, so neither list
        // may hold the Tab key for itself.
        QTest::keyClick(tree, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main().findChild<QTreeView *>("Manual_Bots"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main().findChild<QTreeView *>("Bots_Settings"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), tree);
    }

    void ctrlTabMovesBetweenTheTabs()
    {
        newDocument();
        auto *tabs = main().findChild<QTabWidget *>("TabMain");
        auto *list = main().findChild<QTreeView *>("CommandLine");
        tabs->setCurrentIndex(0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        // Ctrl with Page Down and Page Up do the same as Ctrl+Tab and its reverse. The keys are
        // sent to the page itself here, so they must work without a list in focus.
        QTest::keyClick(tabs->currentWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 2);
        QTest::keyClick(tabs->currentWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        tabs->setCurrentIndex(0);
        QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 9); // round to the last
        QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        // From a list the keys follow to the list of the page shown.
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // Six steps lead from page 0 to page 6. The focused widget is asked for again at each
        // step, because the focus moves along with the page; a fixed list would be hidden after
        // the first one.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 6);
        QCOMPARE(QApplication::focusWidget(), main().findChild<QTreeView *>("Maps"));
    }

    void escapeClosesTheDialogs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("settings") << -1 << "MnuOption_Settings"
                                  << "Frm_Settings";
        QTest::newRow("new cvar") << 1 << "MnuEdit_New"
                                  << "Frm_EditVariable";
        QTest::newRow("add bot") << 5 << "MnuBots_AddBot"
                                 << "Frm_EditBot";
        QTest::newRow("add map") << 6 << "MnuMaps_AddMap"
                                 << "Frm_EditMap";
        QTest::newRow("add cfg file") << 9 << "MnuCfg_AddCfgFile"
                                      << "Frm_AddCfgFile";
        QTest::newRow("add mod") << -1 << "MnuFile_AddMOD"
                                 << "Frm_AddMod";
    }

    void escapeClosesTheDialogs()
    {
        QFETCH(int, tab);
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        newDocument();
        if (tab >= 0)
            main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(tab);
        main().document().setDocumentChanged(false);
        const int nodes = main().treeModel().tree().count();
        // Gives the program a list of scanned maps before the dialogs are opened, as the one for
        // adding a map works from that list.
        QVERIFY(writeBytes(m_fx->path("Maplist.dat"), readBytes(fixture("maps/Maplist.dat"))));
        QString seen;
        bool closed = false;
        whenModal([&](QWidget *d) {
            seen = d->objectName();
            QWidget *focus = QApplication::focusWidget();
            // Escape goes to the widget in focus if it lies in this dialog, as a key typed by a
            // user would, and otherwise to the dialog itself. A field that keeps Escape for itself
            // would thus be noticed.
            QTest::keyClick(focus && focus->window() == d ? focus : d, Qt::Key_Escape);
            closed = !d->isVisible();
            // If Escape did not work, the dialog is ended by force. Otherwise trigger() would
            // never return; this way the test goes on and fails at the check on closed.
            if (!closed)
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
        action(main(), command.toLatin1().constData())->trigger();
        QCOMPARE(seen, dialog);
        QVERIFY(closed);
        // As Cancel: nothing added.
        QVERIFY(!main().document().document_changed());
        QCOMPARE(main().treeModel().tree().count(), nodes);
    }

    void theFirstLookSaysWhatToDo()
    {
        auto *placeholder = main().findChild<QLabel *>("LblPlaceholder");
        QVERIFY(placeholder->isVisible());
        // Two hints are shown as long as there is no setup chosen and no list of maps; a blank
        // line parts them.
        QCOMPARE(placeholder->text(), ShellTexts::kChooseSetup + "\n\n" + ShellTexts::kScanForMaps);
        const int number = newDocument();
        QVERIFY(placeholder->isHidden());
        // A rename by F2 shows in the caption at once.
        auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F2);
        QTRY_VERIFY(tree->findChild<QLineEdit *>() && tree->findChild<QLineEdit *>()->isVisible());
        auto *editor = tree->findChild<QLineEdit *>();
        editor->setText("My FFA server");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(main().treeModel().node(number).text, QStringLiteral("My FFA server"));
        QCOMPARE(main().windowTitle(), QStringLiteral("Fragkit - [My FFA server]"));
        // Once maps were scanned, only the first hint is left.
        QVERIFY(writeBytes(m_fx->path("Maplist.dat"), "q3dm1\r\n"));
        // The list of maps is looked for when a node is chosen, so the click on a MOD brings the
        // placeholder back with its text made anew.
        clickNode(main(), 2);
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->text(), ShellTexts::kChooseSetup);
        QCOMPARE(main().windowTitle(), QStringLiteral("Fragkit"));
    }

    void columnsFitTheirContentUntilAWidthIsChosen_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("skillWidth"); // in twips; 0: fitted
        QTest::newRow("first run") << QByteArray() << 0;
        QTest::newRow("a stored width wins")
            << QByteArray("[ColumnHeaders]\r\nManual_Bots_Colom_4=900\r\n") << 900;
    }

    void columnsFitTheirContentUntilAWidthIsChosen()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, skillWidth);
        // Built by hand, because the stored width has to be in the settings file before the window
        // reads it at its start.
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(writeBytes(m_fx->path("Fragkit.ini"), readBytes(m_fx->path("Fragkit.ini")) + stored));
        QVERIFY(m_fx->startShown());
        // The template gives the new setup a bot with a long name: the lists are fitted when first shown.
        QVERIFY(writeBytes(m_fx->path("configs/Default.frk"),
                           readBytes(m_fx->path("configs/Default.frk")) +
                               QByteArray("0006\xa4^5Angelyss the Unbeaten\xa4Sarge\xa4Hurt Me Plenty\xa4"
                                          "blue\xa4"
                                          "0\r\n")));
        // The new document is a copy of the template, which by now holds the bot with the long
        // name. The lists are then shown for the first time with content that needs more room.
        const int number = newDocument();
        SectionModel *bots = main().document().section(SectionId::Manual_Bots);
        const double dpi = main().logicalDpiX();
        for (const char *name : {"Manual_Bots", "Maps", "Server"}) {
            auto *list = main().findChild<QTreeView *>(name);
            // The first and the last column are left out of the check; columns count from 0 here.
            for (int column = 1; column < list->header()->count() - 1; ++column) {
                // The room a column needs is the larger of its heading and its widest cell. The
                // cast is needed because sizeHintForColumn() is public in QAbstractItemView but
                // protected in QTreeView.
                const int content =
                    std::max(list->header()->sectionSizeHint(column),
                             static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column));
                const int width = list->columnWidth(column);
                // Column 3 here is number 4 in the settings file, which counts from 1. The stored
                // 900 twips are 900 / 1440 = 0.625 inch, which gives 60 pixels at 96 dpi, and this
                // width must win over the fitted one.
                if (QByteArray(name) == "Manual_Bots" && column == 3 && skillWidth > 0) {
                    QCOMPARE(width, qRound(skillWidth * dpi / 1440.0));
                    continue;
                }
                // A column must show its whole content, but need not be wider than 4 inches, which
                // is 384 pixels at 96 dpi. One very long text thus cannot demand the whole list.
                QVERIFY2(width >= std::min(content, qRound(4 * dpi)),
                         qPrintable(QStringLiteral("%1 column %2: %3 < %4")
                                        .arg(name)
                                        .arg(column)
                                        .arg(width)
                                        .arg(content)));
            }
        }
        // Fitted once: a longer name later does not make the lists be measured again on every switch.
        auto *list = main().findChild<QTreeView *>("Manual_Bots");
        const int fitted = list->columnWidth(1);
        bots->insertAt(1, BotRow{"^5Angelyss the Unbeaten, the Undefeated and the Unbowed", "Sarge",
                                 "Hurt Me Plenty", "blue", "0"});
        // Saved first, so that leaving the document does not bring up the save question.
        action(main(), "MnuFile_Save")->trigger();
        clickNode(main(), 2);
        clickNode(main(), number);
        QCOMPARE(list->columnWidth(1), fitted);
        // A width the user drags is kept, also when the next setup is shown.
        list->header()->resizeSection(1, 40);
        // Section 1 of the header is column 2 of the layout, which counts from 1. Being set is
        // what tells a chosen width from a fitted one, so it must hold after a drag.
        QVERIFY(main().columnLayout().isSet(SectionId::Manual_Bots, 2));
        clickNode(main(), 2);
        clickNode(main(), number);
        QCOMPARE(list->columnWidth(1), 40);
    }

    void websiteLinks()
    {
        // The picture is a link too, so the click and the menu entry together give two addresses.
        QTest::mouseClick(main().findChild<QLabel *>("ImgFragkit"), Qt::LeftButton);
        action(main(), "MnuHelp_QuakeIIIArenaWebsite")->trigger();
        QCOMPARE(m_fx->fakes.desktop->urls.size(), 2);
        QVERIFY(m_fx->fakes.desktop->urls.first().startsWith("https://"));
        // Without a browser a box says so.
        m_fx->fakes.desktop->browserStarts = false;
        prompter().expectStartingWith(Kind::Information,
                                      QStringLiteral("No web browser could be started for https://"));
        action(main(), "MnuHelp_FragkitWebsite")->trigger();
    }
};

// Makes a QApplication before the tests run, which the widgets need. The .moc file is included
// after it because a class with Q_OBJECT that is defined in a source file needs its generated code
// in the same file.
QTEST_MAIN(TstMainWindow)
#include "tst_MainWindow.moc"
