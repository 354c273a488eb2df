// SPDX-License-Identifier: GPL-3.0-or-later
// The watch of a started server: where it asks, whose answer counts, and that
// the end of the process is still noticed after the time is up.
#include "document/ConfigDocument.h"
#include "launch/ServerHeartbeat.h"
#include "launch/ServerLog.h"
#include "launch/ServerWatch.h"
#include "remote/ServerAddress.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <future>
#include <thread>

using namespace TestSupport;
using State = ServerWatch::Outcome::State;

namespace {

// A server on the loopback that answers every "getinfo", in a thread of its own, until it goes.
class InfoServer
{
public:
    // fromElsewhere: the answer comes from another port of this machine, as a spoofer's would.
    explicit InfoServer(quint16 port = 0, bool fromElsewhere = false)
    {
        // Carries the port from the thread back to the constructor, since with port 0 the system
        // picks the number only at the bind.
        std::promise<quint16> bound;
        auto ready = bound.get_future();
        // The sockets are made inside the thread because a Qt socket belongs to the thread that
        // creates it. A promise cannot be copied, so it is moved in, and the lambda is mutable so
        // that the promise can be set.
        m_thread = std::thread([this, port, fromElsewhere, p = std::move(bound)]() mutable {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, port);
            QUdpSocket elsewhere;
            elsewhere.bind(QHostAddress::LocalHost, 0);
            QUdpSocket &answering = fromElsewhere ? elsewhere : socket;
            // This is the port that gets asked, even when the answers leave from the other socket.
            p.set_value(socket.localPort());
            while (!m_stop) {
                // The short wait lets the loop look at m_stop about every 50 ms, so the destructor
                // is not held up by a silent socket.
                if (!socket.waitForReadyRead(50))
                    continue;
                while (socket.hasPendingDatagrams()) {
                    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
                    QHostAddress from;
                    quint16 fromPort = 0;
                    socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
                    // The length is given because the text is a raw packet: four 0xff bytes and
                    // the eight of "getinfo " make 12. The reply's header below is 4 + 12 + 1 = 17
                    // in the same way.
                    const QByteArray question("\xff\xff\xff\xffgetinfo ", 12);
                    // What follows the question is the asker's challenge, and it goes back
                    // unchanged so that the asker can match the reply to its question.
                    if (datagram.startsWith(question))
                        answering.writeDatagram(QByteArray("\xff\xff\xff\xffinfoResponse\n", 17) + "\\challenge\\" +
                                                 datagram.mid(question.size()) +
                                                 "\\hostname\\^1Other\\mapname\\oa_dm4\\clients\\1\\sv_maxclients\\8",
                                             from, fromPort);
                }
            }
        });
        // Blocks until the socket is bound. A question sent right after construction then waits in
        // the socket's queue, even if the loop has not begun.
        m_port = ready.get();
    }
    ~InfoServer()
    {
        // The flag must be set before the join, or the join would never return. Without the join,
        // destroying a running std::thread ends the whole program.
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    // Started in the constructor's body, when the members below already have their initial values;
    // the loop reads m_stop from its first round.
    std::thread m_thread;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_stop = false;
    quint16 m_port = 0;
};

// An empty optional means that the process has not ended. The process id is ignored, so the tests
// can pass 4242 without such a process existing.
ServerWatch::EndProbe running()
{
    return [](qint64) { return std::optional<ProcessEnd>(); };
}

// The optional is filled even for an empty set: that says the process holds no ports, which
// differs from having no answer.
ServerWatch::PortsProbe holding(QSet<quint16> ports)
{
    return [ports](qint64) { return std::optional<QSet<quint16>>(ports); };
}

ServerAddress addressOf(const QList<CvarRow> &rows)
{
    ConfigDocument document;
    // Rows go in from position 1 in the order given, which the case of the last row winning relies
    // on.
    int position = 1;
    for (const CvarRow &row : rows)
        document.section(SectionId::Network)->insertAt(position++, row);
    return serverAddressOf(document);
}

} // namespace

