// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChildProcess.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <optional>

class ConfigDocument;

// What a started server said about itself.
struct ServerInfo
{
    QString hostname; // colour codes removed
    QString map;
    int clients = 0;
    int maxClients = 0;
};

// Where a started server of the document answers: the address its net_ip
// names when that is a plain IPv4 address, else 127.0.0.1; and its net_port, else 27960.
struct ServerAddress
{
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 27960;
};
ServerAddress serverAddressOf(const ConfigDocument &document);

// Asks a just-started server for "getinfo" until it answers, its process ends
// or the time is up; after an answer it goes on noticing when the process ends.
class ServerWatch : public QObject
{
    Q_OBJECT

public:
    using EndProbe = std::function<std::optional<ProcessEnd>(qint64)>;

    struct Outcome
    {
        enum class State
        {
            Up,       // the server answered
            Ended,    // the process ended first
            NoAnswer, // nothing answered in time; the process still runs
        };
        State state = State::NoAnswer;
        ServerInfo info;
        ProcessEnd end;
    };

    ServerWatch(EndProbe ended, QObject *parent = nullptr);

    void start(qint64 pid, const ServerAddress &where, int timeoutMs = 20000);
    // Starts and waits in an event loop of its own, for a program without windows.
    Outcome run(qint64 pid, const ServerAddress &where, int timeoutMs = 20000);
    bool watching() const { return m_pid != 0; }
    qint64 pid() const { return m_pid; }

    // The status bar's texts.
    static QString waitingText(const ServerAddress &where);
    static QString outcomeText(const Outcome &outcome, const ServerAddress &where, int timeoutMs);
    static QString stoppedText(const ProcessEnd &end);
    // "exit code N", or the signal that ended it.
    static QString endText(const ProcessEnd &end);

Q_SIGNALS:
    void finished(const ServerWatch::Outcome &outcome);
    // After the server answered: its process ended.
    void stopped(const ProcessEnd &end);

private:
    void ask();
    void readAnswers();
    void checkProcess();
    void finish(const Outcome &outcome);

    EndProbe m_ended;
    QUdpSocket m_socket;
    QTimer m_askTimer;
    QTimer m_processTimer;
    QTimer m_deadline;
    qint64 m_pid = 0;
    bool m_answered = false;
    ServerAddress m_where;
    QByteArray m_challenge;
};
