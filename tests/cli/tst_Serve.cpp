// SPDX-License-Identifier: GPL-3.0-or-later
// fragkit-cli serve under a stand-in for systemd: a socket of the test's own
// takes the notify messages. With the stand-in server, and with the real
// OpenArena server when it is installed.
#include "support/FakeSidecar.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QString X = QStringLiteral("\u00A4");
// The tests of the real server skip unless this program is executable and the game module below
// exists.
const QString kEngine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
const QString kGameModule = QStringLiteral("/usr/lib/openarena-server/baseoa/qagamex86_64.so");

// systemd's side of the notify protocol: a datagram socket that keeps every
// message with the time it came.
class NotifySocket
{
public:
    explicit NotifySocket(const QString &path)
        : m_path(path)
    {
        // SOCK_CLOEXEC keeps the descriptor out of the programs the tests start; they reach the
        // socket by its path alone.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The copied path carries no end zero of its own; the value-initialised address supplies
        // it.
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        // The notifier fires only while the event loop runs. Until then datagrams wait in the
        // kernel, so the recorded time is when a message was read, which can be later than when it
        // was sent.
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[4096];
            // One recv takes one whole datagram, so messages never run together. If more are
            // waiting the notifier fires again.
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0)
                messages.append({m_clock.elapsed(), QByteArray(buffer, int(n))});
        });
        m_clock.start();
    }
    ~NotifySocket() { ::close(m_fd); }
    QString path() const { return m_path; }
    qint64 now() const { return m_clock.elapsed(); }
    // When a message holding the line (or a line that begins with it, for "...") came, or -1.
    qint64 firstWith(const QByteArray &line) const
    {
        for (const auto &[at, message] : messages) {
            // One datagram may carry several assignments separated by newlines, so each line is
            // compared by itself.
            for (const QByteArray &part : message.split('\n')) {
                // With "STATUS=map oa_dm1, ..." the last three characters are cut and the part
                // must begin with "STATUS=map oa_dm1, ", whatever the player counts are. Without
                // the dots the whole line must match.
                if (part == line || (line.endsWith("...") && part.startsWith(line.chopped(3))))
                    return at;
            }
        }
        // Recorded times start at 0, so callers test for >= 0 and a message in the first
        // millisecond still counts.
        return -1;
    }
    // Counts the messages, not the lines, that hold exactly this line in the half-open span from
    // <= time < to. The "..." form of firstWith is not understood here.
    int countWith(const QByteArray &line, qint64 from, qint64 to) const
    {
        int n = 0;
        for (const auto &[at, message] : messages)
            if (at >= from && at < to && message.split('\n').contains(line))
                ++n;
        return n;
    }
    // Kept in the order read, so the times never fall and the first match in firstWith is also the
    // earliest.
    QList<std::pair<qint64, QByteArray>> messages;

private:
    QString m_path;
    int m_fd = -1;
    // Held by pointer because the notifier needs the descriptor, which exists only once the
    // constructor body has made the socket.
    std::unique_ptr<QSocketNotifier> m_notifier;
    QElapsedTimer m_clock;
};

} // namespace

