// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

// A hostile or odd peer on the loopback, in a thread of its own: it takes the
// first datagram sent to it, then sends its script to the sender, each step
// from its own port or from a second socket (another port), as often and as
// far apart as the step says.
class ScriptedPeer
{
public:
    struct Step
    {
        QByteArray datagram;
        bool fromOtherPort = false;
        int times = 1;
        int intervalMs = 0;
    };

    // Makes each step's datagram from the one asked and the step's own (to echo a challenge).
    using Transform = std::function<QByteArray(const QByteArray &asked, const QByteArray &step)>;

    explicit ScriptedPeer(QList<Step> script, Transform transform = {})
    {
        std::promise<quint16> bound;
        auto ready = bound.get_future();
        m_thread = std::thread([this, script, transform, p = std::move(bound)]() mutable {
            QUdpSocket socket;
            QUdpSocket other;
            socket.bind(QHostAddress::LocalHost, 0);
            other.bind(QHostAddress::LocalHost, 0);
            p.set_value(socket.localPort());
            if (!socket.waitForReadyRead(5000))
                return;
            QHostAddress from;
            quint16 fromPort = 0;
            m_received = QByteArray(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(m_received.data(), m_received.size(), &from, &fromPort);
            for (const Step &step : script) {
                for (int i = 0; i < step.times && !m_stop; ++i) {
                    const QByteArray datagram =
                        transform ? transform(m_received, step.datagram) : step.datagram;
                    (step.fromOtherPort ? other : socket).writeDatagram(datagram, from, fromPort);
                    if (step.intervalMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(step.intervalMs));
                }
            }
        });
        m_port = ready.get();
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port; }
    QByteArray received()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    quint16 m_port = 0;
    QByteArray m_received;
};
