// SPDX-License-Identifier: GPL-3.0-or-later
// Run, Keep Running as a Service, through the services seam: systemctl is a fake.
#include "launch/ServiceDialog.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

// Drives the service dialog through one full round in a shown window: open it from the Run menu,
// install a user unit, look at the system form, remove the unit. The unit file is really written,
// into the test's own config folder, while the systemctl runs go to a fake that records them and
// hands back queued results. initTestCase sets the environment first, since the unit's folder and
// the program's path both hang on it.
class TstServiceDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The user's units and the program the unit runs, in the test's own folders.
        qputenv("XDG_CONFIG_HOME", m_tmp.filePath("config").toUtf8());
        QDir().mkpath(m_tmp.filePath("bin"));
        QVERIFY(writeProgram(m_tmp.filePath("bin/fragkit-cli"), "#!/bin/sh\n"));
        // The test's folder goes in front, so its stub is found before a fragkit-cli installed on
        // the machine.
        qputenv("PATH", m_tmp.filePath("bin").toUtf8() + ':' + qgetenv("PATH"));
    }

    void installsShowsAndRemoves()
    {
        GuiFixture fx;
        QVERIFY(fx.startShown());
        const int node = fx.newDocument();
        // The title holds blanks, so the service name offered below must differ from it: My FFA
        // server becomes My-FFA-server.
        QVERIFY(fx.main().treeModel().setData(fx.main().treeModel().indexOf(node),
                                              QStringLiteral("My FFA server")));
        fx.action("MnuRun_KeepRunningAsAService")->trigger();
        ServiceDialog &dialog = fx.windows().service();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLineEdit *>("TxtServiceName")->text(), QStringLiteral("My-FFA-server"));
        QCOMPARE(dialog.findChild<QLabel *>("LblServiceState")->text(), QStringLiteral("Not installed"));
        // Kept from before the install, to prove later that the file holds exactly the text the
        // user was shown.
        const QString unit = dialog.findChild<QPlainTextEdit *>("TxtUnit")->toPlainText();
        const QString document = fx.path("Data/" + fx.main().treeModel().node(node).tag);
        QVERIFY2(unit.contains("ExecStart=\"" + m_tmp.filePath("bin/fragkit-cli") + "\" \"--home\" \"" +
                               fx.programFolder() + "\" \"serve\" \"" + document + "\""),
                 qPrintable(unit));

        // Install: the file, then systemctl through the seam.
        fx.fakes.processes->results = {
            RunResult{true, 0, {}}, RunResult{true, 0, {}},
            RunResult{true, 0,
                      "ActiveState=active\nSubState=running\nStatusText=map q3dm17, 0/12 players\n"}};
        // The click uses up the three results queued above; the third one's output is what the
        // state label is made from.
        QTest::mouseClick(dialog.findChild<QPushButton *>("CmdInstall"), Qt::LeftButton);
        const QString file = m_tmp.filePath("config/systemd/user/fragkit-My-FFA-server.service");
        QCOMPARE(readBytes(file), unit.toUtf8());
        QCOMPARE(fx.fakes.processes->ran.size(), 3);
        QCOMPARE(fx.fakes.processes->ran[1].arguments,
                 (QStringList{"--user", "enable", "--now", "fragkit-My-FFA-server.service"}));
        // Put together from three properties: ActiveState, SubState in brackets, then StatusText
        // after the colon.
        QCOMPARE(dialog.findChild<QLabel *>("LblServiceState")->text(),
                 QStringLiteral("active (running): map q3dm17, 0/12 players"));

        // A system unit needs its account before it can be installed.
        dialog.findChild<QRadioButton *>("OptSystem")->setChecked(true);
        QVERIFY(!dialog.findChild<QPushButton *>("CmdInstall")->isEnabled());
        dialog.findChild<QLineEdit *>("TxtRunAs")->setText("q3");
        QVERIFY(dialog.findChild<QPlainTextEdit *>("TxtUnit")->toPlainText().contains("\nUser=q3\n"));
        // Back to the user form, so that Remove acts on the unit installed above.
        dialog.findChild<QRadioButton *>("OptUser")->setChecked(true);

        // Remove asks first.
        fx.fakes.prompter->expect(
            Kind::YesNo, "Stop the server of fragkit-My-FFA-server.service and remove its service?", true);
        QTest::mouseClick(dialog.findChild<QPushButton *>("CmdRemove"), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(file));
        // Being the last run, the reload has no state query after it.
        QCOMPARE(fx.fakes.processes->ran.last().arguments, (QStringList{"--user", "daemon-reload"}));
        QCOMPARE(dialog.findChild<QLabel *>("LblServiceState")->text(), QStringLiteral("Not installed"));
        QVERIFY(fx.fakes.prompter->allAnswered());
    }
};

QTEST_MAIN(TstServiceDialog)
#include "tst_ServiceDialog.moc"
