// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QUdpSocket>

#include <future>
#include <thread>

// A server on the loopback, in a thread of its own: it takes the first datagram
// sent to it and answers it with the given replies, one datagram each.
class UdpPeer
{
public:
    explicit UdpPeer(QList<QByteArray> replies)
    {
        std::promise<quint16> bound;
        auto ready = bound.get_future();
        m_thread = std::thread([this, replies, p = std::move(bound)]() mutable {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, 0);
            p.set_value(socket.localPort());
            if (!socket.waitForReadyRead(5000))
                return;
            QHostAddress from;
            quint16 fromPort = 0;
            m_received = QByteArray(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(m_received.data(), m_received.size(), &from, &fromPort);
            for (const QByteArray &reply : replies)
                socket.writeDatagram(reply, from, fromPort);
        });
        m_port = ready.get();
    }
    ~UdpPeer()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port; }
    // The datagram it took; waits until it has answered.
    QByteArray received()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    std::thread m_thread;
    quint16 m_port = 0;
    QByteArray m_received;
};
