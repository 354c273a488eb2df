// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServerHeartbeat.h"

#include "platform/ProcessPorts.h"
#include "remote/Rcon.h"

#include <QRandomGenerator>

// Sends a getinfo question on a timer and emits answered for each reply that proves to come from
// the watched process. A reply must pass three checks in turn: the sender's address, the challenge
// of the latest question, and the port. Without a probe given, the ports come from ProcessPorts.
ServerHeartbeat::ServerHeartbeat(qint64 pid, const ServerAddress &where, ServerWatch::PortsProbe ports,
                                 QObject *parent)
    : QObject(parent)
    , m_pid(pid)
    , m_where(where)
    , m_ports(ports ? std::move(ports) : ServerWatch::PortsProbe(&ProcessPorts::udpPortsOfSession))
{
    connect(&m_timer, &QTimer::timeout, this, &ServerHeartbeat::ask);
    connect(&m_socket, &QUdpSocket::readyRead, this, &ServerHeartbeat::readAnswers);
}

// An interval shorter than the server's reply time yields no sign of life, as each question
// replaces the challenge.
void ServerHeartbeat::start(int intervalMs)
{
    if (m_socket.state() != QAbstractSocket::BoundState)
        m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    m_timer.start(intervalMs);
    ask();
}

void ServerHeartbeat::stop()
{
    // The socket stays bound, so a reply to the last question can still be emitted.
    m_timer.stop();
}

void ServerHeartbeat::ask()
{
    // A question of its own each time: a late answer to an earlier one does not count.
    m_challenge = QByteArray::number(QRandomGenerator::system()->generate());
    const QByteArray question = Rcon::getinfoDatagram(m_challenge);
    // A set, so a port both configured and held is asked once: 27960 with held ports 27960 and
    // 27961 gives two datagrams.
    QSet<quint16> ports{m_where.port};
    if (const auto held = m_ports(m_pid))
        ports.unite(*held);
    for (const quint16 port : ports)
        m_socket.writeDatagram(question, m_where.address, port);
}

void ServerHeartbeat::readAnswers()
{
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(0, m_socket.pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        m_socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (!sender.isEqual(m_where.address, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const auto info = Rcon::infoResponse(datagram, m_challenge);
        if (!info)
            continue;
        // When the held ports cannot be told, the configured port alone is accepted.
        const auto held = m_ports(m_pid);
        if (held ? !held->contains(senderPort) : senderPort != m_where.port)
            continue; // another server's answer
        Q_EMIT answered(serverInfoOf(*info), senderPort);
    }
}
