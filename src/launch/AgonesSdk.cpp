// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/AgonesSdk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Reports a game server's state to a local HTTP sidecar. The public calls only record what is
// wanted and then try next(), which returns at once while a reply or a pause is pending and
// otherwise picks the most urgent open call. send() starts that call; finished() records the
// outcome and either goes on to next() or starts the pause whose timer leads back there. All of it
// runs on the event loop, so sending and retrying need one running.
const QString kPortVariable = u"AGONES_SDK_HTTP_PORT"_s;
// The sidecar answers "{}"; anything much larger is no answer of its.
constexpr qint64 kMaxAnswer = 64 * 1024;

bool isAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

AgonesSdk::AgonesSdk(quint16 port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    // The sidecar is on this machine: no proxy of the pod's stands between.
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &AgonesSdk::next);
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, [this] {
        if (m_shutdownDone)
            return;
        // The flag is set before abort(), because abort() makes the reply emit finished(). There
        // the flag ends a shutdown call quietly; without it the call would be scheduled again.
        m_shutdownDone = true;
        if (m_reply)
            m_reply->abort();
        Q_EMIT shutdownSent(false);
    });
}

bool AgonesSdk::inPod(const QProcessEnvironment &environment)
{
    return environment.contains(kPortVariable);
}

// An unset, empty or blank variable gives the default port. "0", "70000" and "abc" give nothing
// and fill problem, if the caller passed one.
std::optional<quint16> AgonesSdk::portFrom(const QProcessEnvironment &environment, QString *problem)
{
    const QString text = environment.value(kPortVariable).trimmed();
    if (text.isEmpty())
        return kDefaultPort;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        if (problem)
            *problem = kPortVariable + u" is \""_s + text + u"\", which is no port"_s;
        return std::nullopt;
    }
    return quint16(port);
}

// "My Server #1!" first becomes "My_Server__1_" and then "My_Server__1". Cutting to 63 comes
// before trimming the ends, because the cut itself may leave a '-' or '_' last. A text without any
// ASCII letter or digit gives an empty value.
QString AgonesSdk::labelValue(const QString &text)
{
    QString value;
    for (const QChar c : text)
        value += isAlphanumeric(c) || c == u'-' || c == u'_' || c == u'.' ? c : u'_';
    value.truncate(63);
    while (!value.isEmpty() && !isAlphanumeric(value.back()))
        value.chop(1);
    while (!value.isEmpty() && !isAlphanumeric(value.front()))
        value.remove(0, 1);
    return value;
}

void AgonesSdk::ready()
{
    m_wantReady = true;
    next();
}

void AgonesSdk::health()
{
    m_wantHealth = true;
    next();
}

void AgonesSdk::setLabel(const QString &key, const QString &value)
{
    // Only the latest value per key is kept, so values replaced before their turn are not sent.
    m_labels[key] = value;
    next();
}

void AgonesSdk::shutdown(int giveUpMs)
{
    if (m_wantShutdown)
        return;
    m_wantShutdown = true;
    // The clock starts with the request, not with the sending, so it also covers a call still
    // under way that shutdown has to wait for.
    m_giveUp.start(giveUpMs);
    // What was failing may be waiting out a long pause: the last call goes now.
    if (m_pause.isActive()) {
        m_pause.stop();
        m_pauseMs = kFirstPauseMs;
    }
    next();
}

bool AgonesSdk::idle() const
{
    if (m_reply)
        return false;
    if (m_wantShutdown)
        return m_shutdownDone;
    // A ping under way has already cleared m_wantHealth; the reply check above covers it.
    if ((m_wantReady && !m_readyTaken) || m_wantHealth)
        return false;
    for (const auto &[key, value] : m_labels) {
        const auto taken = m_taken.find(key);
        if (taken == m_taken.end() || taken->second != value)
            return false;
    }
    return true;
}

