// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServerWatch.h"

#include "platform/ProcessPorts.h"
#include "remote/Rcon.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Finds out whether a server answers getinfo, either once and blocking (askServer) or as a watch
// driven by timers (ServerWatch). A watch goes from start through repeated questions to an
// outcome: an answer, the end of the process, or the deadline. finish stops the timers of that
// first phase and emits the outcome; slower timers then look for the process's end and, if a
// follow interval is set, ask the server again. The random challenge made here ties replies to the
// one who asked.
QByteArray newChallenge()
{
    return QByteArray::number(QRandomGenerator::system()->generate());
}

} // namespace

ServerInfo serverInfoOf(const QMap<QString, QString> &info)
{
    ServerInfo out;
    // Shown in the status bar and printed: one line each, whatever the server sends.
    out.hostname = Rcon::escapeLine(Rcon::withoutColours(info.value(u"hostname"_s)));
    // A key the server left out gives an empty text here and 0 for the counts below.
    out.map = Rcon::escapeLine(info.value(u"mapname"_s));
    out.clients = info.value(u"clients"_s).toInt();
    out.maxClients = info.value(u"sv_maxclients"_s).toInt();
    return out;
}

std::optional<ServerInfo> askServer(const ServerAddress &where, int timeoutMs)
{
    QUdpSocket socket;
    // Port 0 lets the system pick a free local port.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return std::nullopt;
    const QByteArray challenge = newChallenge();
    socket.writeDatagram(Rcon::getinfoDatagram(challenge), where.address, where.port);
    const QDeadlineTimer deadline(timeoutMs);
    // Each wait gets just the time left, so stray datagrams cannot prolong it: with 700 ms, one
    // arriving after 200 ms leaves 500. The lower bound of 1 keeps a negative value, which would
    // mean waiting without end, from reaching the socket.
    while (!deadline.hasExpired() &&
           socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        while (socket.hasPendingDatagrams()) {
            // pendingDatagramSize gives -1 when nothing is pending, hence the lower bound of 0.
            QByteArray datagram(qMax<qint64>(0, socket.pendingDatagramSize()), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
            // The sender may be reported as an IPv4-mapped IPv6 address, which the conversion
            // makes equal to its plain IPv4 form.
            if (senderPort != where.port ||
                !sender.isEqual(where.address, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            if (const auto info = Rcon::infoResponse(datagram, challenge))
                return serverInfoOf(*info);
        }
    }
    return std::nullopt;
}

ServerWatch::ServerWatch(EndProbe ended, PortsProbe ports, QObject *parent)
    : QObject(parent)
    , m_ended(std::move(ended))
    , m_ports(ports ? std::move(ports) : PortsProbe(&ProcessPorts::udpPortsOfSession))
{
    m_askTimer.setInterval(500);
    m_processTimer.setInterval(100);
    m_deadline.setSingleShot(true);
    connect(&m_askTimer, &QTimer::timeout, this, &ServerWatch::ask);
    connect(&m_processTimer, &QTimer::timeout, this, &ServerWatch::checkProcess);
    connect(&m_followTimer, &QTimer::timeout, this, &ServerWatch::askAgain);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        Outcome outcome;
        outcome.state = Outcome::State::NoAnswer;
        outcome.otherServer = m_otherServer;
        // finish must come before the restart below, because it stops m_processTimer too.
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
    // All that an earlier watch left behind is reset, so one object can watch several servers in
    // turn.
    m_answered = false;
    m_otherServer = false;
    m_answeredPort = 0;
    m_unanswered = 0;
    m_saidSilent = false;
    m_followTimer.stop();
    m_challenge = newChallenge();
    // Bound once and kept, as a second bind on a bound socket would fail.
    if (m_socket.state() != QAbstractSocket::BoundState)
        m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    m_deadline.start(timeoutMs);
    m_askTimer.start();
    // The interval is given again because an earlier outcome may have slowed this timer to 1000
    // ms.
    m_processTimer.start(100);
    // Asked at once; the timer's first question comes only after 500 ms.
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
    // Nothing in start emits finished itself: outcomes come from timers and the socket, which need
    // the loop below. So quit cannot be called before exec.
    start(pid, where, timeoutMs);
    loop.exec();
    disconnect(connection);
    return result;
}

void ServerWatch::ask()
{
    // Every question of a watch carries the same challenge, so a slow reply to an earlier one
    // still counts.
    const QByteArray question = Rcon::getinfoDatagram(m_challenge);
    m_socket.writeDatagram(question, m_where.address, m_where.port);
    // A server that found its port busy takes the next free one: asked there too.
    if (const auto ports = m_ports(m_pid)) {
        for (const quint16 port : *ports) {
            if (port != m_where.port)
                m_socket.writeDatagram(question, m_where.address, port);
        }
    }
}

void ServerWatch::readAnswers()
{
    // Emptied completely, because readyRead is not emitted again while a datagram is left unread.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(0, m_socket.pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        m_socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        // Only the address asked, echoing this watch's challenge, counts.
        if (!sender.isEqual(m_where.address, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const auto info = Rcon::infoResponse(datagram, m_challenge);
        if (!info)
            continue;
        // After the first answer, replies from its port are news of the server; those from other
        // ports are dropped.
        if (m_answered) {
            if (senderPort == m_answeredPort)
                followed(*info);
            continue;
        }
        // With port 27960 wanted and the process holding 27961, a reply from 27960 marks another
        // server and the watch goes on, while one from 27961 ends it as Moved.
        const auto ports = m_ports(m_pid);
        if (ports && !ports->contains(senderPort)) {
            // Another program's answer: not the server started here.
            if (senderPort == m_where.port)
                m_otherServer = true;
            continue;
        }
        // Without known ports just the wanted port can be believed, so Moved is not reported in
        // that case.
        if (!ports && senderPort != m_where.port)
            continue;
        Outcome outcome;
        outcome.state = senderPort == m_where.port ? Outcome::State::Up : Outcome::State::Moved;
        outcome.info = serverInfoOf(*info);
        outcome.port = senderPort;
        outcome.otherServer = m_otherServer;
        // Set before finish, so that slots of finished which let events run find the answer
        // already recorded.
        m_answered = true;
        m_answeredPort = senderPort;
        finish(outcome);
        // From now on its end, and what it says when it is asked again.
        m_processTimer.start(1000);
        if (m_followMs > 0)
            m_followTimer.start(m_followMs);
    }
}

void ServerWatch::askAgain()
{
    // Asked on the port that answered, and only while that port is the started server's.
    if (const auto ports = m_ports(m_pid); ports && !ports->contains(m_answeredPort))
        return;
    // Counted before sending: the first two repeats raise it to 1 and 2, and the third finds 3 and
    // emits silent if neither was answered. The flag keeps this to once per silence; followed
    // clears both.
    if (++m_unanswered > 2 && !m_saidSilent) {
        m_saidSilent = true;
        Q_EMIT silent(m_answeredPort);
    }
    m_socket.writeDatagram(Rcon::getinfoDatagram(m_challenge), m_where.address, m_answeredPort);
}

void ServerWatch::followed(const QMap<QString, QString> &info)
{
    // Checked again on arrival, as the port may have passed to another process since the question.
    if (const auto ports = m_ports(m_pid); ports && !ports->contains(m_answeredPort))
        return;
    m_unanswered = 0;
    m_saidSilent = false;
    Outcome outcome;
    outcome.state = m_answeredPort == m_where.port ? Outcome::State::Up : Outcome::State::Moved;
    outcome.info = serverInfoOf(info);
    outcome.port = m_answeredPort;
    Q_EMIT updated(outcome);
}

void ServerWatch::checkProcess()
{
    if (!m_pid)
        return;
    const auto end = m_ended(m_pid);
    if (!end)
        return;
    // Both stop here for good, as an ended process has nothing more to tell.
    m_processTimer.stop();
    m_followTimer.stop();
    // The question timer runs from start until finish, so it shows whether an outcome was already
    // given. If not, the end is the outcome (Ended); otherwise it is told through stopped.
    if (m_askTimer.isActive()) {
        Outcome outcome;
        outcome.state = Outcome::State::Ended;
        outcome.end = *end;
        outcome.otherServer = m_otherServer;
        finish(outcome);
    } else {
        Q_EMIT stopped(*end);
    }
    // Cleared after the signal, so a directly connected slot still reads the pid; afterwards
    // watching() is false.
    m_pid = 0;
}

void ServerWatch::finish(const Outcome &outcome)
{
    // Callers that want to go on noticing the process's end restart m_processTimer after this
    // call.
    m_askTimer.stop();
    m_deadline.stop();
    m_processTimer.stop();
    Q_EMIT finished(outcome);
}

QString ServerWatch::endText(const ProcessEnd &end)
{
    // A signal number other than 0 takes precedence over the exit code.
    return end.signal ? u"signal "_s + QString::number(end.signal)
                      : u"exit code "_s + QString::number(end.exitCode);
}

QString ServerWatch::movedText(quint16 port, quint16 wanted)
{
    return u"the server took port %1 because %2 was busy"_s.arg(port).arg(wanted);
}

QString ServerWatch::waitingText(const ServerAddress &where)
{
    return u"Waiting for the server on "_s + where.text() + u" ..."_s;
}

QString ServerWatch::outcomeText(const Outcome &outcome, const ServerAddress &where, int timeoutMs)
{
    // Built for every state but used just for Up and Moved, where the server has described itself.
    const QString running = outcome.info.hostname + u", map "_s + outcome.info.map + u", "_s +
                            QString::number(outcome.info.clients) + u'/' +
                            QString::number(outcome.info.maxClients) + u" players"_s;
    switch (outcome.state) {
    case Outcome::State::Up:
        return u"Server running: "_s + running;
    case Outcome::State::Moved: {
        QString text = movedText(outcome.port, where.port);
        // movedText starts in lower case to fit inside a sentence; here it opens one.
        text[0] = text[0].toUpper();
        return text + u": "_s + running;
    }
    case Outcome::State::Ended:
        return u"The server ended before it answered ("_s + endText(outcome.end) + u')';
    case Outcome::State::NoAnswer:
        break;
    }
    // Whole seconds, rounded down: 20000 gives 20 and 2500 gives 2.
    QString text = u"The server did not answer on "_s + where.text() + u" within "_s +
                   QString::number(timeoutMs / 1000) + u" seconds"_s;
    if (outcome.otherServer)
        text += u"; another server answers there"_s;
    return text;
}

QString ServerWatch::silentText(const ServerAddress &where, quint16 port)
{
    // A copy with the port replaced, so the text names the port that fell silent, which differs
    // from the wanted one after a move.
    ServerAddress asked = where;
    asked.port = port;
    return u"The server no longer answers on "_s + asked.text() + u"; its process still runs"_s;
}

QString ServerWatch::stoppedText(const ProcessEnd &end)
{
    return u"The server stopped ("_s + endText(end) + u')';
}
