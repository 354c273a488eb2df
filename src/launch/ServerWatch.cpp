// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServerWatch.h"

#include "document/ConfigDocument.h"
#include "remote/Rcon.h"

#include <QEventLoop>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

ServerAddress serverAddressOf(const ConfigDocument &document)
{
    ServerAddress where;
    // The rows in the order the server reads them: the command line, then the config.
    for (SectionId id : {SectionId::CommandLine, SectionId::Server, SectionId::Network, SectionId::Game,
                         SectionId::Bots_Settings, SectionId::Q3Mod, SectionId::Info}) {
        for (const ConfigItem &item : document.section(id)->rows()) {
            const auto *row = std::get_if<CvarRow>(&item);
            if (!row || row->disabled())
                continue;
            const QString cvar = row->cvar().toLower();
            if (cvar == u"net_port"_s) {
                if (const auto port = Rcon::port(row->value()))
                    where.port = *port;
            } else if (cvar == u"net_ip"_s) {
                const QHostAddress address(row->value().trimmed());
                where.address =
                    address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::AnyIPv4
                        ? address
                        : QHostAddress(QHostAddress::LocalHost);
            }
        }
    }
    return where;
}

ServerWatch::ServerWatch(EndProbe ended, QObject *parent)
    : QObject(parent)
    , m_ended(std::move(ended))
{
    m_askTimer.setInterval(500);
    m_processTimer.setInterval(100);
    m_deadline.setSingleShot(true);
    connect(&m_askTimer, &QTimer::timeout, this, &ServerWatch::ask);
    connect(&m_processTimer, &QTimer::timeout, this, &ServerWatch::checkProcess);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        Outcome outcome;
        outcome.state = Outcome::State::NoAnswer;
        finish(outcome);
        // The process keeps running; its end is still noticed.
        m_processTimer.start(1000);
    });
    connect(&m_socket, &QUdpSocket::readyRead, this, &ServerWatch::readAnswers);
}

void ServerWatch::start(qint64 pid, const ServerAddress &where, int timeoutMs)
{
    m_pid = pid;
    m_where = where;
    m_answered = false;
    m_challenge = QByteArray::number(QRandomGenerator::system()->generate());
    if (m_socket.state() != QAbstractSocket::BoundState)
        m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    m_deadline.start(timeoutMs);
    m_askTimer.start();
    m_processTimer.start(100);
    ask();
}

ServerWatch::Outcome ServerWatch::run(qint64 pid, const ServerAddress &where, int timeoutMs)
{
    Outcome result;
    QEventLoop loop;
    const auto connection = connect(this, &ServerWatch::finished, &loop, [&](const Outcome &outcome) {
        result = outcome;
        loop.quit();
    });
    start(pid, where, timeoutMs);
    loop.exec();
    disconnect(connection);
    m_processTimer.stop();
    return result;
}

void ServerWatch::ask()
{
    m_socket.writeDatagram(Rcon::getinfoDatagram(m_challenge), m_where.address, m_where.port);
}

void ServerWatch::readAnswers()
{
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(0, m_socket.pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        m_socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        // Only the server asked, echoing this watch's challenge, counts.
        if (m_answered || senderPort != m_where.port || !sender.isEqual(m_where.address))
            continue;
        const auto info = Rcon::infoResponse(datagram, m_challenge);
        if (!info)
            continue;
        Outcome outcome;
        outcome.state = Outcome::State::Up;
        outcome.info.hostname = Rcon::withoutColours(info->value(u"hostname"_s));
        outcome.info.map = info->value(u"mapname"_s);
        outcome.info.clients = info->value(u"clients"_s).toInt();
        outcome.info.maxClients = info->value(u"sv_maxclients"_s).toInt();
        m_answered = true;
        finish(outcome);
        // From now on only its end is of interest.
        m_processTimer.start(1000);
    }
}

void ServerWatch::checkProcess()
{
    if (!m_pid)
        return;
    const auto end = m_ended(m_pid);
    if (!end)
        return;
    m_processTimer.stop();
    if (m_askTimer.isActive()) {
        Outcome outcome;
        outcome.state = Outcome::State::Ended;
        outcome.end = *end;
        finish(outcome);
    } else {
        Q_EMIT stopped(*end);
    }
    m_pid = 0;
}

void ServerWatch::finish(const Outcome &outcome)
{
    m_askTimer.stop();
    m_deadline.stop();
    m_processTimer.stop();
    Q_EMIT finished(outcome);
}

QString ServerWatch::endText(const ProcessEnd &end)
{
    return end.signal ? u"signal "_s + QString::number(end.signal)
                      : u"exit code "_s + QString::number(end.exitCode);
}

QString ServerWatch::waitingText(const ServerAddress &where)
{
    return u"Waiting for the server on "_s + where.address.toString() + u':' + QString::number(where.port) +
           u" ..."_s;
}

QString ServerWatch::outcomeText(const Outcome &outcome, const ServerAddress &where, int timeoutMs)
{
    switch (outcome.state) {
    case Outcome::State::Up:
        return u"Server running: "_s + outcome.info.hostname + u", map "_s + outcome.info.map + u", "_s +
               QString::number(outcome.info.clients) + u'/' + QString::number(outcome.info.maxClients) +
               u" players"_s;
    case Outcome::State::Ended:
        return u"The server ended before it answered ("_s + endText(outcome.end) + u')';
    case Outcome::State::NoAnswer:
        break;
    }
    return u"The server did not answer on "_s + where.address.toString() + u':' +
           QString::number(where.port) + u" within "_s + QString::number(timeoutMs / 1000) + u" seconds"_s;
}

QString ServerWatch::stoppedText(const ProcessEnd &end)
{
    return u"The server stopped ("_s + endText(end) + u')';
}
