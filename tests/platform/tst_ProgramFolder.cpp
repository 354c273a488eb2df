// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Tests how the program's folder is chosen, how it is filled with its first files, and how a lock
// keeps a second instance out of it. The tests share one temporary directory but each uses names
// of its own below it, so none depends on what another has left there. The choice of folder is
// driven by a table of arguments, environment and install kind. The failure cases check that a
// folder which cannot be made is reported as such.
class TstProgramFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Only builds a path and creates nothing, so a test that needs the folder to exist calls
    // mkpath first.
    QString sub(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    // Test mode moves the standard locations away from the user's real ones, for resolve() and for
    // the expected value alike.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The real paths are known only at run time, so the columns hold placeholders: H is the folder
    // given by argument, E the one from the environment, "exe" the program's own, and an empty
    // string the user's data folder.
    void resolvesInOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("expected");
        // All the sources are present here, so the row passes only if the argument comes before
        // the others.
        QTest::newRow("--home wins") << QStringList{"--home", "H"} << "E" << true << "H";
        QTest::newRow("--home=") << QStringList{"--home=H"} << "" << false << "H";
        QTest::newRow("environment") << QStringList{} << "E" << true << "E";
        QTest::newRow("portable install") << QStringList{} << "" << true << "exe";
        QTest::newRow("user data folder") << QStringList{} << "" << false << "";
    }
    void resolvesInOrder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        // The replacement respects case: "--home=H" gets the real path after the equals sign,
        // while the small h of "--home" is left alone.
        for (QString &a : arguments)
            a.replace(QStringLiteral("H"), sub("home"));
        // Starts empty rather than as a copy of the system's, so a FRAGKIT_HOME set for the test
        // run cannot change the rows.
        QProcessEnvironment env;
        if (!environment.isEmpty())
            env.insert(QStringLiteral("FRAGKIT_HOME"), sub("env"));
        // Two folders are needed because the Fragkit.ini written for a portable row stays there
        // for the rows after it.
        const QString exe = sub(portable ? "portable" : "plain");
        QDir().mkpath(exe);
        if (portable)
            writeBytes(QDir(exe).filePath("Fragkit.ini"), "[Fragkit]\r\n");
        const QString folder = ProgramFolder::resolve(arguments, env, exe);
        const QString want = expected == "H"   ? sub("home")
                             : expected == "E" ? sub("env")
                             : expected == "exe"
                                 ? exe
                                 : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(folder, want);
    }

    void seedsMissingFilesAndNeverOverwrites()
    {
        const QString home = sub("seeded");
        QVERIFY(ProgramFolder::seed(home));
        QVERIFY(QFileInfo(QDir(home).filePath("Data")).isDir());
        const QByteArray tpl = readBytes(QDir(home).filePath("configs/Default.frk"));
        QVERIFY(tpl.startsWith("[Fragkit_6]\r\n"));
        QVERIFY(readBytes(QDir(home).filePath("Cvars.dat")).count("\r\n") > 300);
        QVERIFY(QFileInfo(QDir(home).filePath("Cvars.dat")).isWritable());

        // One file is changed and the other removed, so a single second call shows both rules: the
        // changed one is kept, the missing one comes back with the same bytes.
        writeBytes(QDir(home).filePath("Cvars.dat"), "mine\r\n");
        QFile::remove(QDir(home).filePath("configs/Default.frk"));
        QVERIFY(ProgramFolder::seed(home));
        QCOMPARE(readBytes(QDir(home).filePath("Cvars.dat")), QByteArray("mine\r\n"));
        QCOMPARE(readBytes(QDir(home).filePath("configs/Default.frk")), tpl);
    }

    void seedReportsAFolderThatCannotBeMade()
    {
        // A plain file where a parent folder should be makes the creation fail for the superuser
        // too, which a permission bit would not.
        writeBytes(sub("a-file"), "x");
        ErrorInfo error;
        QVERIFY(!ProgramFolder::seed(sub("a-file/home"), &error));
        QVERIFY(!error.component.isEmpty());
    }

    void secondInstanceIsRefused()
    {
        const QString home = sub("instance");
        QDir().mkpath(home);
        SingleInstance first(home);
        // Building the object takes no lock; acquire() does. Both can therefore be made up front
        // for the same folder.
        SingleInstance second(home);
        QCOMPARE(first.acquire(), SingleInstance::Result::Acquired);
        QCOMPARE(second.acquire(), SingleInstance::Result::HeldByOther);
        first.release();
        QCOMPARE(second.acquire(), SingleInstance::Result::Acquired);
    }

    // The lock file of a process that died is taken over.
    void lockOfACrashedInstanceIsTakenOver()
    {
        const QString home = sub("crashed");
        QDir().mkpath(home);
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        // Must be read while the process is known, since QProcess gives 0 once it has finished.
        // After waitForFinished() the number belongs to no running process, unless the system has
        // reused it.
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        // One line each for process id, application name and host name. The host is this machine,
        // because a process id says nothing about a process on another one.
        writeBytes(QDir(home).filePath("Fragkit.lock"),
                   QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n");
        SingleInstance instance(home);
        QCOMPARE(instance.acquire(), SingleInstance::Result::Acquired);
    }

    // Unavailable is a result apart from HeldByOther, so a caller can tell a folder that cannot
    // hold a lock from one in use.
    void unwritableFolderDoesNotBlockTheStart()
    {
        writeBytes(sub("plainfile"), "x");
        SingleInstance instance(sub("plainfile/home"));
        QCOMPARE(instance.acquire(), SingleInstance::Result::Unavailable);
    }
};

QTEST_GUILESS_MAIN(TstProgramFolder)
#include "tst_ProgramFolder.moc"
