// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"
#include "platform/Services.h"
#include "remote/Rcon.h"
#include "remote/RconClient.h"
#include "remote/ScriptedPeer.h"
#include "remote/UdpPeer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <sys/resource.h>

// Checks how rcon datagrams are built and read, then runs the command line against UDP peers on
// the loopback address. runCli() calls the CLI inside the test's own process with a chosen
// password and hands back exit code, output and error text. The peers answer with canned
// datagrams, from the port asked or from another, and keep what they were sent, so a test can
// check both directions. The flood test starts the CLI as a separate process to measure its
// memory, and one test needs a real OpenArena server. ScriptedPeer::Step is registered with
// QMetaType so that lists of steps can be test data.
Q_DECLARE_METATYPE(ScriptedPeer::Step)

namespace {

// The four 0xFF bytes that mark a Quake 3 packet as connectionless; requests and replies in these
// tests both begin with them.
const QByteArray P("\xff\xff\xff\xff", 4);

// What one CLI call left behind. The code has no initial value, so a Run must be filled by
// runCli() before it is read.
struct Run
{
    int code;
    QString out;
    QString err;
};

// The remote console's credential store, holding one password.
class OneSecret : public CredentialStore
{
public:
    // Answers to one key alone. A CLI that looked under another name would get nothing and end as
    // if no password were stored, which is what makes the exit code in cliExitCodes() meaningful.
    std::optional<QString> read(const QString &key) override
    {
        return key == QStringLiteral("Rcon_Pass") ? std::optional<QString>(QStringLiteral("stored"))
                                                  : std::nullopt;
    }
    bool write(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
};

// A null password leaves the variable out of the environment, while an empty but non-null one
// would still set it. The store is borrowed, not owned, and must outlive the call; without one the
// CLI gets a null pointer.
Run runCli(const QStringList &args, const QString &password, const QString &home,
           CredentialStore *store = nullptr)
{
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    CliContext context;
    context.credentials = store;
    // Starts from an empty environment, so a FRAGKIT_RCON_PASSWORD set in the shell that runs the
    // tests cannot change a result.
    context.environment = QProcessEnvironment();
    if (!password.isNull())
        context.environment.insert(QStringLiteral("FRAGKIT_RCON_PASSWORD"), password);
    // --home comes ahead of the subcommand, and points the CLI at the test's temporary folder
    // instead of the user's own settings.
    r.code = runFragkitCli(QStringList{"--home", home} + args, out, err, context);
    out.flush();
    err.flush();
    return r;
}

} // namespace

using namespace TestSupport;

class TstRcon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void datagrams()
    {
        // The fixed commands carry a quote straight after the password and another at the end. For
        // "pw" that is 4 header bytes and 16 characters, 20 bytes in all.
        QCOMPARE(Rcon::statusDatagram("pw"), P + "rcon pw\" status\"");
        QCOMPARE(Rcon::infoDatagram("pw"), P + "rcon pw\" serverinfo\"");
        // The command as it stands, its own quotes kept; empty, nothing after the blank.
        QCOMPARE(Rcon::commandDatagram("pw", "set sv_hostname \"My Server\""),
                 P + "rcon pw set sv_hostname \"My Server\"");
        // The blank after the password stays even though no command follows it.
        QCOMPARE(Rcon::commandDatagram("pw", ""), P + "rcon pw ");
    }