// The watch and the heartbeat take their probes as functions, so most of these tests pair a real
// loopback server with invented port sets. Only the last one starts a process.
class TstServerWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The log's start line never holds a password, however its name is written.
    void passwordsAreHiddenInTheLog_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("the rcon password")
            << QStringList{"+set", "rconpassword", "s3cret", "+map", "q3dm1"}
            << QStringList{"+set", "rconpassword", "(hidden)", "+map", "q3dm1"};
        QTest::newRow("in other letter case")
            << QStringList{"+set", "rconPassword", "s3cret"} << QStringList{"+set", "rconPassword", "(hidden)"};
        // Two passwords in one command line, one of them set by a command in capitals: each value
        // is hidden, and not just the first.
        QTest::newRow("seta and another password")
            << QStringList{"+SETA", "sv_privatePassword", "x", "+set", "g_password", "y"}
            << QStringList{"+SETA", "sv_privatePassword", "(hidden)", "+set", "g_password", "(hidden)"};
        QTest::newRow("not a password") << QStringList{"+set", "net_port", "27960"}
                                        << QStringList{"+set", "net_port", "27960"};
    }
    void passwordsAreHiddenInTheLog()
    {
        QFETCH(QStringList, arguments);
        QTEST(ServerLog::withoutSecrets(arguments), "logged");
    }

    void whereTheServerIsAsked_data()
    {
        QTest::addColumn<QList<CvarRow>>("rows");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("nothing set") << QList<CvarRow>{} << "127.0.0.1" << 27960;
        QTest::newRow("every address is asked at the loopback")
            << QList<CvarRow>{{"set", "net_ip", "0.0.0.0", "", "", ""}} << "127.0.0.1" << 27960;
        QTest::newRow("a plain address") << QList<CvarRow>{{"set", "net_ip", "192.0.2.7", "", "", ""}}
                                         << "192.0.2.7" << 27960;
        // The "//" row comes last and would win with 27960 if it were read.
        QTest::newRow("a switched-off row is not read")
            << QList<CvarRow>{{"+set", "net_port", "28000", "", "", ""}, {"//", "net_port", "27960", "", "", ""}}
            << "127.0.0.1" << 28000;
        // NET_PORT replaces net_port, so names are compared without regard to letter case.
        QTest::newRow("the last row wins") << QList<CvarRow>{{"set", "net_port", "28000", "", "", ""},
                                                             {"set", "NET_PORT", "28001", "", "", ""}}
                                           << "127.0.0.1" << 28001;
    }
    void whereTheServerIsAsked()
    {
        QFETCH(QList<CvarRow>, rows);
        const ServerAddress where = addressOf(rows);
        QTEST(where.address.toString(), "address");
        QTEST(int(where.port), "port");
    }

    void onlyTheStartedServerCounts()
    {
        InfoServer other;
        const ServerAddress where{QHostAddress(QHostAddress::LocalHost), other.port()};
        // The process started here holds no port: the answer there is another server's.
        ServerWatch stranger(running(), holding({}));
        // The server does answer, but its port is missing from the held set. The result is
        // therefore NoAnswer, with otherServer telling this apart from silence.
        ServerWatch::Outcome outcome = stranger.run(4242, where, 1500);
        QCOMPARE(int(outcome.state), int(State::NoAnswer));
        QVERIFY(outcome.otherServer);
        QVERIFY(ServerWatch::outcomeText(outcome, where, 1500).endsWith("another server answers there"));
        // Holding the port, it is the started server.
        ServerWatch own(running(), holding({other.port()}));
        // Same server and same address as before; only the set of held ports differs.
        outcome = own.run(4242, where, 1500);
        QCOMPARE(int(outcome.state), int(State::Up));
        // The server sends "^1Other", so the colour code has been taken out.
        QCOMPARE(outcome.info.hostname, QStringLiteral("Other"));
        QCOMPARE(int(outcome.port), int(other.port()));
    }

    // Before a start: only the asked port's own answer says a server is there.
    void anAnswerFromAnotherPortIsNoServerThere()
    {
        // The reply is well formed and carries the right challenge; its sender's port is all that
        // is wrong with it.
        InfoServer spoofer(0, true);
        const ServerAddress where{QHostAddress(QHostAddress::LocalHost), spoofer.port()};
        QVERIFY(!askServer(where, 1000));
        // The counterpart shows that the refusal above is not just a question that never gets
        // answered.
        InfoServer real;
        QVERIFY(askServer({QHostAddress(QHostAddress::LocalHost), real.port()}, 1000));
    }

    // serve's sign of life: only an answer from a port the started server holds.
    void theHeartbeatHearsOnlyTheStartedServer()
    {
        InfoServer other;
        const ServerAddress where{QHostAddress(QHostAddress::LocalHost), other.port()};
        ServerHeartbeat stranger(4242, where, holding({}));
        QSignalSpy strangerAnswers(&stranger, &ServerHeartbeat::answered);
        ServerHeartbeat own(4242, where, holding({other.port()}));
        QSignalSpy ownAnswers(&own, &ServerHeartbeat::answered);
        stranger.start(200);
        own.start(200);
        // The own heartbeat's answer proves that the server is replying. The further 600 ms give a
        // wrongly accepted answer time to reach the stranger, without which its count of 0 would
        // prove little.
        QVERIFY(ownAnswers.wait(3000));
        QTest::qWait(600);
        QCOMPARE(strangerAnswers.count(), 0);
        QCOMPARE(ownAnswers.first().at(0).value<ServerInfo>().map, QStringLiteral("oa_dm4"));
    }

    void aServerOnAnotherPortIsFoundThere()
    {
        InfoServer moved;
        // The setup asked for a port the started server found busy.
        const ServerAddress where{QHostAddress(QHostAddress::LocalHost), freeUdpPort()};
        // Nothing in the address leads to the new port; the watch can learn it only from the ports
        // probe.
        ServerWatch watch(running(), holding({moved.port()}));
        const ServerWatch::Outcome outcome = watch.run(4242, where, 1500);
        QCOMPARE(int(outcome.state), int(State::Moved));
        QCOMPARE(int(outcome.port), int(moved.port()));
        QCOMPARE(ServerWatch::outcomeText(outcome, where, 1500),
                 QStringLiteral("The server took port %1 because %2 was busy: Other, map oa_dm4, 1/8 players")
                     .arg(moved.port())
                     .arg(where.port));
    }

    // After the time is up the process is still watched: its end is told.
    void theEndIsToldAfterTheTimeIsUp()
    {
        QString reason;
        // Three seconds outlast the watch's one second, and the end still falls well within the
        // 6000 ms waited for below.
        const auto pid = ChildProcess::start("/bin/sh", {"-c", "sleep 3"}, QString(), QString(), &reason);
        QVERIFY2(pid, qPrintable(reason));
        ServerWatch watch(&ChildProcess::ended);
        // Connected before the run, so that an early end would be recorded as well.
        QSignalSpy stopped(&watch, &ServerWatch::stopped);
        const ServerAddress where{QHostAddress(QHostAddress::LocalHost), freeUdpPort()};
        const ServerWatch::Outcome outcome = watch.run(*pid, where, 1000);
        // The limit is passed in milliseconds and told in seconds: 1000 becomes 1.
        QCOMPARE(ServerWatch::outcomeText(outcome, where, 1000),
                 QStringLiteral("The server did not answer on 127.0.0.1:%1 within 1 seconds").arg(where.port));
        // Waiting here runs the event loop, in which the watch goes on after run has returned; the
        // watch object has to live until then.
        QVERIFY(stopped.wait(6000));
        QCOMPARE(ServerWatch::stoppedText(stopped.first().first().value<ProcessEnd>()),
                 QStringLiteral("The server stopped (exit code 0)"));
    }
};

QTEST_GUILESS_MAIN(TstServerWatch)
#include "tst_ServerWatch.moc"
