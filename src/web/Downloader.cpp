// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/Downloader.h"

#include "platform/BuildInfo.h"
#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/WaitCursor.h"
#include "web/WebTexts.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

using namespace WebTexts;

// Blocks its caller for one whole transfer: DownloadFile applies the connection settings, deletes
// the old copy, sends requests through fetch while following redirects itself, stores the body and
// then checks its ID line. fetch waits in a nested event loop, so window events, cancel() among
// them, can arrive in the middle of DownloadFile. m_reply is set during that wait and cleared
// after it, and isBusy() and cancel() rely on it. updateNotesText works apart from the transfer,
// on bytes already read.
Downloader::Downloader(Prompter &prompter, QObject *parent)
    : QObject(parent)
    , m_prompter(prompter)
{
}

void Downloader::cancel()
{
    // abort() makes the reply emit finished, which ends the loop in fetch; DownloadFile then
    // resumes and takes its failure path.
    if (m_reply)
        m_reply->abort();
}

// Returns false so that a caller can return its result directly. It also aborts a reply still in
// flight, so a DownloadFile call made during a transfer ends that transfer too.
bool Downloader::fail(QWidget *window)
{
    m_prompter.information(window, kTransferFailed);
    cancel();
    return false;
}

QNetworkReply *Downloader::fetch(const QUrl &url, int timeoutMs, bool &tooLarge)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager.get(request);
    m_reply = reply;
    // tooLarge belongs to the caller and must outlive the wait. Exactly 16777216 bytes pass; one
    // more aborts.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
        if (received > kMaxBody) {
            tooLarge = true;
            reply->abort();
        }
    });
    // A reply that has already finished would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Deletion waits for the event loop, so the caller can still read status, headers and body
    // from the returned pointer.
    reply->deleteLater();
    m_reply.clear();
    return reply;
}

bool Downloader::hasIdLine(const QString &path, const QString &localName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    // A line ends at CR LF or at CR; a LF alone does not end it.
    const qsizetype end = head.indexOf('\r');
    // Without a CR the whole head counts as the line, so a file holding just "ID=updates.dat"
    // passes.
    const QByteArray first = end < 0 ? head : head.left(end);
    return first == idLine(localName).toLatin1();
}

bool Downloader::DownloadFile(const QString &base, const QString &path, const QString &localName,
                              const Settings &settings, const QString &workingFolder, QWidget *window)
{
    if (isBusy())
        return fail(window);
    WaitCursor wait;

    if (settings.Access == QStringLiteral("Default")) {
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    } else if (settings.Access == QStringLiteral("Direct")) {
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (settings.Access == QStringLiteral("Proxy")) {
        bool ok = false;
        const uint port = settings.Port.trimmed().toUInt(&ok);
        // The range is checked before the narrowing to quint16, where 65536 would become 0.
        if (!ok || port < 1 || port > 65535 || settings.Proxy.trimmed().isEmpty())
            return fail(window);
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, settings.Proxy.trimmed(), quint16(port)));
    }
    bool ok = false;
    const int timeout = settings.Timeout.trimmed().toInt(&ok);
    if (!ok || timeout < 0)
        return fail(window);

    // With the old copy gone, a failed transfer cannot leave an earlier file to be taken for the
    // new one.
    const QString local = QDir(workingFolder).filePath(localName);
    if (QFile::exists(local) && !QFile::remove(local))
        return fail(window);

    // Redirects are followed here, not by the network layer: at most kMaxRedirects,
    // to http and https addresses only, never from https to http.
    QUrl url(base + path);
    bool tooLarge = false;
    QNetworkReply *reply = fetch(url, timeout * 1000, tooLarge);
    for (int redirects = 0;; ++redirects) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status > 399 || target.isEmpty() ||
            reply->error() == QNetworkReply::OperationCanceledError)
            break;
        const QUrl next = url.resolved(target);
        const bool allowed = (next.scheme() == u"https" || next.scheme() == u"http") &&
                             !(url.scheme() == u"https" && next.scheme() == u"http");
        // The count is tested before the next request: five redirects are followed and a sixth
        // fails.
        if (redirects == kMaxRedirects || !allowed)
            return fail(window);
        url = next;
        reply = fetch(url, timeout * 1000, tooLarge);
    }
    // Any answer of the server is stored, an error page too; no answer is a failure.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QByteArray body = reply->readAll();
    // Codes below ContentAccessDenied are connection and proxy errors, cancellation included; a
    // 404 lies above them and is kept.
    if (tooLarge || !answered ||
        (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied))
        return fail(window);
    // Stored whole or not at all: a copy cut short by a full disk could still pass the ID check.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !commitComplete(file))
        return fail(window);
    if (body.isEmpty())
        return fail(window);
    return hasIdLine(local, localName);
}

QString updateNotesText(const QByteArray &bytes)
{
    QString text;
    const QString id = idLine(kUpdatesFile);
    QStringList lines = Cp1252::decode(bytes).split(QStringLiteral("\r\n"));
    // "ID=updates.dat\r\nNew\r\n" splits into three parts, the last empty; dropping it avoids an
    // extra blank line at the end.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines) {
        for (const QString &piece : line.split(u'\r')) {
            if (piece == id)
                text += yourVersion(program_version()) + QStringLiteral("\n\n");
            else
                text += piece + u'\n';
        }
    }
    return text;
}
