// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A small HTTP server on 127.0.0.1 for the download tests: each path answers
// with its status and body, after a delay, or with a redirect. It also serves
// requests sent to it as a proxy (with a whole address in the request line).
class HttpServer : public QObject
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        QByteArray location; // a redirect when set
    };

    HttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    void route(const QByteArray &path, const Response &response) { m_routes.insert(path, response); }
    int requests = 0;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++requests;
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        QByteArray path = words.value(1);
        if (path.startsWith("http://"))
            path = QUrl(QString::fromLatin1(path)).path().toLatin1();
        const Response response = m_routes.value(path, Response{404, "<html>Not Found</html>", 0, {}});
        QTimer::singleShot(response.delayMs, socket, [socket, response] {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
            if (!response.location.isEmpty())
                head += "Location: " + response.location + "\r\n";
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            socket->write(head + response.body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QMap<QByteArray, Response> m_routes;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
