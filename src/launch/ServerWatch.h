// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChildProcess.h"
#include "remote/ServerAddress.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <optional>

// What a started server said about itself.
struct ServerInfo
{
    QString hostname; // colour codes removed
    QString map;
    int clients = 0;
    int maxClients = 0;
};

// A getinfo answer's keys as the server's info, colour codes out of its name.
ServerInfo serverInfoOf(const QMap<QString, QString> &info);

// Asks "getinfo" once and waits up to the time for the answer of that address
// and port with the challenge asked: what a server there says, or nothing.
// The question before a start: is a server there already?
std::optional<ServerInfo> askServer(const ServerAddress &where, int timeoutMs);

// Asks a just-started server for "getinfo" until it answers, its process ends
// or the time is up; after an answer it goes on noticing when the process ends.
//
// An answer counts only from the started server itself: where the system can
// tell (Linux), the UDP port that answered must be held by the started process
// or a process of its session. A server that was already on the port is not
// taken for it; a started server that found its port busy and took another one
// (as the game does) is reported on that port.
class ServerWatch : public QObject
{
    Q_OBJECT

public:
    using EndProbe = std::function<std::optional<ProcessEnd>(qint64)>;
    // The UDP ports a started process and its session hold; nothing when that cannot be told.
    using PortsProbe = std::function<std::optional<QSet<quint16>>(qint64)>;

    struct Outcome
    {
        enum class State
        {
            Up,       // the started server answered on the setup's port
            Moved,    // it answered, on another port: the setup's port was busy
            Ended,    // the process ended first
            NoAnswer, // it did not answer in time; the process still runs
        };
        State state = State::NoAnswer;
        ServerInfo info;
        quint16 port = 0;         // the port the started server answered on
        bool otherServer = false; // another server answered on the setup's port
        ProcessEnd end;
    };

    explicit ServerWatch(EndProbe ended, PortsProbe ports = {}, QObject *parent = nullptr);

    void start(qint64 pid, const ServerAddress &where, int timeoutMs = 20000);
    // After its answer, asks the server again every so many milliseconds while
    // it runs (0: never), and tells each answer and a silence.
    void setFollowInterval(int ms) { m_followMs = ms; }
    // Starts and waits in an event loop of its own, for a program without windows.
    Outcome run(qint64 pid, const ServerAddress &where, int timeoutMs = 20000);
    bool watching() const { return m_pid != 0; }
    qint64 pid() const { return m_pid; }

    // The status bar's texts.
    static QString waitingText(const ServerAddress &where);
    static QString outcomeText(const Outcome &outcome, const ServerAddress &where, int timeoutMs);
    static QString stoppedText(const ProcessEnd &end);
    static QString silentText(const ServerAddress &where, quint16 port);
    // "exit code N", or the signal that ended it.
    static QString endText(const ProcessEnd &end);
    // "the server took port P because W was busy"
    static QString movedText(quint16 port, quint16 wanted);

Q_SIGNALS:
    void finished(const ServerWatch::Outcome &outcome);
    // After the outcome: its process ended.
    void stopped(const ProcessEnd &end);
    // While it is followed: the server's answer, and that it no longer answers.
    void updated(const ServerWatch::Outcome &outcome);
    void silent(quint16 port);

private:
    void ask();
    void readAnswers();
    void checkProcess();
    void askAgain();
    // An answer after the first one, from the port that gave it.
    void followed(const QMap<QString, QString> &info);
    void finish(const Outcome &outcome);

    EndProbe m_ended;
    PortsProbe m_ports;
    QUdpSocket m_socket;
    QTimer m_askTimer;
    QTimer m_processTimer;
    QTimer m_deadline;
    QTimer m_followTimer;
    int m_followMs = 0;
    quint16 m_answeredPort = 0;
    int m_unanswered = 0;    // questions since the last answer
    bool m_saidSilent = false;
    qint64 m_pid = 0;
    bool m_answered = false;
    bool m_otherServer = false;
    ServerAddress m_where;
    QByteArray m_challenge;
};
