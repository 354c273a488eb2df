// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

#include <map>
#include <optional>

class QNetworkReply;

// The game server's side of Agones' SDK over HTTP. In a pod, the SDK sidecar
// listens on localhost at $AGONES_SDK_HTTP_PORT and hears the game server say
// it is ready, that it is healthy, what its labels are and that it is done.
//
// One call is under way at a time. A call the sidecar does not take (no answer,
// an error status) is tried again after a pause that doubles up to kMaxPauseMs,
// and nothing here ever waits on it: the game runs on whatever the sidecar does.
// Pings asked for while the sidecar is away are one ping when it is back, and a
// label is sent only when it differs from what the sidecar last took.
class AgonesSdk : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 9358;
    static constexpr int kFirstPauseMs = 250;
    static constexpr int kMaxPauseMs = 4000;
    // The longest a call may take before it counts as unanswered.
    static constexpr int kCallTimeoutMs = 2000;

    explicit AgonesSdk(quint16 port, QObject *parent = nullptr);

    // The sidecar's port as the environment gives it: the default when
    // AGONES_SDK_HTTP_PORT is not set; nothing, with the reason, when it is not a port.
    static std::optional<quint16> portFrom(const QProcessEnvironment &environment, QString *problem);
    // Whether the environment is a pod of Agones' (AGONES_SDK_HTTP_PORT set).
    static bool inPod(const QProcessEnvironment &environment);
    // A text made a valid Kubernetes label value: at most 63 letters, digits,
    // '-', '_' and '.', beginning and ending with a letter or digit.
    static QString labelValue(const QString &text);

    quint16 port() const { return m_port; }

    // The server is ready for players; sent once.
    void ready();
    // One health ping.
    void health();
    // The label agones.dev/sdk-KEY.
    void setLabel(const QString &key, const QString &value);
    // The game server is done; sent once, before all else still to send.
    // shutdownSent tells when it was taken, or that it was given up on after
    // giveUpMs.
    void shutdown(int giveUpMs);

    // Nothing left to send.
    bool idle() const;

Q_SIGNALS:
    // A line for the operator: the sidecar stopped taking calls, or takes them again.
    void said(const QString &line);
    void readyTaken();
    void shutdownSent(bool taken);

private:
    enum class Call
    {
        Shutdown,
        Ready,
        Health,
        Label
    };
    void next();
    void send(Call call, const QByteArray &method, const QString &path, const QByteArray &body);
    void finished(QNetworkReply *reply);

    quint16 m_port;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    Call m_call = Call::Health;
    QString m_labelKey;     // the label under way
    QString m_labelValue;
    QTimer m_pause;         // after a call that failed
    int m_pauseMs = kFirstPauseMs;
    bool m_failing = false; // said to the operator, until a call is taken

    bool m_wantReady = false;
    bool m_readyTaken = false;
    bool m_wantHealth = false;
    bool m_wantShutdown = false;
    bool m_shutdownDone = false;
    QTimer m_giveUp;
    std::map<QString, QString> m_labels; // wanted
    std::map<QString, QString> m_taken;  // what the sidecar has
};
