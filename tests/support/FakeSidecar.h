// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

// Agones' SDK sidecar as a test stands it in: an HTTP server on 127.0.0.1 that
// keeps every call with the time it came, and answers as the test says.
class FakeSidecar : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Ok,       // 200 and "{}", as the sidecar answers
        Error,    // 500
        Silent,   // takes the call and never answers
        Redirect, // 307 to /followed on itself
    };
    struct Call
    {
        qint64 at;
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    FakeSidecar();
    quint16 port() const { return m_port; }
    qint64 now() const { return m_clock.elapsed(); }
    void setMode(Mode mode) { m_mode = mode; }
    // Stops listening: a call is refused. listen() takes the same port again.
    void close();
    bool listen();

    // When the first call to the path came at or after from, or -1.
    qint64 first(const QByteArray &path, qint64 from = 0) const;
    int count(const QByteArray &path, qint64 from = 0, qint64 to = -1) const;
    // The bodies of the label calls, in order.
    QList<QByteArray> labels() const;

    QList<Call> calls;

private:
    void take(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Mode m_mode = Mode::Ok;
    QElapsedTimer m_clock;
};