    void cleaning_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        // The 0xFF header and the "print" line are taken off, and the line feed that ends the text
        // comes out as CR LF.
        QTest::newRow("print header") << P + "print\nmap: q3dm17\n"
                                      << "map: q3dm17\r\n";
        // ^1 and ^7 vanish, and ^^0 goes as a whole, leaving just the x. A plain ^0, ^8 or ^9 is
        // not taken for a colour and stays as text.
        QTest::newRow("colour codes") << QByteArray("^1Red^7 ^^0x ^0 ^8 ^9") << "Red x ^0 ^8 ^9";
        // The line feed is replaced by CR LF without a look at what stands before it, so a CR
        // already there is doubled.
        QTest::newRow("CR LF becomes CR CR LF") << QByteArray("a\r\nb") << "a\r\r\nb";
        // Each byte becomes the character of the same number, as in Latin-1: 0x81 gives U+0081.
        // The length 3 is needed because the first byte is a zero, where a plain C string would
        // end.
        QTest::newRow("binary bytes")
            << QByteArray("\x00\x81\xa4", 3) << QStringLiteral("\u0000\u0081\u00A4");
    }
    void cleaning()
    {
        QFETCH(QByteArray, reply);
        QTEST(Rcon::cleanReply(reply), "shown");
    }

    void infoResponses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("hostname");
        // 4 header bytes plus the 13 of "infoResponse" and its newline make the 17.
        const QByteArray head("\xff\xff\xff\xffinfoResponse\n", 17);
        // infoResponses() asks with the challenge 1234, so the recorded datagram must carry that
        // number. Recording the fixture anew with another challenge would make this row fail.
        QTest::newRow("the answer") << readBytes(fixture("remote/info_response.dat")) << true
                                    << "Fragkit demo";
        QTest::newRow("another challenge") << head + "\\challenge\\999\\hostname\\x" << false << "";
        QTest::newRow("no challenge") << head + "\\hostname\\x" << false << "";
        QTest::newRow("another kind of datagram")
            << QByteArray("\xff\xff\xff\xffprint\n\\challenge\\1234", 17) << false << "";
        // A last key with nothing after it does not spoil the datagram: it is taken, and hostname
        // reads as empty.
        QTest::newRow("a key without a value") << head + "\\challenge\\1234\\hostname" << true << "";
        // With a repeated key the later value wins: 9 is replaced by 1234, so the datagram
        // matches. The next row turns the order round, ends with 9 and is refused.
        QTest::newRow("the last challenge counts")
            << head + "\\challenge\\9\\hostname\\x\\challenge\\1234" << true << "x";
        QTest::newRow("ours, then another")
            << head + "\\challenge\\1234\\hostname\\x\\challenge\\9" << false << "";
        // Keys and values alternate, so here "challenge" is the value of hostname and 1234 a key
        // without a value. A plain search for the text "challenge\1234" would wrongly accept it.
        QTest::newRow("the challenge as a value") << head + "\\hostname\\challenge\\1234" << false << "";
        // Blanks before the first backslash and the blank, CR and LF at the end are trimmed;
        // otherwise the hostname would read "x \r\n".
        QTest::newRow("blanks around it") << head + " \\challenge\\1234\\hostname\\x \r\n" << true << "x";
    }
    void infoResponses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, taken);
        const auto info = Rcon::infoResponse(datagram, "1234");
        QCOMPARE(info.has_value(), taken);
        // The rows that are not taken leave their hostname column unchecked, since there is no
        // value to read it from.
        if (info)
            QTEST(Rcon::withoutColours(info->value("hostname")), "hostname");
    }

    void ports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("default") << "27960" << 27960;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << -1;
        // One more than 65535, the largest number a 16-bit port can hold; a conversion that
        // wrapped round would give 0.
        QTest::newRow("too high") << "65536" << -1;
        // The whole text has to be a number; the digits before the x are not enough.
        QTest::newRow("not a number") << "27960x" << -1;
    }
    void ports()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        const auto parsed = Rcon::port(text);
        // -1 stands for "no port" in the data column. It lies outside the range of ports, so it
        // cannot be mistaken for a parsed one.
        QCOMPARE(parsed ? int(*parsed) : -1, port);
    }

    void cliPrintsEveryDatagramInOrder()
    {
        // The split falls inside a player's name, right after "^2Fr". The output can only read
        // "Fragkit" if the second header is removed and nothing is put between the two texts.
        UdpPeer peer(
            {P + "print\nmap: oa_dm1\nnum score ping name\n  0     0    0 ^2Fr", P + "print\nagkit\n"});
        const Run r = runCli(
            {"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--wait", "300", "status"},
            "secret", m_home.path());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("map: oa_dm1\nnum score ping name\n  0     0    0 Fragkit\n"));
        // A command given as words goes out without the extra quotes that --status and --info put
        // round theirs.
        QCOMPARE(peer.received(), P + "rcon secret status");
    }

    // Goes through the exit codes: 0 for an answer, 1 for silence, 2 for a call that cannot be
    // carried out and 3 for a refused password.
    void cliExitCodes()
    {
        {
            UdpPeer peer({P + "print\nBad rconpassword.\n"});
            const Run r = runCli({"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                  "--wait", "300", "--info"},
                                 "wrong", m_home.path());
            QCOMPARE(r.code, 3);
            QCOMPARE(peer.received(), P + "rcon wrong\" serverinfo\"");
        }
        {
            // A peer with no replies still holds a port, so the silence comes from a port that is
            // in use and not from a closed one.
            UdpPeer silent({});
            const Run r = runCli({"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(silent.port()),
                                  "--wait", "200", "--status"},
                                 "secret", m_home.path());
            QCOMPARE(r.code, 1);
            QVERIFY(r.err.contains(
                QStringLiteral("no reply from 127.0.0.1:%1: the server may be down, the password "
                               "wrong, or its rcon rate limit hit")
                    .arg(silent.port())));
        }
        // QString() is null, so the variable is left out, and no store is passed either: there is
        // no password anywhere.
        QCOMPARE(runCli({"rcon", "--status"}, QString(), m_home.path()).code, 2); // no password
        {
            // Without the variable, the remote console's stored password.
            UdpPeer peer({P + "print\nok\n"});
            OneSecret store;
            const Run r = runCli({"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                  "--wait", "300", "--status"},
                                 QString(), m_home.path(), &store);
            QCOMPARE(r.code, 0);
            // The password on the wire proves where it came from: "stored" exists nowhere but in
            // OneSecret.
            QCOMPARE(peer.received(), P + "rcon stored\" status\"");
        }
        QCOMPARE(runCli({"rcon", "--server", "127.0.0.1:99999", "--status"}, "x", m_home.path()).code, 2);
        // A password is given here, so the 2 comes from the missing command and not from a missing
        // password.
        QCOMPARE(runCli({"rcon"}, "x", m_home.path()).code, 2);
    }

    // Only a datagram from the server asked, with the header and "print", is a
    // reply; what is kept is shown without its control characters.
    void onlyTheServerAskedIsHeard_data()
    {
        using Step = ScriptedPeer::Step;
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        // The second field of a step set to true sends it from a port other than the one asked.
        // The content is a valid reply, so its sender is the sole reason to drop it.
        QTest::newRow("a reply from another port") << QList<Step>{{P + "print\nspoofed\n", true}} << 1 << "";
        // The forged refusal comes first. Taken for real it would end the run with 3; the code 0
        // and the text of the second step show that listening went on.
        QTest::newRow("a spoofed bad password from another port")
            << QList<Step>{{P + "print\nBad rconpassword.\n", true}, {P + "print\nfine\n"}} << 0 << "fine\n";
        QTest::newRow("no header") << QList<Step>{{"print\nno header\n"}} << 1 << "";
        QTest::newRow("another kind of datagram") << QList<Step>{{P + "disconnect"}} << 1 << "";
        // UDP allows a datagram without any bytes. It must not count as a reply, nor upset the
        // check of the header.
        QTest::newRow("empty") << QList<Step>{{QByteArray()}} << 1 << "";
        // ESC and BEL come out as the visible texts \x1b and \x07, so a terminal does not act on
        // them. The tab and the line feed are layout and pass unchanged.
        QTest::newRow("escape sequences") << QList<Step>{{P + "print\n\x1b]0;owned\x07\x1b[2Jname\tscore\n"}}
                                          << 0 << "\\x1b]0;owned\\x07\\x1b[2Jname\tscore\n";
        // A bare CR would let the second text overwrite the first on a terminal. It is written as
        // a backslash and an r, also where it stands before a line feed.
        QTest::newRow("a carriage return that would print over a line")
            << QList<Step>{{P + "print\nmap: oa_dm1\rmap: SPOOFED\nnext\r\n"}} << 0
            << "map: oa_dm1\\rmap: SPOOFED\nnext\\r\n";
    }
    void onlyTheServerAskedIsHeard()
    {
        QFETCH(QList<ScriptedPeer::Step>, script);
        ScriptedPeer peer(script);
        const Run r = runCli(
            {"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--wait", "300", "status"},
            "secret", m_home.path());
        QTEST(r.code, "code");
        QTEST(r.out, "out");
        // Holds for all the rows, whatever their expected text: no raw ESC byte may reach the
        // output.
        QVERIFY(!r.out.contains(QChar(0x1b)));
    }

    // The window and the command line send to the first IPv4 address of a host.
    void theFirstIPv4AddressIsTaken()
    {
        const QHostAddress v6(QStringLiteral("::1"));
        const QHostAddress v4(QStringLiteral("127.0.0.1"));
        // The IPv6 address is put first on purpose: it must be passed over, not make the search
        // fail. With IPv6 alone, as in the next check, the result is empty.
        QCOMPARE(Rcon::firstIPv4({v6, v4}), std::optional<QHostAddress>(v4));
        QCOMPARE(Rcon::firstIPv4({v6}), std::optional<QHostAddress>());
        QCOMPARE(Rcon::resolve("127.0.0.1"), std::optional<QHostAddress>(v4));
        QString reason;
        QVERIFY(!Rcon::resolve("::1", &reason));
        QVERIFY(!reason.isEmpty());
    }

    void anotherAddressIsNotHeard()
    {
        const QHostAddress server(QStringLiteral("127.0.0.1"));
        const QByteArray reply = P + "print\nok\n";
        QVERIFY(RconClient::accepts(reply, server, 27960, server, 27960));
        // An IPv4 sender can be reported in its IPv6-mapped form by a socket that serves both
        // families. It is the same host and has to compare equal.
        QVERIFY(RconClient::accepts(reply, QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 27960, server,
                                    27960));
        // This check and the next change one thing each, first the address and then the port;
        // either difference is enough to refuse a valid reply.
        QVERIFY(!RconClient::accepts(reply, QHostAddress(QStringLiteral("10.0.0.7")), 27960, server, 27960));
        QVERIFY(!RconClient::accepts(reply, server, 27961, server, 27960));
    }

    // A peer that never stops: the command ends at its time limit, printing as it goes.
    void aDripThatNeverStopsEndsAtTheTimeLimit()
    {
        // 400 repeats 100 ms apart last 40 s, far beyond the 2 s allowed, so the run can end in
        // time only through its own limit.
        ScriptedPeer peer({{P + "print\ndrip\n", false, 400, 100}});
        QElapsedTimer clock;
        clock.start();
        const Run r = runCli(
            {"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--timeout", "2", "status"},
            "secret", m_home.path());
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(r.code, 0);
        // About 20 drips fit into 2 s; asking for 10 leaves room for a slow machine.
        QVERIFY(r.out.count("drip\n") >= 10);
    }

    // A flood: what is kept stays bounded, in the program's own memory too.
    void aFloodKeepsMemoryBounded()
    {
        // A datagram comes about every 10 ms, so some 2000 fit into the 20 s limit. Kept whole
        // that would be about 120 MB, or 240 MB as UTF-16 text, which is above the bound checked
        // at the end.
        ScriptedPeer peer({{P + "print\n" + QByteArray(60000, 'x') + "\n", false, 3000, 10}});
        // A process of its own, because runCli() would mix the CLI's memory with that of the test
        // and its peer.
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FRAGKIT_RCON_PASSWORD", "secret");
        cli.setProcessEnvironment(environment);
        // The output is thrown away, as QProcess would otherwise gather it in the test's memory.
        // The error stream stays readable for the notice checked below.
        cli.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        cli.start(FRAGKIT_CLI,
                  {"--home", m_home.path(), "rcon", "--server",
                   QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--timeout", "20", "status"});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY2(cli.readAllStandardError().contains("cut after 4 MB"), "the replies were not cut");
        // Less than the 20 s given as --timeout: the run must end because of the cut, not because
        // time ran out.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        // Linux gives ru_maxrss in KiB, so the bound is 200 MiB. The figure is that of the largest
        // child waited for so far, which is why the process must have finished before it is read.
        QVERIFY2(usage.ru_maxrss < 200 * 1024, qPrintable(QString::number(usage.ru_maxrss) + " KiB"));
    }

    // Against a real ioquake3 server with OpenArena's data, when it is installed.
    void aRealServerAnswers()
    {
        const QString server = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
        const QString base = QStringLiteral("/usr/lib/openarena-server");
        if (!QFileInfo(server).isExecutable() ||
            !QFileInfo::exists(base + QStringLiteral("/baseoa/pak0.pk3")))
            QSKIP("OpenArena's dedicated server is not installed (Debian package openarena-server)");
        // Port 0 lets the system choose a free port. The probe is closed before the game starts,
        // since the server has to bind the same number.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();
        QTemporaryDir homepath;
        QProcess game;
        game.start(server, {"+set", "com_basegame", "baseoa",
                            "+set", "fs_basepath",  base,
                            "+set", "fs_homepath",  homepath.path(),
                            "+set", "com_protocol", "71",
                            "+set", "dedicated",    "1",
                            "+set", "net_ip",       "127.0.0.1",
                            "+set", "net_port",     QString::number(port),
                            "+set", "rconpassword", "secret",
                            "+map", "oa_dm1"});
        QVERIFY(game.waitForStarted());
        const QString target = QStringLiteral("127.0.0.1:%1").arg(port);
        Run r;
        QElapsedTimer waited;
        waited.start();
        // While the server still loads its map it does not answer, which gives code 1. Any other
        // code ends the loop, a refused password as well, and so do 20 s.
        do {
            r = runCli({"rcon", "--server", target, "--wait", "500", "status"}, "secret", m_home.path());
        } while (r.code == 1 && waited.elapsed() < 20000);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("map: oa_dm1"), qPrintable(r.out));
        // A command with arguments and its own quotes takes effect.
        runCli({"rcon", "--server", target, "set", "sv_hostname", "\"Fragkit Test\""}, "secret",
               m_home.path());
        // The name of a variable alone makes the server print its value, so this reads back what
        // the command before has set.
        r = runCli({"rcon", "--server", target, "--wait", "500", "sv_hostname"}, "secret", m_home.path());
        QVERIFY2(r.out.contains("Fragkit Test"), qPrintable(r.out));
        QCOMPARE(runCli({"rcon", "--server", target, "--wait", "500", "status"}, "wrong", m_home.path()).code,
                 3);
        // Bots join; the players are listed as a game browser sees them, and as rcon's table.
        runCli({"rcon", "--server", target, "addbot", "sarge", "1", "free", "0", "\"^1Big ^2Boss\""},
               "secret", m_home.path());
        runCli({"rcon", "--server", target, "addbot", "grunt", "1"}, "secret", m_home.path());
        QJsonArray players;
        // The bots need time to join, so the query is repeated. The assignment inside the
        // condition keeps the last answer, from which the names are read afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(
            (players = QJsonDocument::fromJson(
                           runCli({"query", target, "--json"}, QString(), m_home.path()).out.toUtf8())
                           .object()
                           .value("players")
                           .toArray())
                    .size() == 2,
            10000);
        QStringList names;
        for (const QJsonValue &p : players)
            names.append(p.toObject().value("name").toString());
        // The order in which the server lists its players is not fixed, so the names are sorted
        // before the comparison.
        names.sort();
        QCOMPARE(names, (QStringList{"Big Boss", "Grunt"}));
        r = runCli({"rcon", "--server", target, "--wait", "500", "--status", "--json"}, "secret",
                   m_home.path());
        QCOMPARE(r.code, 0);
        const QJsonObject table = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(table.value("map").toString(), QStringLiteral("oa_dm1"));
        QCOMPARE(table.value("players").toArray().size(), 2);
        // The server's own table gives "bot" where a human player would have an address and port.
        QCOMPARE(table.value("players").toArray()[0].toObject().value("address").toString(),
                 QStringLiteral("bot"));
        game.kill();
        game.waitForFinished();
    }

    // A table from the recorded replies of a real server, in two datagrams.
    void theStatusTableAsJson()
    {
        using Step = ScriptedPeer::Step;
        ScriptedPeer peer({Step{readBytes(fixture("remote/status_ioq3_1.dat"))},
                           Step{readBytes(fixture("remote/status_ioq3_2.dat"))}});
        const Run r = runCli({"rcon", "--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--wait",
                              "300", "--status", "--json"},
                             "secret", m_home.path());
        QCOMPARE(r.code, 0);
        const QJsonArray players =
            QJsonDocument::fromJson(r.out.toUtf8()).object().value("players").toArray();
        QCOMPARE(players.size(), 12);
        QCOMPARE(players[0].toObject().value("name_raw").toString(), QStringLiteral("^1Big ^2Boss Man"));
        QCOMPARE(players[0].toObject().value("name").toString(), QStringLiteral("Big Boss Man"));
        // The eleventh row of 12, so the columns must still be read rightly near the end of the
        // joined table.
        QCOMPARE(players[10].toObject().value("rate").toInt(), 16384);
        QCOMPARE(peer.received(), P + "rcon secret\" status\"");
    }

    // query takes only the answer of the server asked, to the question asked.
    void queryHearsOnlyItsServer_data()
    {
        using Step = ScriptedPeer::Step;
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<int>("code");
        const QByteArray answer = readBytes(fixture("remote/getstatus_ioq3.dat")); // challenge 77
        // The recorded answer is sent as it is, with challenge 77, and so does not match the
        // number this query has just asked with.
        QTest::newRow("the wrong challenge") << QList<Step>{{answer}} << 1;
        QTest::newRow("from another port") << QList<Step>{{"CHALLENGE", true}} << 1;
        QTest::newRow("the right answer") << QList<Step>{{"CHALLENGE"}} << 0;
        QTest::newRow("a name that would print over its line") << QList<Step>{{"CHALLENGE-SPOOF"}} << 0;
    }
    void queryHearsOnlyItsServer()
    {
        QFETCH(QList<ScriptedPeer::Step>, script);
        // The peer echoes the challenge it was asked, where the script says so.
        const QByteArray answer = readBytes(fixture("remote/getstatus_ioq3.dat"));
        // Called for each step with the datagram the CLI sent. A step whose text begins with
        // CHALLENGE is replaced by the recorded answer; other steps go out as they stand.
        ScriptedPeer peer(script, [answer](const QByteArray &asked, const QByteArray &step) {
            if (!step.startsWith("CHALLENGE"))
                return step;
            QByteArray echoed = answer;
            if (step.endsWith("SPOOF"))
                echoed.replace("hostname\\^1Rec ^7Server", "hostname\\evil\rname: SPOOFED");
            // The 4 header bytes and "getstatus " with its blank make 14, so mid(14) is the
            // challenge asked. The backslash after 77 keeps a longer number that starts with 77
            // from matching.
            return echoed.replace("\\challenge\\77\\", "\\challenge\\" + asked.mid(14) + "\\");
        });
        const Run r = runCli({"query", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--timeout", "1"},
                             QString(), m_home.path());
        QTEST(r.code, "code");
        // currentDataTag() gives a char pointer; the QByteArray makes this a comparison of text
        // and not of addresses.
        const QString name = QTest::currentDataTag() == QByteArray("a name that would print over its line")
                                 ? "evil\\rname: SPOOFED"
                                 : "Rec Server";
        if (r.code == 0)
            QVERIFY2(r.out.startsWith("name: " + name + "\nmap: oa_dm1\ngametype: FFA\nplayers: 12/12\n"),
                     qPrintable(r.out));
        else
            QCOMPARE(r.out, QString());
    }
};

// The CLI needs an event loop but no windows, so a QCoreApplication is enough and no display is
// required.
QTEST_GUILESS_MAIN(TstRcon)
#include "tst_Rcon.moc"