// The tests share one temporary folder and reuse fixed names in it, such as "notify", "home" and
// "game". That works because init empties the folder before each of them.
class TstServe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    // A setup for the stand-in server on a free port; the program waits before it starts.
    QString prepareStandIn(int delaySeconds)
    {
        QDir().mkpath(path("game/baseq3"));
        // The exec matters: the server takes over the process id of the script, so childOf gives
        // the server itself once it answers, and a signal sent to that id reaches it and not a
        // shell.
        writeProgram(path("game/ioq3ded"), "#!/bin/sh\nsleep " + QByteArray::number(delaySeconds) +
                                               "\nexec " FAKE_Q3SERVER " \"$@\"\n");
        const quint16 port = freeUdpPort();
        // Fields are separated by X. The values come back in the checks: 12 for sv_maxclients and
        // the map q3dm17 give the status "map q3dm17, 0/12 players". The port is picked anew for
        // each setup, so servers of different tests do not meet.
        writeBytes(
            path("d.frk"),
            crlf({"[Fragkit_6]", "0001" + X + "+set" + X + "net_port" + X + QString::number(port) + X + X + X,
                  "0002" + X + "set" + X + "sv_maxclients" + X + "12" + X + X + X,
                  "0008" + X + "q3dm17" + X + "15" + X + "30" + X + "0" + X + "FFA"}));
        return path("d.frk");
    }

    // Starts serve with the variables systemd would set for a unit with a watchdog. An empty home
    // means the one in the temporary folder; with a sidecar its port is passed too, which is how
    // serve finds it.
    void startServe(QProcess &serve, const NotifySocket &notify, const QStringList &extra, QString home = {},
                    const FakeSidecar *sidecar = nullptr)
    {
        if (home.isEmpty())
            home = path("home");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NOTIFY_SOCKET", notify.path());
        // In microseconds, as systemd gives it: 3000000 is three seconds, so feeding at a third of
        // it means a ping about every second.
        environment.insert("WATCHDOG_USEC", "3000000");
        if (sidecar)
            environment.insert("AGONES_SDK_HTTP_PORT", QString::number(sidecar->port()));
        serve.setProcessEnvironment(environment);
        serve.start(FRAGKIT_CLI, QStringList{"--home", home, "serve"} + extra);
        QVERIFY(serve.waitForStarted());
    }

    // The server serve started: the child of serve.
    static qint64 childOf(qint64 parent)
    {
        // The kernel lists here the children started by the main thread, separated by blanks. The
        // first one is taken; a process that is gone or has no child gives 0, which callers must
        // rule out before they send a signal.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (!children.open(QIODevice::ReadOnly))
            return 0;
        return children.readAll().trimmed().split(' ').value(0).toLongLong();
    }

