// SPDX-License-Identifier: GPL-3.0-or-later
// On a real OpenArena install (Debian's openarena-server): a bot picked from the
// names that "Scan for bots" found joins a dedicated server started with the
// generated config. Skipped without the game. Traffic stays on 127.0.0.1.
#include "bots/BotModels.h"
#include "document/ConfigDocument.h"
#include "launch/WriteServerConfig.h"
#include "maps/MapScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
// Takes one bot name through the whole chain, from the scan to a running server. MapScanner writes
// the names into a temporary folder, the first becomes a row of a ConfigDocument,
// WriteServerConfig turns the document into a config, and the server process executes it. The test
// then asks the server for its status over UDP until the bot shows up or time runs out. Each step
// uses the output of the one before, so their order is fixed.
const QString kGame = QStringLiteral("/usr/share/games/openarena/");
const QString kBase = QStringLiteral("/usr/lib/openarena-server");
const QString kServer = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
} // namespace

class TstBotJoinsServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aScannedBotJoins()
    {
        if (!QFileInfo(kServer).isExecutable() ||
            !QFileInfo::exists(kBase + QStringLiteral("/baseoa/pak0.pk3")))
            QSKIP("OpenArena's dedicated server is not installed (Debian package openarena-server)");
        QTemporaryDir home;
        MapScanner scanner(kGame, home.path());
        // The enum values are compared as int so that a mismatch prints both numbers.
        QCOMPARE(int(scanner.run(MapScanner::Kind::Bots).status), int(MapScanner::Outcome::Status::Complete));
        QFile names(QDir(home.path()).filePath(QStringLiteral("botnames/baseoa.txt")));
        QVERIFY(names.open(QIODevice::ReadOnly));
        const QStringList bots = BotModels::namesInScript(names.readAll());
        QVERIFY(!bots.isEmpty());

        // A free port on the loopback for the server.
        QUdpSocket probe;
        // Port 0 lets the system choose a free port. The probe is closed again because the server
        // has to bind that port itself.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();

        ConfigDocument document;
        auto add = [&](SectionId id, const ConfigItem &row) {
            // Position count + 1 lies behind the last row, so rows keep the order of the calls.
            document.section(id)->insertAt(document.section(id)->count() + 1, row);
        };
        add(SectionId::CommandLine, CvarRow{"+set", "dedicated", "1", "", "", ""});
        add(SectionId::CommandLine, CvarRow{"+set", "net_ip", "127.0.0.1", "", "", ""});
        add(SectionId::CommandLine, CvarRow{"+set", "net_port", QString::number(port), "", "", ""});
        // An empty master address keeps the server from announcing itself to a public server list.
        add(SectionId::CommandLine, CvarRow{"+set", "sv_master1", "", "", "", ""});
        add(SectionId::Maps, MapRow{"oa_dm1", "10", "20", "0", "FFA"});
        // The name is what the status reply is searched for later; the model comes from the scan.
        add(SectionId::Manual_Bots, BotRow{"^2Fragkit", bots.first(), "Hurt Me Plenty", "red", "0"});
        const QString homepath = QDir(home.path()).filePath(QStringLiteral("q3home"));
        // This is the same folder as output_folder below, and the server finds the config there
        // through fs_homepath and com_basegame.
        QVERIFY(QDir().mkpath(homepath + QStringLiteral("/baseoa")));
        ServerConfigInput input;
        input.document = &document;
        input.current_mod_dir = QStringLiteral("baseq3");
        input.rotation_letter = QStringLiteral("d");
        input.output_folder = homepath + QStringLiteral("/baseoa");
        const ServerConfigResult config = WriteServerConfig(input);
        QVERIFY2(config.ok, qPrintable(config.last_error_message));

        QStringList arguments = {
            QStringLiteral("+set"), QStringLiteral("com_basegame"), QStringLiteral("baseoa"),
            QStringLiteral("+set"), QStringLiteral("fs_basepath"),  kBase,
            QStringLiteral("+set"), QStringLiteral("fs_homepath"),  homepath,
            QStringLiteral("+set"), QStringLiteral("com_protocol"), QStringLiteral("71")};
        // splitCommand turns the single string into separate arguments, keeping double-quoted
        // parts together.
        arguments +=
            QProcess::splitCommand(config.game_arguments + QStringLiteral("+exec ") + kServerConfigFile);
        QProcess server;
        // Merged so that readAll() in the failure message also contains what the server wrote to
        // stderr.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(kServer, arguments);
        QVERIFY(server.waitForStarted());

        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        QByteArray status;
        QElapsedTimer waited;
        waited.start();
        // A datagram sent before the server listens is simply lost, so the request is repeated on
        // each pass, for up to 30 seconds.
        while (waited.elapsed() < 30000 && !status.contains("Fragkit")) {
            // Four 0xFF bytes mark a connectionless packet in the Quake III protocol.
            socket.writeDatagram(QByteArray("\xff\xff\xff\xffgetstatus\n"), QHostAddress::LocalHost, port);
            if (socket.waitForReadyRead(500)) {
                while (socket.hasPendingDatagrams()) {
                    // Sized to the waiting datagram, since readDatagram discards whatever does not
                    // fit.
                    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
                    socket.readDatagram(datagram.data(), datagram.size());
                    status = datagram;
                }
            }
        }
        // Stopped before the check, because a failing QVERIFY2 returns at once.
        server.kill();
        server.waitForFinished();
        // Stricter than the loop condition: the name must stand in quotes with its colour code. On
        // failure the message shows the last reply, or the end of the server's output when none
        // came.
        QVERIFY2(status.contains("\"^2Fragkit\""),
                 status.isEmpty() ? server.readAll().right(2000).constData() : status.constData());
    }
};

QTEST_GUILESS_MAIN(TstBotJoinsServer)
#include "tst_BotJoinsServer.moc"
