// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeSidecar.h"

#include <QTcpSocket>

// Accepts local HTTP connections, cuts the incoming bytes into requests, logs each complete one
// with its arrival time and replies according to the current mode. Unfinished bytes wait on their
// socket until more arrive. The queries at the end only search that log, so a test must let the
// event loop run before it asks them.
FakeSidecar::FakeSidecar()
{
    m_clock.start();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { take(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    listen();
}

void FakeSidecar::close()
{
    // m_port is kept, which lets a later listen() return to the same address. Connections already
    // accepted are not closed by this.
    m_server.close();
}

bool FakeSidecar::listen()
{
    // On the first call m_port is 0 and the system picks a free port; later calls ask for that one
    // again and return false if it cannot be had.
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void FakeSidecar::take(QTcpSocket *socket)
{
    // TCP may deliver a request in pieces or several at once, so the rest of the last read is put
    // in front and the loop takes out as many whole requests as there are.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        Call call{now(), request.value(0), request.value(1), {}, {}};
        qsizetype length = 0;
        for (const QByteArray &line : lines.mid(1)) {
            // Split at the first colon only, so a value may hold colons itself.
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                call.contentType = value;
        }
        // The 4 is the blank line's CR LF CR LF. With headEnd 100 and a length of 20, 124 bytes
        // are needed; until then nothing is removed and the head is parsed again on the next read.
        if (buffer.size() < headEnd + 4 + length)
            break;
        call.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        calls.append(call);
        switch (m_mode) {
        case Mode::Ok:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            break;
        case Mode::Error:
            socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
            break;
        case Mode::Redirect:
            socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                          QByteArray::number(m_port) + "/followed\r\nContent-Length: 0\r\n\r\n");
            break;
        // The request is already logged and removed, so the caller is left waiting on an open
        // connection.
        case Mode::Silent:
            break;
        }
    }
    socket->setProperty("buffer", buffer);
}

qint64 FakeSidecar::first(const QByteArray &path, qint64 from) const
{
    for (const Call &call : calls)
        if (call.path == path && call.at >= from)
            return call.at;
    return -1;
}

int FakeSidecar::count(const QByteArray &path, qint64 from, qint64 to) const
{
    int n = 0;
    // from is included and to is not: 100 and 200 count calls at 100 to 199 ms. A negative to
    // means no end.
    for (const Call &call : calls)
        if (call.path == path && call.at >= from && (to < 0 || call.at < to))
            ++n;
    return n;
}

QList<QByteArray> FakeSidecar::labels() const
{
    QList<QByteArray> bodies;
    for (const Call &call : calls)
        if (call.path == "/metadata/label")
            bodies.append(call.body);
    return bodies;
}