void AgonesSdk::next()
{
    if (m_reply || m_pause.isActive())
        return;
    if (m_wantShutdown) {
        // After the end nothing but the end is worth saying.
        if (!m_shutdownDone)
            send(Call::Shutdown, "POST", u"/shutdown"_s, "{}");
        return;
    }
    if (m_wantReady && !m_readyTaken) {
        send(Call::Ready, "POST", u"/ready"_s, "{}");
        return;
    }
    if (m_wantHealth) {
        // Cleared before sending, so that a ping asked for during the call counts as a new one.
        m_wantHealth = false;
        send(Call::Health, "POST", u"/health"_s, "{}");
        return;
    }
    for (const auto &[key, value] : m_labels) {
        const auto taken = m_taken.find(key);
        if (taken != m_taken.end() && taken->second == value)
            continue;
        // What is sent is remembered apart from m_labels, which may change during the call.
        // finished() then records the value actually sent, and a newer one still differs and goes
        // out next.
        m_labelKey = key;
        m_labelValue = value;
        send(Call::Label, "PUT", u"/metadata/label"_s,
             QJsonDocument(QJsonObject{{u"key"_s, key}, {u"value"_s, value}}).toJson(QJsonDocument::Compact));
        return;
    }
}

void AgonesSdk::send(Call call, const QByteArray &method, const QString &path, const QByteArray &body)
{
    QNetworkRequest request(QUrl(u"http://127.0.0.1:"_s + QString::number(m_port) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // An answer counts only from the sidecar asked: a redirect is no answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Running into the timeout ends the reply with an error, so it takes the same retry path as a
    // refused connection.
    request.setTransferTimeout(kCallTimeoutMs);
    m_call = call;
    m_reply = m_network.sendCustomRequest(request, method, body);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        // Nothing reads the body, so bytesAvailable() grows with the whole answer. Aborting makes
        // an oversized answer count as a failed call.
        if (reply->bytesAvailable() > kMaxAnswer)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void AgonesSdk::finished(QNetworkReply *reply)
{
    // The reply is still emitting its signal, so it must not be deleted directly. m_reply is
    // cleared here because next() sends nothing while it is set.
    reply->deleteLater();
    m_reply.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect such as 302 arrives without a network error, so the status range is what rejects
    // it.
    const bool taken = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QString path = reply->url().path();
    if (m_call == Call::Shutdown && m_shutdownDone)
        return; // given up on already
    if (taken) {
        m_pauseMs = kFirstPauseMs;
        if (m_failing) {
            m_failing = false;
            Q_EMIT said(u"the Agones SDK on 127.0.0.1:"_s + QString::number(m_port) + u" takes calls again"_s);
        }
        switch (m_call) {
        case Call::Shutdown:
            m_shutdownDone = true;
            m_giveUp.stop();
            Q_EMIT shutdownSent(true);
            return;
        case Call::Ready:
            m_readyTaken = true;
            Q_EMIT readyTaken();
            break;
        case Call::Label:
            m_taken[m_labelKey] = m_labelValue;
            break;
        case Call::Health:
            break;
        }
        next();
        return;
    }
    // Only a ping has to be asked for again: the other calls stay open until their success is
    // recorded.
    if (m_call == Call::Health)
        m_wantHealth = true;
    // The operator hears of the first failure in a row only; m_failing holds back the rest until a
    // call is taken.
    if (!m_failing) {
        m_failing = true;
        // Status 0 means that no HTTP answer came, so the network error is the better reason.
        const QString reason = reply->error() != QNetworkReply::NoError && status == 0
                                   ? reply->errorString()
                                   : u"HTTP status "_s + QString::number(status);
        Q_EMIT said(u"the Agones SDK on 127.0.0.1:"_s + QString::number(m_port) + u" does not take "_s + path +
                    u": "_s + reason + u"; trying again"_s);
    }
    // Failures in a row wait 250, 500, 1000, 2000 and then 4000 ms each time, until a taken call
    // sets the pause back to 250.
    m_pause.start(m_pauseMs);
    m_pauseMs = qMin(m_pauseMs * 2, kMaxPauseMs);
}
