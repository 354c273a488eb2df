// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, ended by a signal as a logout or a shutdown ends it: it
// closes as Exit does, writes what it keeps and exits normally.
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace TestSupport;

class TstEndBySignal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsAsExitDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void endsAsExitDoes()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        QTemporaryDir game;
        QVERIFY(writeProgram(game.filePath("Quake3.exe"), "#!/bin/sh\n"));
        QVERIFY(writeBytes(QDir(home.path()).filePath("Fragkit.ini"),
                           "[Fragkit]\r\nQuake3Path=" + game.path().toUtf8() + "/\r\n"));
        QProcess fragkit;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        fragkit.setProcessEnvironment(environment);
        fragkit.start(FRAGKIT_GUI, {"--home", home.path()});
        QVERIFY(fragkit.waitForStarted());
        // Up once its tree file is there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(home.path()).filePath("Menu.dat")), 10000);
        QTest::qWait(700);
        QVERIFY(fragkit.processId() > 0);
        TestSupport::signalProcess(fragkit.processId(), signal);
        QVERIFY(fragkit.waitForFinished(10000));
        QCOMPARE(fragkit.exitStatus(), QProcess::NormalExit);
        QCOMPARE(fragkit.exitCode(), 0);
        QVERIFY(fragkit.readAllStandardError().contains("fragkit: ended by"));
        // What the close writes is there.
        QVERIFY(readBytes(QDir(home.path()).filePath("Fragkit.ini")).contains("Expanded="));
    }
};

QTEST_GUILESS_MAIN(TstEndBySignal)
#include "tst_EndBySignal.moc"
