// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <memory>

// One side of the remote console's talk with a server: datagrams go to one
// address and port, and a datagram counts as a reply only when it comes from
// there and begins with the out-of-band header and "print". Everything else
// is dropped unseen, and counted.
class RconClient : public QObject
{
    Q_OBJECT

public:
    explicit RconClient(QObject *parent = nullptr);
    ~RconClient() override;

    // Sends to the address and port, which from then on are the only ones
    // heard; the socket opens on the first send and stays open for the replies.
    // False with the reason in error.
    bool send(const QByteArray &datagram, const QHostAddress &address, quint16 port, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_socket != nullptr; }

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }
    // Datagrams that were not a reply of the server asked.
    int dropped() const { return m_dropped; }

    // Whether a datagram from sender is a reply of the server at address and port.
    static bool accepts(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort,
                        const QHostAddress &address, quint16 port);

Q_SIGNALS:
    void replied(const QByteArray &datagram);
    // Receiving failed; the socket is closed.
    void failed(const QString &reason);

private:
    void readPending();

    std::unique_ptr<QUdpSocket> m_socket;
    QHostAddress m_address;
    quint16 m_port = 0;
    int m_dropped = 0;
};
