// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <signal.h>

using namespace TestSupport;

namespace {
const QString kEngine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
const QString kGameModule = QStringLiteral("/usr/lib/openarena-server/baseoa/qagamex86_64.so");

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, args);
    Run r;
    if (!process.waitForFinished(120000))
        return r;
    r.code = process.exitCode();
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}
// The demo's game folder, program folder and setup, as scripts/demo makes them.
Run prepareDemo(const QString &demo, const QString &port)
{
    return runProgram(FRAGKIT_SOURCE_DIR "/scripts/demo",
                      {"--dir", demo, "--port", port, "--prepare-only", "--cli", FRAGKIT_CLI});
}
} // namespace

// The demo of the README on Debian's OpenArena server: the script makes the game
// folder and the setup, and the server that Fragkit starts comes up and answers.
class TstOpenArenaDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
    }

    // The README's example of a setup made without a display, run as it stands
    // on a fresh program folder (its folders and port those of this test), then
    // started: the server plays what the command line set.
    void theReadmeExampleMakesASetupThatRuns()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString home = tmp.path() + "/fresh";
        const QString port = QString::number(freeUdpPort());
        const Run prepared = prepareDemo(demo, port);
        QVERIFY2(prepared.code == 0, qPrintable(prepared.err));

        const QString readme = QString::fromUtf8(readBytes(FRAGKIT_SOURCE_DIR "/README.md"));
        const qsizetype marker = readme.indexOf("<!-- the headless example");
        QVERIFY(marker > 0);
        const qsizetype start = readme.indexOf("```sh\n", marker) + 6;
        QString example = readme.mid(start, readme.indexOf("\n```", start) - start);
        QVERIFY(example.contains("fragkit-cli service install \"Frag zone\""));
        example.replace("/srv/fragkit", home).replace("/srv/quake3", demo + "/game").replace("27960", port);
        // A test installs no unit: it prints the one it would install.
        const QString script = "set -e\n"
                               "fragkit-cli() { if [ \"$1\" = service ]; then \"$CLI\" \"$@\" --print; "
                               "else \"$CLI\" \"$@\"; fi; }\n" +
                               example + "\n";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CLI", FRAGKIT_CLI);
        const Run ran = runProgram("/bin/bash", {"-c", script}, environment);
        QVERIFY2(ran.code == 0, qPrintable(ran.out + ran.err));
        QVERIFY2(ran.out.contains("ExecStart=") && ran.out.contains("serve"), qPrintable(ran.out));

        // Kept on this machine, as every test server is.
        const QString cli = FRAGKIT_CLI;
        QCOMPARE(runProgram(cli, {"--home", home, "set", "Frag zone", "net_ip", "127.0.0.1", "--section",
                                  "CommandLine"})
                     .code,
                 0);
        const Run launched = runProgram(cli, {"--home", home, "launch", "Frag zone"});
        const QRegularExpressionMatch up =
            QRegularExpression("^server up: map oa_dm1 on port " + port + " \\(pid (\\d+)\\)\n$")
                .match(launched.out);
        QVERIFY2(launched.code == 0 && up.hasMatch(), qPrintable(launched.out + launched.err));
        const auto stop = qScopeGuard([pid = up.captured(1).toLongLong()] {
            TestSupport::signalProcess(pid, SIGTERM);
        });
        // The bots join a moment after the map has started.
        Run asked;
        QTRY_VERIFY_WITH_TIMEOUT((asked = runProgram(cli, {"query", "127.0.0.1:" + port, "--json"}),
                                  asked.out.contains("\"name_raw\":\"^1Sarge\"") &&
                                      asked.out.contains("\"name\":\"Angelyss\"")),
                                 20000);
        QVERIFY2(asked.out.contains("\"sv_hostname\":\"^1Frag ^7Zone\""), qPrintable(asked.out));
        QVERIFY2(asked.out.contains("\"mapname\":\"oa_dm1\""), qPrintable(asked.out));
    }

    // The server's own log of a game with bots: stats counts what the Kill:
    // lines say, per killer and victim, and names the server's map and gametype.
    void statsAgreeWithTheServersLog()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString home = demo + "/home";
        const QString port = QString::number(freeUdpPort());
        const Run prepared = prepareDemo(demo, port);
        QVERIFY2(prepared.code == 0, qPrintable(prepared.err));
        const QString cli = FRAGKIT_CLI;
        const QString setup = home + "/Data/Data1.frk";
        // Each line at once, and the game quicker than life (a cheat, so devmap).
        for (const QStringList &row : {QStringList{"g_logsync", "1"}, QStringList{"sv_cheats", "1"},
                                       QStringList{"timescale", "8", "--section", "Game"}})
            QCOMPARE(runProgram(cli, QStringList{"--home", home, "set", setup} + row).code, 0);
        // Two more bots at the top skill: four meet and fight, and the first kills
        // come within seconds (the demo's two often went minutes without one).
        for (const QString model : {"Major", "Grism"}) {
            const QStringList bot{"--home", home, "bot", "add", setup, model, "--skill", "5", "--delay", "5"};
            QCOMPARE(runProgram(cli, bot).code, 0);
        }
        const Run launched = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch up = QRegularExpression("\\(pid (\\d+)\\)").match(launched.out);
        QVERIFY2(launched.code == 0 && up.hasMatch(), qPrintable(launched.out + launched.err));
        const auto stop = qScopeGuard([pid = up.captured(1).toLongLong()] { TestSupport::signalProcess(pid, SIGTERM); });
        const QString log = demo + "/server-home/baseoa/games.log";
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(log).count("Kill:") >= 3, 120000);

        const QByteArray raw = readBytes(log);
        const Run stats = runProgram(cli, {"stats", log, "--json"});
        QCOMPARE(stats.code, 0);
        // The counts of the raw lines: slots named by their last ClientUserinfoChanged.
        QHash<QString, QString> names;
        QMap<QString, int> frags, deaths;
        const QRegularExpression info(R"(ClientUserinfoChanged: (\d+) n\\([^\\]*)\\)");
        const QRegularExpression kill(R"(Kill: (\d+) (\d+) \d+:)");
        for (const QByteArray &line : raw.split('\n')) {
            const QString text = QString::fromLatin1(line);
            if (const auto m = info.match(text); m.hasMatch())
                names[m.captured(1)] = m.captured(2);
            if (const auto m = kill.match(text); m.hasMatch()) {
                ++deaths[names.value(m.captured(2))];
                if (m.captured(1) != m.captured(2) && m.captured(1) != "1022")
                    ++frags[names.value(m.captured(1))];
            }
        }
        const QJsonObject object = QJsonDocument::fromJson(stats.out.toUtf8()).object();
        QMap<QString, int> countedFrags, countedDeaths;
        for (const QJsonValue &player : object.value("players").toArray()) {
            countedFrags[player["name"].toString()] = player["frags"].toInt();
            countedDeaths[player["name"].toString()] = player["deaths"].toInt();
        }
        for (auto it = frags.cbegin(); it != frags.cend(); ++it)
            QCOMPARE(countedFrags.value(it.key()), it.value());
        for (auto it = deaths.cbegin(); it != deaths.cend(); ++it)
            QCOMPARE(countedDeaths.value(it.key()), it.value());
        const QJsonObject game = object.value("games").toArray().last().toObject();
        QCOMPARE(game["map"].toString(), QStringLiteral("oa_dm1"));
        QCOMPARE(game["gametype"].toString(), QStringLiteral("Free For All"));
    }

    void theDemoServerComesUpAndAnswersRcon()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString home = demo + "/home";
        const QString port = QString::number(freeUdpPort());
        const QString cli = FRAGKIT_CLI;
        const Run prepared = prepareDemo(demo, port);
        QVERIFY2(prepared.code == 0, qPrintable(prepared.err));
        const QString setup = home + "/Data/Data1.frk";

        // The setup passes the check against the scanned OpenArena data (and the
        // cvar catalogue the first command seeded).
        QVERIFY(QFileInfo::exists(home + "/Cvars.dat"));
        const Run checked = runProgram(cli, {"--home", home, "check", setup});
        QVERIFY2(checked.code == 0, qPrintable(checked.out + checked.err));

        const Run launched = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch up =
            QRegularExpression("^server up: map oa_dm1 on port " + port + " \\(pid (\\d+)\\)\n$")
                .match(launched.out);
        QVERIFY2(launched.code == 0 && up.hasMatch(), qPrintable(launched.out + launched.err));
        const pid_t pid = pid_t(up.captured(1).toLongLong());
        auto stop = qScopeGuard([pid] { TestSupport::signalProcess(pid, SIGTERM); });

        // The remote console's protocol reaches it with the setup's password.
        ConfigDocument document;
        QString message;
        QVERIFY(LoadConfigDocument(document, setup, message));
        QString password;
        for (const ConfigItem &item : document.section(SectionId::Server)->rows())
            if (std::get<CvarRow>(item).cvar() == "rconPassword")
                password = std::get<CvarRow>(item).value();
        QCOMPARE(password.size(), 12);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FRAGKIT_RCON_PASSWORD", password);
        const Run status = runProgram(
            cli, {"--home", home, "rcon", "--server", "127.0.0.1:" + port, "--status"}, environment);
        QVERIFY2(status.code == 0, qPrintable(status.err));
        QVERIFY2(status.out.contains("map: oa_dm1"), qPrintable(status.out));

        // A second launch of the setup while it runs is refused, and its log is left whole.
        const QString log = home + "/logs/server-" + port + ".log";
        const Run second = runProgram(cli, {"--home", home, "launch", setup});
        QCOMPARE(second.code, 1);
        QVERIFY2(second.err.contains("A server already answers on 127.0.0.1:" + port),
                 qPrintable(second.err));
        const QByteArray written = readBytes(log);
        QCOMPARE(written.count("==== "), 1);
        QVERIFY(written.startsWith("==== "));
        QVERIFY(!written.contains('\0'));
        QVERIFY2(!written.contains(password.toUtf8()), "the rcon password is in the log");

        // Stopped by its process id, it is gone.
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
        stop.dismiss();

        // With the port held by something that does not answer, the server takes the next one, and says so.
        QUdpSocket busy;
        QVERIFY(busy.bind(QHostAddress::LocalHost, quint16(port.toUInt())));
        const Run moved = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch movedPid = QRegularExpression("pid (\\d+)").match(moved.err);
        if (movedPid.hasMatch())
            TestSupport::signalProcess(movedPid.captured(1).toLongLong(), SIGTERM);
        QCOMPARE(moved.code, 1);
        QVERIFY2(moved.err.contains(QStringLiteral("the server took port %1 because %2 was busy")
                                        .arg(port.toUInt() + 1)
                                        .arg(port)),
                 qPrintable(moved.err));
        QCOMPARE(moved.out, QString());
    }

    // A downloaded pack whose arena and bot names carry a second console command
    // ("rconpassword pwned"): the scans leave them out, a setup that names them
    // anyway is refused, and the server keeps its owner's password.
    void aHostilePackCannotTakeTheServer()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString home = demo + "/home";
        const QString port = QString::number(freeUdpPort());
        const QString cli = FRAGKIT_CLI;
        const Run prepared = prepareDemo(demo, port);
        QVERIFY2(prepared.code == 0, qPrintable(prepared.err));
        const QByteArray evilMap = "oa_dm1" + QByteArray(120, ' ') + ";rconpassword pwned";
        QVERIFY(ZipWriter()
                    .add("scripts/evilpack.arena", "{\nmap \"" + evilMap + "\"\ntype \"ffa\"\n}\n")
                    .add("scripts/evil.bot", "{\nname \"sarge;rconpassword pwned2\"\n}\n")
                    .save(demo + "/game/baseq3/zzz-evilpack.pk3"));
        for (const char *kind : {"maps", "bots"}) {
            const Run scanned = runProgram(cli, {"--home", home, "scan", kind});
            QVERIFY2(scanned.code == 0, qPrintable(scanned.err));
            QVERIFY2(scanned.err.contains("baseq3/zzz-evilpack.pk3: scripts/evil") &&
                         scanned.err.contains("would start another console command"),
                     qPrintable(scanned.err));
        }
        QVERIFY(!readBytes(home + "/Maplist.dat").contains("pwned"));

        // A setup edited by hand to name them is refused before anything is written or started.
        const QString setup = home + "/Data/Data1.frk";
        const QByteArray clean = readBytes(setup);
        const QByteArray sep("\xa4");
        QVERIFY(writeBytes(setup, clean + "0008" + sep + evilMap + sep + "10" + sep + "15" + sep + "0" + sep +
                                      "FFA\r\n0006" + sep + "Evil" + sep + "sarge;rconpassword pwned2" + sep +
                                      "Hardcore" + sep + "red" + sep + "0\r\n"));
        const Run checked = runProgram(cli, {"--home", home, "check", setup});
        QCOMPARE(checked.code, 2);
        QVERIFY2(checked.out.contains(":Maps:4: error: The map name") &&
                     checked.out.contains(":Bots:3: error: The bot's character"),
                 qPrintable(checked.out));
        const Run refused = runProgram(cli, {"--home", home, "launch", setup});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("Fragkit.cfg is not written."), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(demo + "/game/baseq3/Fragkit.cfg"));

        // The setup as its owner made it runs, and only the owner's password commands the server.
        QVERIFY(writeBytes(setup, clean));
        const Run launched = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch up = QRegularExpression("\\(pid (\\d+)\\)").match(launched.out);
        QVERIFY2(launched.code == 0 && up.hasMatch(), qPrintable(launched.out + launched.err));
        const auto stop =
            qScopeGuard([pid = up.captured(1).toLongLong()] { TestSupport::signalProcess(pid, SIGTERM); });
        const QByteArray password = QRegularExpression(QStringLiteral("rconPassword\u00a4([a-z0-9]+)\u00a4"))
                                        .match(QString::fromLatin1(clean))
                                        .captured(1)
                                        .toLatin1();
        QCOMPARE(password.size(), 12);
        auto rcon = [&](const QByteArray &secret) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("FRAGKIT_RCON_PASSWORD", secret);
            return runProgram(cli, {"--home", home, "rcon", "--server", "127.0.0.1:" + port, "--status"},
                              environment);
        };
        const Run owner = rcon(password);
        QVERIFY2(owner.code == 0 && owner.out.contains("map: oa_dm1"), qPrintable(owner.out + owner.err));
        QCOMPARE(rcon("pwned").code, 3);
        QCOMPARE(rcon("pwned2").code, 3);
    }
};

QTEST_GUILESS_MAIN(TstOpenArenaDemo)
#include "tst_OpenArenaDemo.moc"
