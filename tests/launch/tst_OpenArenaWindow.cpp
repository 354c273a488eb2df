// SPDX-License-Identifier: GPL-3.0-or-later
// Start in the window with the real OpenArena server: the status bar follows the
// server, and a server that ends while the window runs is reaped, not left a
// zombie. Skipped without Debian's ioquake3-server and openarena-server.
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace TestSupport;

namespace {
const QString kEngine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
const QString kGameModule = QStringLiteral("/usr/lib/openarena-server/baseoa/qagamex86_64.so");
} // namespace

class TstOpenArenaWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
    }

    void theWindowReapsItsServer()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString port = QString::number(freeUdpPort());
        QProcess prepare;
        prepare.start(FRAGKIT_SOURCE_DIR "/scripts/demo",
                      {"--dir", demo, "--port", port, "--prepare-only", "--cli", FRAGKIT_CLI});
        QVERIFY(prepare.waitForFinished(120000));
        QVERIFY2(prepare.exitCode() == 0, prepare.readAllStandardError().constData());

        // The window on a program folder of its own, with the demo's game folder and setup.
        GuiFixture fx("Option1=True\r\nOption2=False\r\n");
        QVERIFY(QFile::copy(demo + "/home/Data/Data1.frk", fx.path("Data/Data1.frk")));
        QFile::remove(fx.path("Menu.dat"));
        QVERIFY(QFile::copy(demo + "/home/Menu.dat", fx.path("Menu.dat")));
        QVERIFY(writeBytes(fx.path("Fragkit.ini"), "[Fragkit]\r\nQuake3Path=" + demo.toUtf8() +
                                                       "/game/\r\nOption1=True\r\nOption2=False\r\n"));
        fx.fakes.processes->realStarts = true;
        QVERIFY(fx.start());
        fx.clickNode(5); // "OpenArena demo" under "Free For All Deathmatch"
        whenModal([](QWidget *dialog) { clickButton(dialog, "Cmd_Go"); });
        fx.action("MnuRun_StartQuakeIIIArena")->trigger();
        QCOMPARE(fx.fakes.processes->pids.size(), 1);
        const qint64 pid = fx.fakes.processes->pids.first();
        auto stop = qScopeGuard([pid] { TestSupport::signalProcess(pid, SIGKILL); });
        auto *line = fx.main().findChild<QLabel *>("LblServerStatus");
        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith("Server running: Fragkit demo, map oa_dm1"), 20000);

        // Killed from outside while the window runs: told, and reaped.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("The server stopped (signal 9)"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
        stop.dismiss();
        // Its log is there, begun with the line of its start.
        QVERIFY(readBytes(fx.path("logs/server-" + port + ".log")).startsWith("==== "));
    }
};

QTEST_MAIN(TstOpenArenaWindow)
#include "tst_OpenArenaWindow.moc"
