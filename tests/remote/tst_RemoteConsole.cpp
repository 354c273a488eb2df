// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "remote/Rcon.h"
#include "remote/RemoteConsoleWindow.h"
#include "remote/RemoteTexts.h"
#include "remote/ScriptedPeer.h"
#include "remote/UdpPeer.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {
const QByteArray P("\xff\xff\xff\xff", 4);
}

class TstRemoteConsole : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    RemoteConsoleWindow &console() { return m_fx->windows().remote(); }
    template <typename T> T *control(const char *name)
    {
        return console().findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    void start(const QByteArray &settings = {})
    {
        m_fx = std::make_unique<GuiFixture>(settings);
        QVERIFY(m_fx->start());
        m_fx->action("MnuRun_StartRemoteControl")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&console()));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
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
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++nodes;
        QCOMPARE(nodes, 112);
        QTreeWidgetItem *variables = tree->topLevelItem(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(variables).center());
        QCOMPARE(control<QLineEdit>("ZendData")->text(), QStringLiteral("VARIABLES"));
    }

    void sendsAndShowsEveryDatagram()
    {
        start();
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
        control<QPlainTextEdit>("OntvData")->setPlainText("old");
        click("Cmd_Status");
        QCOMPARE(peer.received(), P + "rcon zebrafin\" status\"");
        QTRY_COMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(),
                     QStringLiteral("Bad rconpassword.\n"));
    }

    // Only the server asked is heard; its control characters are shown escaped,
    // and a silence is said beside the replies, not among them.
    void onlyTheServerAskedIsShown()
    {
        start();
        ScriptedPeer peer({{P + "print\nspoofed\n", true}, {"no header\n"}, {P + "print\n\x1b[2Jreal\n"}});
        control<QLineEdit>("Txt_IP")->setText("127.0.0.1");
        control<QLineEdit>("Txt_Port")->setText(QString::number(peer.port()));
        click("Cmd_Status");
        QTRY_COMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(), QStringLiteral("\\x1b[2Jreal\n"));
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
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("Lbl_Status")->text(), said, 4000);
        QCOMPARE(control<QPlainTextEdit>("OntvData")->toPlainText(), QString());
    }

    void theSetupGivesAddressPortAndPassword()
    {
        start();
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNoSetup);
        click("Cmd_FromSetup");
        m_fx->newDocument();
        ConfigDocument &document = m_fx->main().document();
        document.section(SectionId::Server)->insertAt(1, CvarRow{"set", "rconPassword", "fromsetup", "", "", ""});
        document.section(SectionId::Network)->insertAt(1, CvarRow{"set", "net_ip", "0.0.0.0", "", "", ""});
        document.section(SectionId::Network)->insertAt(1, CvarRow{"set", "net_port", "27999", "", "", ""});
        click("Cmd_FromSetup");
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QLineEdit>("Txt_Port")->text(), QStringLiteral("27999"));
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("fromsetup"));
    }

    void theCloseBoxLeavesAsOkDoes()
    {
        start("Server_IP=localhost\r\n");
        control<QLineEdit>("Txt_Port")->setText("27970");
        console().close();
        QVERIFY(!console().isVisible());
        QVERIFY(readBytes(m_fx->path("Fragkit.ini")).contains("Server_Port=27970\r\n"));
    }

    void aPortThatIsNoPortSendsNothing()
    {
        start();
        control<QLineEdit>("Txt_Port")->setText("99999");
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kBadPort);
        click("Cmd_Info");
    }

    void thePasswordGoesToTheCredentialStore()
    {
        start("Rcon_Pass=old\r\nServer_IP=example.org\r\n");
        QCOMPARE(control<QLineEdit>("Txt_Passw")->text(), QStringLiteral("old"));
        QCOMPARE(control<QLineEdit>("Txt_IP")->text(), QStringLiteral("example.org"));
        control<QLineEdit>("Txt_Passw")->setText("new");
        control<QLineEdit>("Txt_Port")->setText("27961");
        click("Cmd_Ok");
        QVERIFY(!console().isVisible());
        QCOMPARE(m_fx->fakes.credentials->secrets.at("Rcon_Pass"), QStringLiteral("new"));
        const QByteArray ini = readBytes(m_fx->path("Fragkit.ini"));
        QVERIFY(!ini.contains("Rcon_Pass"));
        QVERIFY(!ini.contains("new"));
        QVERIFY(ini.contains("Server_Port=27961\r\n"));
    }

    void withoutAStoreNothingIsWrittenInTheClear()
    {
        start("Rcon_Pass=old\r\n");
        m_fx->fakes.credentials->answers = false;
        control<QLineEdit>("Txt_Passw")->setText("new");
        m_fx->fakes.prompter->expect(Kind::Information, RemoteTexts::kNotRemembered);
        click("Cmd_Ok");
        m_fx->action("MnuRun_StartRemoteControl")->trigger();
        click("Cmd_Ok"); // told once only
        const QByteArray ini = readBytes(m_fx->path("Fragkit.ini"));
        QVERIFY(ini.contains("Rcon_Pass=old")); // kept until a store takes it
        QVERIFY(!ini.contains("new"));
    }
};

QTEST_MAIN(TstRemoteConsole)
#include "tst_RemoteConsole.moc"
