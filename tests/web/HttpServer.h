// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

// A small HTTP server on 127.0.0.1 for the download tests: each path answers
// with its status and body, after a delay, or with a redirect. It also serves
// requests sent to it as a proxy (with a whole address in the request line).
// Given a TLS configuration (a certificate and its key), it speaks https.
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

    explicit HttpServer(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            m_server = std::move(server);
            m_scheme = QStringLiteral("https");
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return m_scheme + QStringLiteral("://127.0.0.1:%1").arg(m_server->serverPort()); }
    quint16 port() const { return m_server->serverPort(); }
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
            head += "Content-Length: " + QByteArray::number(response.body.size()) +
                    "\r\nConnection: close\r\n\r\n";
            socket->write(head + response.body);
            socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme = QStringLiteral("http");
    QMap<QByteArray, Response> m_routes;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
