// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's reach outside the program: started servers and the credential store.
#include "platform/ChildProcess.h"
#include "platform/KeychainCredentials.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Its end, once, as the watch learns it (learning it reaps the process).
std::optional<ProcessEnd> waitForEnd(qint64 pid)
{
    for (int i = 0; i < 100; ++i) {
        if (const auto end = ChildProcess::ended(pid))
            return end;
        QTest::qWait(50);
    }
    return std::nullopt;
}

} // namespace

class TstChildProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A server started here has a session of its own: closing the terminal it
    // was started from does not end it.
    void aStartedProgramHasItsOwnSession()
    {
        QString reason;
        const auto pid = ChildProcess::start("/bin/sleep", {"30"}, QString(), QString(), &reason);
        QVERIFY2(pid, qPrintable(reason));
        const auto stop = qScopeGuard([&] {
            TestSupport::signalProcess(*pid, SIGKILL);
            waitForEnd(*pid);
        });
        QCOMPARE(qint64(::getsid(pid_t(*pid))), *pid);
        QVERIFY(::getsid(pid_t(*pid)) != ::getsid(0));
        QVERIFY(!ChildProcess::ended(*pid));
    }

    void itsOutputIsAppended()
    {
        QTemporaryDir tmp;
        const QString log = tmp.filePath("server.log");
        QVERIFY(writeBytes(log, "earlier server\n"));
        const auto pid =
            ChildProcess::start("/bin/sh", {"-c", "echo later server; echo on stderr >&2"}, tmp.path(), log);
        QVERIFY(pid);
        QVERIFY(waitForEnd(*pid));
        QCOMPARE(readBytes(log), QByteArray("earlier server\nlater server\non stderr\n"));
        // A new log holds the server's commands: for its owner alone, whatever the umask.
        const mode_t old = ::umask(0);
        const auto restore = qScopeGuard([old] { ::umask(old); });
        const auto second = ChildProcess::start("/bin/sh", {"-c", "echo x"}, tmp.path(), tmp.filePath("new.log"));
        QVERIFY(second && waitForEnd(*second));
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(tmp.filePath("new.log")).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // The log is appended to, never written through a link put in its place.
    void aLinkInPlaceOfTheLogIsNotFollowed()
    {
        QTemporaryDir tmp;
        const QString victim = tmp.filePath("victim");
        QVERIFY(writeBytes(victim, "the operator's file\n"));
        QVERIFY(QFile::link(victim, tmp.filePath("server.log")));
        const auto pid = ChildProcess::start("/bin/sh", {"-c", "echo written"}, tmp.path(), tmp.filePath("server.log"));
        if (pid)
            QVERIFY(waitForEnd(*pid));
        QCOMPARE(readBytes(victim), QByteArray("the operator's file\n"));
    }

    // A tool that takes too long is ended with everything it started.
    void aToolThatHangsIsEndedWithItsChildren()
    {
        QTemporaryDir tmp;
        const QString pidFile = tmp.filePath("pid");
        const RunResult result = ChildProcess::run(
            "/bin/sh", {"-c", "sleep 600 & echo $! > '" + pidFile + "'; sleep 600"}, 1000);
        QVERIFY(result.started);
        QVERIFY(result.output.contains("killed after 1 seconds"));
        const QString stat = "/proc/" + readBytes(pidFile).trimmed() + "/stat";
        QTRY_VERIFY2(!QFileInfo::exists(stat) || readBytes(stat).contains(") Z"), qPrintable(stat));
    }

    // Without a store that answers, nothing is read: the caller falls back, it
    // does not take an empty password.
    void aKeyNoStoreHoldsIsNone()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fragkit-test-bus");
        KeychainCredentials store;
        QCOMPARE(store.read(QStringLiteral("Fragkit test key that was never written")),
                 std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TstChildProcess)
#include "tst_ChildProcess.moc"