private Q_SLOTS:
    void init()
    {
        // The folder is made again under the same path. A socket file left by the test before
        // would make the bind in NotifySocket fail, since bind does not replace an existing file.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    // stats --follow prints each game as the log gains its end, through a
    // truncation, until SIGTERM.
    void statsFollowsALog()
    {
        // MAP is a placeholder, replaced in a copy for each game. The three names used are equally
        // long and differ, so each wait below can match only its own game.
        const QByteArray game = "  0:00 InitGame: \\g_gametype\\0\\mapname\\MAP\n"
                                "  0:01 ClientUserinfoChanged: 0 n\\Grunt\\t\\0\n"
                                "  0:09 Exit: Fraglimit hit.\n  0:09 ShutdownGame:\n";
        const QString log = path("games.log");
        QVERIFY(writeBytes(log, QByteArray(game).replace("MAP", "oa_dm1")));
        QProcess stats;
        stats.start(FRAGKIT_CLI, {"--home", path("home"), "stats", log, "--follow", "--json"});
        QVERIFY(stats.waitForStarted());
        QByteArray out;
        // Output is gathered in out across calls, since reading empties the pipe. A text already
        // seen would match at once, so each wait has to ask for something new.
        auto waitFor = [&](const QByteArray &text) {
            QElapsedTimer clock;
            clock.start();
            while (!out.contains(text) && clock.elapsed() < 10000) {
                // Waits in steps of 200 ms so that the limit of ten seconds is looked at even when
                // nothing is printed.
                stats.waitForReadyRead(200);
                out += stats.readAllStandardOutput();
            }
            return out.contains(text);
        };
        // The first game must be printed before the log grows; otherwise the second could be taken
        // in by the first read and following would not be tested.
        QVERIFY2(waitFor("\"unknown_lines\""), out.constData());
        QFile append(log);
        // Append leaves the first game in place, so the file only grows. The writeBytes further
        // down replaces the content instead, and the log shrinks from two games to one.
        QVERIFY(append.open(QIODevice::Append));
        append.write(QByteArray(game).replace("MAP", "oa_dm2"));
        append.close();
        QVERIFY2(waitFor("{\"ended\":\"Fraglimit hit.\",\"gametype\":\"Free For All\",\"map\":\"oa_dm2\""),
                 out.constData());
        // Truncated, as a log started anew: read from its start.
        QVERIFY(writeBytes(log, QByteArray(game).replace("MAP", "oa_dm3")));
        QVERIFY2(waitFor("\"map\":\"oa_dm3\""), out.constData());
        ::kill(pid_t(stats.processId()), SIGTERM);
        QVERIFY(stats.waitForFinished(5000));
        // A normal exit with 0 shows that the program handled SIGTERM; death by the signal would
        // be reported as CrashExit.
        QCOMPARE(stats.exitStatus(), QProcess::NormalExit);
        QCOMPARE(stats.exitCode(), 0);
    }

    void readyOnlyOnceTheServerAnswers()
    {
        const QString setup = prepareStandIn(2);
        NotifySocket notify(path("notify"));
        QProcess serve;
        startServe(serve, notify, {setup, "--game", path("game")});
        // Taken after the process has started, so the script may already have slept a little. That
        // is why the check below asks for 1800 ms and not the full 2000.
        const qint64 started = notify.now();
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 15000);
        // The program waits two seconds before it listens: not ready before then.
        QVERIFY2(notify.firstWith("READY=1") - started >= 1800,
                 qPrintable(QString::number(notify.firstWith("READY=1"))));
        // Checked without waiting: the status has to be in by the time READY=1 is seen.
        QVERIFY(notify.firstWith("STATUS=map q3dm17, 0/12 players") >= 0);
        // The watchdog is fed at a third of its three seconds.
        const qint64 from = notify.now();
        // At one ping a second this span holds about three. The bounds of 2 and 5 leave room for
        // timer drift and a busy machine. qWait keeps the event loop running, without which no
        // ping would be recorded.
        QTest::qWait(3200);
        const int pings = notify.countWith("WATCHDOG=1", from, notify.now());
        QVERIFY2(pings >= 2 && pings <= 5, qPrintable(QString::number(pings)));
        // The console reaches standard output, line by line, escape sequences written out.
        const QByteArray out = serve.readAllStandardOutput();
        QVERIFY2(out.contains("fake server on port "), out.constData());
        // The backslash is doubled in the source: the output must hold the four visible characters
        // \x1b, and the next check makes sure the raw escape byte is not there as well.
        QVERIFY2(out.contains("\\x1b[2Jname\n"), out.constData());
        QVERIFY(!out.contains('\x1b'));

        // SIGTERM to serve ends the server; serve exits with the server's status.
        TestSupport::signalProcess(serve.processId(), SIGTERM);
        QVERIFY(serve.waitForFinished(15000));
        QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
        // The shell's way of telling death by a signal: 128 + 15 = 143. serve itself exits
        // normally and only passes this on.
        QCOMPARE(serve.exitCode(), 128 + SIGTERM);
        // waitForFinished does not run the event loop, so the message may still sit in the socket.
        // QTRY_VERIFY lets the notifier read it.
        QTRY_VERIFY(notify.firstWith("STOPPING=1") >= 0);
    }

    void aServerThatStopsAnsweringIsKilled()
    {
        const QString setup = prepareStandIn(0);
        NotifySocket notify(path("notify"));
        QProcess serve;
        startServe(serve, notify, {setup, "--game", path("game"), "--watchdog", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 15000);
        const qint64 server = childOf(serve.processId());
        QVERIFY(server > 0);
        // If a check fails before serve has killed the server, the stopped process would stay
        // behind. SIGKILL works on a stopped process too, where SIGTERM would wait until it is
        // continued.
        const auto resume = qScopeGuard([server] { TestSupport::signalProcess(server, SIGKILL); });
        // SIGSTOP cannot be caught or ignored: the server keeps its process and its port but
        // answers nothing, like one that hangs.
        TestSupport::signalProcess(server, SIGSTOP);
        const qint64 stopped = notify.now();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(serve.waitForFinished(10000));
        // Three seconds of silence, as given by --watchdog, and less than two more to notice it,
        // kill the server and exit.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(serve.exitCode(), 1);
        QVERIFY(serve.readAllStandardError().contains("the server stopped answering for 3 seconds"));
        // After the stop no ping came (one asked just before may still arrive).
        QVERIFY(notify.countWith("WATCHDOG=1", stopped + 1500, notify.now()) == 0);
        // An ended process keeps its /proc entry until its parent collects it. State Z, right
        // after the name in brackets, marks such a zombie and counts as ended.
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/stat").arg(server)) ||
                    readBytes(QStringLiteral("/proc/%1/stat").arg(server)).contains(") Z"));
    }

    // A server started through a wrapper script: SIGTERM ends the script and
    // everything it started, and the port is free again.
    void aWrapperScriptLeavesNothingBehind()
    {
        const QString setup = prepareStandIn(0);
        const QString pids = path("pids");
        // Replaces the program prepareStandIn wrote. An ignored signal stays ignored in the
        // programs a shell starts, so the sleep is deaf to SIGTERM as well. Both children write
        // their ids to the file, and wait keeps the script alive as their parent.
        writeProgram(path("game/ioq3ded"), "#!/bin/sh\ntrap '' TERM\nsleep 600 &\necho $! > '" +
                                               pids.toUtf8() + "'\n" FAKE_Q3SERVER " \"$@\" &\necho $! >> '" +
                                               pids.toUtf8() + "'\nwait\n");
        NotifySocket notify(path("notify"));
        QProcess serve;
        startServe(serve, notify, {setup, "--game", path("game")});
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 15000);
        QList<qint64> left{childOf(serve.processId())}; // the script, which even ignores SIGTERM
        // The file ends with a newline, so the split gives an empty last part, which is passed
        // over.
        for (const QByteArray &pid : readBytes(pids).split('\n'))
            if (!pid.isEmpty())
                left.append(pid.toLongLong());
        QCOMPARE(left.size(), 3);
        // Takes a copy of the list and kills what is left when a check fails, so that the sleep of
        // ten minutes does not outlive the test.
        const auto cleanUp = qScopeGuard([left] {
            for (qint64 pid : left)
                TestSupport::signalProcess(pid, SIGKILL);
        });
        TestSupport::signalProcess(serve.processId(), SIGTERM);
        // The script does not react to SIGTERM, so serve has to go further than passing the signal
        // on. The limit is longer than in the other tests to allow for that.
        QVERIFY(serve.waitForFinished(20000));
        for (qint64 pid : left) {
            const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
            QTRY_VERIFY2(!QFileInfo::exists(stat) || readBytes(stat).contains(") Z"), qPrintable(stat));
        }
    }

    void aServerAlreadyThereIsNotServedTwice()
    {
        const QString setup = prepareStandIn(0);
        NotifySocket notify(path("notify"));
        QProcess first;
        startServe(first, notify, {setup, "--game", path("game")});
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 15000);
        QProcess second;
        // Started without startServe, so the second serve is not given the notify socket and the
        // messages there come from the first. The same setup means the same port, which is already
        // answered.
        second.start(FRAGKIT_CLI, {"--home", path("home"), "serve", setup, "--game", path("game")});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("A server already answers on"));
        TestSupport::signalProcess(first.processId(), SIGTERM);
        QVERIFY(first.waitForFinished(15000));
    }

    void theRealServer()
    {
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
        const QString demo = path("demo");
        const QString port = QString::number(freeUdpPort());
        QProcess prepare;
        // The script only prepares here: it leaves a setup, with the port given, at
        // home/Data/Data1.frk under the demo folder, and the test starts serve on it.
        prepare.start(FRAGKIT_SOURCE_DIR "/scripts/demo",
                      {"--dir", demo, "--port", port, "--prepare-only", "--cli", FRAGKIT_CLI});
        QVERIFY(prepare.waitForFinished(120000) && prepare.exitCode() == 0);
        NotifySocket notify(path("notify"));
        QProcess serve;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NOTIFY_SOCKET", notify.path());
        environment.insert("WATCHDOG_USEC", "3000000");
        serve.setProcessEnvironment(environment);
        serve.start(FRAGKIT_CLI, {"--home", demo + "/home", "serve", demo + "/home/Data/Data1.frk", "--watchdog",
                                  "3", "--rotate-log", "1"});
        QVERIFY(serve.waitForStarted());
        // Declared after serve, so it runs while the QProcess still exists, and it collects the
        // process after the kill. It covers each early return of a failed check.
        const auto end = qScopeGuard([&serve] {
            TestSupport::signalProcess(serve.processId(), SIGKILL);
            serve.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 30000);
        // The dots leave the player counts open; only the map is certain at this point.
        QVERIFY(notify.firstWith("STATUS=map oa_dm1, ...") >= 0);
        const qint64 from = notify.now();
        QTest::qWait(3200);
        const int pings = notify.countWith("WATCHDOG=1", from, notify.now());
        QVERIFY2(pings >= 2 && pings <= 5, qPrintable(QString::number(pings)));
        QTRY_VERIFY(serve.bytesAvailable() > 0 || !serve.peek(1).isEmpty());
        const QByteArray out = serve.readAllStandardOutput();
        QVERIFY2(out.contains("oa_dm1"), out.left(2000).constData());

        // At the map's end the game log (g_log of the setup), larger than asked,
        // moves aside, in the folder the server named.
        const QString log = demo + "/server-home/baseoa/games.log";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
        // Each run reads the password from the setup the script wrote. The file is decoded as
        // Latin-1, where the single byte A4 becomes the separator the pattern looks for; decoded
        // as UTF-8 that byte would not match.
        const QByteArray password = QRegularExpression(QStringLiteral("rconPassword\u00a4([a-z0-9]+)\u00a4"))
                                        .match(QString::fromLatin1(readBytes(demo + "/home/Data/Data1.frk")))
                                        .captured(1)
                                        .toLatin1();
        QProcess rcon;
        QProcessEnvironment withPassword = QProcessEnvironment::systemEnvironment();
        // The password goes through the environment, so it does not stand among the arguments of
        // the command.
        withPassword.insert("FRAGKIT_RCON_PASSWORD", password);
        rcon.setProcessEnvironment(withPassword);
        // Changing the map ends the game on oa_dm1, and that is the moment when serve may move the
        // log aside.
        rcon.start(FRAGKIT_CLI, {"rcon", "--server", "127.0.0.1:" + port, "map", "oa_dm2"});
        QVERIFY(rcon.waitForFinished(15000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log + ".1"), 15000);
        // The moved file must be the log of the map that ended, not a fresh one.
        QVERIFY(readBytes(log + ".1").contains("mapname\\oa_dm1"));

        // Stopped, it answers no more: no ping, and serve kills it.
        const qint64 server = childOf(serve.processId());
        QVERIFY(server > 0);
        const auto resume = qScopeGuard([server] { TestSupport::signalProcess(server, SIGKILL); });
        TestSupport::signalProcess(server, SIGSTOP);
        const qint64 stopped = notify.now();
        QVERIFY(serve.waitForFinished(10000));
        QCOMPARE(serve.exitCode(), 1);
        QVERIFY(notify.countWith("WATCHDOG=1", stopped + 1500, notify.now()) == 0);
    }

    // Under Agones: ready once the server answers, a ping per answer at the
    // rate asked, labels as they change; a sidecar away for a while stops
    // nothing, and the end is told.
    void agonesHearsOfTheServer()
    {
        const QString setup = prepareStandIn(2);
        NotifySocket notify(path("notify"));
        FakeSidecar sidecar;
        QProcess serve;
        // Taken on the sidecar's own clock, which the times of its calls are compared with, and
        // before serve starts.
        const qint64 started = sidecar.now();
        startServe(serve, notify, {setup, "--game", path("game"), "--health-interval", "1"}, {}, &sidecar);
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.first("/ready") >= 0, 15000);
        // The program waits two seconds before it listens: nothing before then.
        QVERIFY2(sidecar.calls.first().at - started >= 1800, qPrintable(QString::number(sidecar.calls.first().at)));
        QCOMPARE(sidecar.calls.first().path, "/ready");
        // The exact list, in order: one label for the map and one for the players, with nothing
        // sent twice.
        QTRY_COMPARE(sidecar.labels(),
                     (QList<QByteArray>{R"({"key":"map","value":"q3dm17"})", R"({"key":"players","value":"0"})"}));
        const qint64 from = sidecar.now();
        QTest::qWait(3200);
        const int pings = sidecar.count("/health", from, sidecar.now());
        QVERIFY2(pings >= 2 && pings <= 5, qPrintable(QString::number(pings)));

        // Away for three seconds: the game runs on, and the calls resume.
        sidecar.setMode(FakeSidecar::Mode::Error);
        QTest::qWait(3000);
        QCOMPARE(serve.state(), QProcess::Running);
        sidecar.setMode(FakeSidecar::Mode::Ok);
        const qint64 back = sidecar.now();
        // Counted from the moment the sidecar works again, so pings from before the outage do not
        // help. Two are asked for, to show a steady rate and not a single late call.
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.count("/health", back) >= 2, 10000);
        QCOMPARE(sidecar.count("/ready"), 1);
        QCOMPARE(sidecar.labels().size(), 2); // unchanged, so not sent again

        // The sidecar lives in this process: wait with its events running.
        TestSupport::signalProcess(serve.processId(), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(serve.state(), QProcess::NotRunning, 20000);
        QCOMPARE(serve.exitCode(), 128 + SIGTERM);
        // The last call of all: no ping or label may follow once the end has been told.
        QCOMPARE(sidecar.calls.last().path, "/shutdown");
        const QByteArray err = serve.readAllStandardError();
        QVERIFY2(err.contains("does not take /health: HTTP status 500; trying again"), err.constData());
        QVERIFY2(err.contains("takes calls again"), err.constData());
        QVERIFY2(err.contains("Agones knows the server has ended"), err.constData());
    }

    void theRealServerUnderAgones()
    {
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
        const QString demo = path("demo");
        const QString port = QString::number(freeUdpPort());
        QProcess prepare;
        prepare.start(FRAGKIT_SOURCE_DIR "/scripts/demo",
                      {"--dir", demo, "--port", port, "--prepare-only", "--cli", FRAGKIT_CLI});
        QVERIFY(prepare.waitForFinished(120000) && prepare.exitCode() == 0);
        FakeSidecar sidecar;
        QProcess serve;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited socket would have serve report to whatever service manager runs the tests.
        // Here the sidecar is the only listener.
        environment.remove("NOTIFY_SOCKET");
        environment.insert("AGONES_SDK_HTTP_PORT", QString::number(sidecar.port()));
        serve.setProcessEnvironment(environment);
        serve.start(FRAGKIT_CLI, {"--home", demo + "/home", "serve", demo + "/home/Data/Data1.frk"});
        QVERIFY(serve.waitForStarted());
        const auto end = qScopeGuard([&serve] {
            TestSupport::signalProcess(serve.processId(), SIGKILL);
            serve.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.first("/ready") >= 0, 30000);
        QCOMPARE(sidecar.calls.first().path, "/ready");
        QTRY_VERIFY(sidecar.labels().contains(R"({"key":"map","value":"oa_dm1"})"));
        // The default: asked every two seconds, a ping after each answer.
        qint64 from = sidecar.now();
        // Pings two seconds apart fall two or three times into 4.5 seconds, depending on where the
        // span begins.
        QTest::qWait(4500);
        int pings = sidecar.count("/health", from, sidecar.now());
        QVERIFY2(pings >= 2 && pings <= 3, qPrintable(QString::number(pings)));
        // The two bots join: the players label follows.
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.labels().contains(R"({"key":"players","value":"2"})"), 30000);

        // The sidecar says nothing for a while: the game runs on (it answers
        // rcon and changes map), and the calls resume with the new map.
        sidecar.setMode(FakeSidecar::Mode::Silent);
        const QByteArray password = QRegularExpression(QStringLiteral("rconPassword\u00a4([a-z0-9]+)\u00a4"))
                                        .match(QString::fromLatin1(readBytes(demo + "/home/Data/Data1.frk")))
                                        .captured(1)
                                        .toLatin1();
        QProcess rcon;
        QProcessEnvironment withPassword = QProcessEnvironment::systemEnvironment();
        withPassword.insert("FRAGKIT_RCON_PASSWORD", password);
        rcon.setProcessEnvironment(withPassword);
        // rcon talks to the game server directly, so its success shows that the game itself is not
        // held up by the silent sidecar.
        rcon.start(FRAGKIT_CLI, {"rcon", "--server", "127.0.0.1:" + port, "map", "oa_dm2"});
        QVERIFY(rcon.waitForFinished(15000));
        QCOMPARE(rcon.exitCode(), 0);
        // Longer than the two seconds between pings, so at least one falls due while the sidecar
        // is silent.
        QTest::qWait(3000);
        QCOMPARE(serve.state(), QProcess::Running);
        sidecar.setMode(FakeSidecar::Mode::Ok);
        const qint64 back = sidecar.now();
        // The map changed during the silence, so the label has to be sent afterwards and must not
        // be lost with the calls that got no answer.
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.labels().contains(R"({"key":"map","value":"oa_dm2"})"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(sidecar.count("/health", back) >= 2, 10000);

        // The server ends of itself: Agones is told, and serve ends too.
        const qint64 server = childOf(serve.processId());
        QVERIFY(server > 0);
        // Sent to the server and not to serve, which must notice by itself that its child has
        // ended.
        TestSupport::signalProcess(server, SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(serve.state(), QProcess::NotRunning, 20000);
        QCOMPARE(sidecar.calls.last().path, "/shutdown");
        QVERIFY(serve.readAllStandardError().contains("Agones knows the server has ended"));
        // Ready is told once in the whole run: neither the silence nor the change of map repeats
        // it.
        QCOMPARE(sidecar.count("/ready"), 1);
    }

    void theRealServerEndsOnSigterm()
    {
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
        const QString demo = path("demo");
        const QString port = QString::number(freeUdpPort());
        QProcess prepare;
        prepare.start(FRAGKIT_SOURCE_DIR "/scripts/demo",
                      {"--dir", demo, "--port", port, "--prepare-only", "--cli", FRAGKIT_CLI});
        QVERIFY(prepare.waitForFinished(120000) && prepare.exitCode() == 0);
        NotifySocket notify(path("notify"));
        QProcess serve;
        startServe(serve, notify, {demo + "/home/Data/Data1.frk"}, demo + "/home");
        const auto end = qScopeGuard([&serve] {
            TestSupport::signalProcess(serve.processId(), SIGKILL);
            serve.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(notify.firstWith("READY=1") >= 0, 30000);
        // Read before the signal, because the list of children disappears together with serve.
        const qint64 server = childOf(serve.processId());
        TestSupport::signalProcess(serve.processId(), SIGTERM);
        QVERIFY(serve.waitForFinished(15000));
        QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
        // The server ended by its own handler, which exits 1 ("Received signal 15, exiting"), and serve says
        // so.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/stat").arg(server)) ||
                readBytes(QStringLiteral("/proc/%1/stat").arg(server)).contains(") Z"));
        QCOMPARE(serve.exitCode(), 1);
        QVERIFY(serve.readAllStandardOutput().contains("Received signal 15"));
    }
};

QTEST_GUILESS_MAIN(TstServe)
#include "tst_Serve.moc"
