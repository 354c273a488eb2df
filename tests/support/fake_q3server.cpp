// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a dedicated server in the launch tests: it reads its command
// line and the config it is told to exec (from baseq3 of its working folder) as
// the game does, and answers "getinfo" on 127.0.0.1 at its net_port (or, when
// that is busy, the next free one of the nine after it) until it is ended, or a
// minute has passed. "rcon PASSWORD map NAME" changes its map.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    quint16 port = 27960;
    QString config;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("+set") && i + 2 < args.size() &&
            args[i + 1] == QLatin1String("net_port"))
            port = quint16(args[i + 2].toUInt());
        if (args[i] == QLatin1String("+exec"))
            config = args[i + 1];
    }
    QFile file(QStringLiteral("baseq3/") + config);
    if (config.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 4;
    const QString text = QString::fromLatin1(file.readAll());
    auto cvar = [&text](const char *name) {
        const QRegularExpression line(QStringLiteral("^set %1 \"([^\"]*)\"").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        return line.match(text).captured(1);
    };
    QString map = QRegularExpression(QStringLiteral("(?:dev)?map (\\S+) ;")).match(text).captured(1);

    // As the game does, the next ports are tried when the one asked for is busy.
    QUdpSocket socket;
    bool bound = false;
    for (int i = 0; i < 10 && !bound; ++i)
        bound = socket.bind(QHostAddress::LocalHost, quint16(port + i));
    if (!bound)
        return 5;
    // A console line, as the game writes its own; an escape sequence among them, as a name may carry.
    std::fprintf(stdout, "fake server on port %d, map %s\n\x1b[2Jname\n", int(socket.localPort()),
                 qPrintable(map.isEmpty() ? QStringLiteral("none") : map));
    std::fflush(stdout);
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(qMax<qint64>(0, socket.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
            // "rcon PASSWORD map NAME" changes the map, whatever the password.
            const QByteArray rcon("\xff\xff\xff\xffrcon ", 9);
            if (datagram.startsWith(rcon)) {
                const QList<QByteArray> words = datagram.mid(rcon.size()).split(' ');
                if (words.size() == 3 && words[1] == "map")
                    map = QString::fromLatin1(words[2]);
                continue;
            }
            const QByteArray question("\xff\xff\xff\xffgetinfo ", 12);
            if (!datagram.startsWith(question))
                continue;
            const QByteArray answer = QByteArray("\xff\xff\xff\xffinfoResponse\n", 17) + "\\challenge\\" +
                                      datagram.mid(question.size()) + "\\hostname\\" +
                                      cvar("sv_hostname").toLatin1() + "\\mapname\\" + map.toLatin1() +
                                      "\\clients\\0\\sv_maxclients\\" + cvar("sv_maxclients").toLatin1();
            socket.writeDatagram(answer, from, fromPort);
        }
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
