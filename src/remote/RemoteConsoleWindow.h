// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QStringList>
#include <QTimer>

#include <optional>

#include <memory>

class CommandTable;
class PlayersPane;
class RconClient;
class WindowSeam;

namespace Ui {
class RemoteConsoleWindow;
}

// Frm_Remote: rcon commands to a running server, and its replies.
class RemoteConsoleWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RemoteConsoleWindow(WindowSeam &window, QWidget *parent = nullptr);
    ~RemoteConsoleWindow() override;

    // Run, Start Remote Control: shows the window, not modal.
    void registerCommands(CommandTable &table);
    // The load at start-up: the remembered target and the command tree.
    void load();

    void sendCommand();
    void sendStatus();
    void sendInfo();
    // Takes the address, port and rcon password of the current setup.
    void fillFromSetup();
    // Datagrams that were not a reply of the server asked.
    int droppedDatagrams() const;
    PlayersPane &players() { return *m_players; }

    // The output keeps at most this many characters, dropping the oldest.
    static constexpr int kMaxOutput = 4 * 1024 * 1024;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildTree();
    void loadPassword();
    bool send(const QByteArray &datagram);
    // The fields as a target: address, port and password; nothing (said) when they name none.
    std::optional<std::pair<QHostAddress, quint16>> target(bool quiet);
    void received(const QByteArray &datagram);
    void ok();
    // The close box and Escape leave as Ok does.
    void reject() override;

    WindowSeam &m_window;
    std::unique_ptr<Ui::RemoteConsoleWindow> m_ui;
    std::unique_ptr<RconClient> m_client;
    PlayersPane *m_players = nullptr;
    QTimer m_noReply;
    QStringList m_history;
    int m_historyPosition = 0;
    bool m_toldNotRemembered = false;
    bool m_passwordLoaded = false;
    // Where the password in its field came from, for a reply that refuses it.
    enum class PasswordSource
    {
        Default,
        Kept,
        Setup,
        Typed
    };
    PasswordSource m_passwordSource = PasswordSource::Default;
    QString m_passwordSetup; // the setup it was taken from
    // Takes the setup's address, port and password; false when no setup is open.
    bool takeSetup();
};
