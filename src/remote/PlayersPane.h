// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class PlayerTableModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class RconClient;
class WindowSeam;

// The running server at a glance, beside the remote console's replies: the
// map and the players of a "status" asked every few seconds on a socket of its
// own (so that its replies stay out of the console's output), and the daily
// actions: kick, message and ban a player; say something, restart or change the
// map. Kick, ban and a map change ask first; the commands go through the
// console, where their replies are shown.
class PlayersPane : public QWidget
{
    Q_OBJECT

public:
    struct Target
    {
        QHostAddress address;
        quint16 port = 0;
        QString password;
    };
    // The console's fields as a target; nothing while they name none.
    using TargetProvider = std::function<std::optional<Target>()>;
    // Sends a command through the console; false when it could not be sent.
    using Sender = std::function<bool(const QString &command)>;

    PlayersPane(WindowSeam &window, TargetProvider target, Sender send, QWidget *parent = nullptr);
    ~PlayersPane() override;

    // Asks "status" now and every few seconds (the setting Players_Refresh, 0 = never).
    void startPolling();
    void stopPolling();
    void pollNow();
    // A reply the console showed: a ban the server does not know is said.
    void noteReply(const QString &text);

    void kick();
    void message();
    void banAddress();
    void say();
    void restartMap();
    void changeMap();

    // Text a player is sent may hold blanks and quotes, but no line break or
    // ";", which would start a second console command on the server.
    static bool isSafeText(const QString &text);
    // An address as "banaddr" takes it: without its port.
    static QString banAddressOf(const QString &address);

    PlayerTableModel &model() { return *m_model; }
    int refreshSeconds() const;

Q_SIGNALS:
    // A status table came from the server.
    void answered();

private:
    void received(const QByteArray &datagram);
    void readTable();
    int chosenRow() const;
    std::optional<QString> askText(const QString &title, const QString &label);
    void sendChecked(const QString &command);

    WindowSeam &m_window;
    TargetProvider m_target;
    Sender m_send;
    std::unique_ptr<RconClient> m_poll;
    std::unique_ptr<PlayerTableModel> m_model;
    QList<QByteArray> m_replies;
    qsizetype m_repliesBytes = 0;
    QElapsedTimer m_collecting; // since the first datagram of the table
    QTimer m_pollTimer;
    QTimer m_quiet;
    QTimer m_banWindow;
    QLabel *m_map = nullptr;
    QLabel *m_note = nullptr; // what became of the last text sent
    static constexpr int kMaxChat = 150; // the game cuts a chat line there
    QTableView *m_table = nullptr;
    QSpinBox *m_refresh = nullptr;
};
