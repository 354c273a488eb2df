// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RconClient.h"

#include "remote/Rcon.h"

// Exchanges datagrams with one server over a UDP socket. The first send opens the socket and each
// send sets the peer; readPending then drains what arrives, and what passes accepts goes out
// through replied. After close or a receive error the next send opens a new socket.
RconClient::RconClient(QObject *parent)
    : QObject(parent)
{
}

RconClient::~RconClient() = default;

bool RconClient::accepts(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort,
                         const QHostAddress &address, quint16 port)
{
    return senderPort == port && sender.isEqual(address, QHostAddress::ConvertV4MappedToIPv4) &&
           Rcon::isReply(datagram);
}

bool RconClient::send(const QByteArray &datagram, const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_socket) {
        m_socket = std::make_unique<QUdpSocket>();
        if (!m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
            if (error)
                *error = m_socket->errorString();
            // Without the reset, the next send would take the unbound socket for an open one.
            m_socket.reset();
            return false;
        }
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &RconClient::readPending);
    }
    // Set before writing, so the former peer is no longer heard even if the write fails.
    m_address = address;
    m_port = port;
    if (m_socket->writeDatagram(datagram, address, port) != datagram.size()) {
        if (error)
            *error = m_socket->errorString();
        return false;
    }
    return true;
}

void RconClient::close()
{
    // Deleted later: this may run inside the socket's own signal.
    if (m_socket) {
        m_socket->disconnect(this);
        // release empties m_socket at once, which also ends the loop in readPending.
        m_socket.release()->deleteLater();
    }
}

void RconClient::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(0, m_socket->pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        if (m_socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort) < 0) {
            // Taken before close, which leaves no socket to ask.
            const QString reason = m_socket->errorString();
            close();
            Q_EMIT failed(reason);
            return;
        }
        if (!accepts(datagram, sender, senderPort, m_address, m_port)) {
            ++m_dropped;
            continue;
        }
        Q_EMIT replied(datagram);
    }
}
