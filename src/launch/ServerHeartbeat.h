// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/ServerWatch.h"

#include <QObject>
#include <QTimer>
#include <QUdpSocket>

// Asks a running server "getinfo" again and again, for as long as it runs:
// each answer of the started server itself (its process holds the port that
// answers, where the system can tell) is a sign of life.
class ServerHeartbeat : public QObject
{
    Q_OBJECT

public:
    ServerHeartbeat(qint64 pid, const ServerAddress &where, ServerWatch::PortsProbe ports = {},
                    QObject *parent = nullptr);

    // Asks now, then every intervalMs.
    void start(int intervalMs);
    void stop();

Q_SIGNALS:
    void answered(const ServerInfo &info, quint16 port);

private:
    void ask();
    void readAnswers();

    qint64 m_pid;
    ServerAddress m_where;
    ServerWatch::PortsProbe m_ports;
    QUdpSocket m_socket;
    QTimer m_timer;
    QByteArray m_challenge;
};
