// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteConsoleWindow.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "remote/PlayersPane.h"
#include "remote/Rcon.h"
#include "remote/RconClient.h"
#include "remote/RemoteTexts.h"
#include "remote/ServerAddress.h"
#include "ui_RemoteConsoleWindow.h"

#include <QKeyEvent>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>

using namespace RemoteTexts;
using namespace Qt::StringLiterals;

// Runs the remote console dialog: it sends commands to a game server, shows the replies and keeps
// the address and password between runs. Typed commands, the status and info buttons and the
// actions of the players pane all go through send, which reads the target from the fields, hands
// the datagram to m_client and starts m_noReply. Each accepted datagram comes back through
// received, which stops that timer and appends the text. The menu command loads the password
// before it shows the window; ok saves the fields, closes the socket and hides it.
RemoteConsoleWindow::RemoteConsoleWindow(WindowSeam &window, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_window(window)
    , m_ui(std::make_unique<Ui::RemoteConsoleWindow>())
    , m_client(std::make_unique<RconClient>())
{
    m_ui->setupUi(this);
    QFont courier(u"Courier New"_s);
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(8.25);
    m_ui->OntvData->setFont(courier);
    // Zero means no limit on lines; received limits the output by characters instead.
    m_ui->OntvData->setMaximumBlockCount(0);
    connect(m_ui->Cmd_Send, &QPushButton::clicked, this, &RemoteConsoleWindow::sendCommand);
    connect(m_ui->Cmd_Status, &QPushButton::clicked, this, &RemoteConsoleWindow::sendStatus);
    connect(m_ui->Cmd_Info, &QPushButton::clicked, this, &RemoteConsoleWindow::sendInfo);
    connect(m_ui->Cmd_Ok, &QPushButton::clicked, this, &RemoteConsoleWindow::ok);
    connect(m_ui->ZendData, &QLineEdit::returnPressed, this, &RemoteConsoleWindow::sendCommand);
    connect(m_ui->Cmd_Server, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { m_ui->ZendData->setText(item->text(0)); });
    connect(m_ui->Cmd_FromSetup, &QPushButton::clicked, this, &RemoteConsoleWindow::fillFromSetup);
    // The players pane beside the replies, shown once a server answered.
    m_players = new PlayersPane(
        window,
        [this]() -> std::optional<PlayersPane::Target> {
            // Quiet, so that a bad port or an unknown host in the fields opens no message box when
            // the pane asks by itself.
            const auto where = target(true);
            if (!where)
                return std::nullopt;
            return PlayersPane::Target{where->first, where->second, m_ui->Txt_Passw->text()};
        },
        [this](const QString &command) {
            // Goes to send and not sendCommand, so an action of the pane neither enters the
            // history nor empties the command box.
            return send(Rcon::commandDatagram(m_ui->Txt_Passw->text(), command));
        },
        this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"SplitReplies"_s);
    // Taken before the widget leaves the layout, where it would no longer be found; the splitter
    // then goes into the same place.
    const int at = m_ui->right->indexOf(m_ui->OntvData);
    m_ui->right->removeWidget(m_ui->OntvData);
    splitter->addWidget(m_ui->OntvData);
    splitter->addWidget(m_players);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    m_ui->right->insertWidget(at, splitter, 1);
    // The target's fields keep the width of what they hold; the replies and the
    // pane share what is left. The window is as large from the start as with the
    // pane, which thus takes its place without moving anything.
    const QFontMetrics metrics(m_ui->Txt_IP->font());
    m_ui->Txt_IP->setMinimumWidth(metrics.horizontalAdvance(u"255.255.255.255.xx"_s));
    m_ui->Txt_Port->setMinimumWidth(metrics.horizontalAdvance(u"655350"_s) + 16);
    m_ui->Txt_Passw->setMinimumWidth(metrics.horizontalAdvance(u"\u25cf"_s.repeated(14)) + 16);
    m_ui->OntvData->setMinimumSize(320, 320);
    m_ui->layout->setStretch(0, 0);
    m_ui->layout->setStretch(1, 1);
    // Must come before the pane is hidden, as a hidden widget adds nothing to the size hint.
    resize(sizeHint());
    m_players->hide();
    // Polling starts with the window and not with the pane, so the first table can bring up a pane
    // that is still hidden.
    connect(m_players, &PlayersPane::answered, m_players, &QWidget::show);
    m_ui->ZendData->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText, so the sources set by
    // loadPassword and takeSetup are not overwritten.
    connect(m_ui->Txt_Passw, &QLineEdit::textEdited, this, [this] { m_passwordSource = PasswordSource::Typed; });
    connect(m_client.get(), &RconClient::replied, this, &RemoteConsoleWindow::received);
    connect(m_client.get(), &RconClient::failed, this, [this](const QString &reason) {
        m_window.context().services.prompter->information(this, reason);
    });
    // Said beside the replies, never among them.
    m_noReply.setSingleShot(true);
    m_noReply.setInterval(2000);
    connect(&m_noReply, &QTimer::timeout, this, [this] {
        // Names the address of the last send, as the fields may have been edited in the meantime.
        m_ui->Lbl_Status->setText(
            noReply(m_client->address().toString() + u':' + QString::number(m_client->port())));
    });
}

RemoteConsoleWindow::~RemoteConsoleWindow() = default;

void RemoteConsoleWindow::registerCommands(CommandTable &table)
{
    table.add({u"MnuRun_StartRemoteControl"_s, u"Start Remote Control"_s, [this] {
                   // Comes before show, so that the password field is filled when showEvent starts
                   // the polling.
                   loadPassword();
                   show();
                   raise();
                   activateWindow();
               }});
}

void RemoteConsoleWindow::load()
{
    AppContext &context = m_window.context();
    // Address and port are filled here with defaults for a first run; the password waits for
    // loadPassword.
    m_ui->Txt_IP->setText(
        context.store.read(SettingsStore::kMainSection, u"Server_IP"_s, u"localhost"_s, 100));
    m_ui->Txt_Port->setText(
        context.store.read(SettingsStore::kMainSection, u"Server_Port"_s, u"27960"_s, 100));
    buildTree();
}

void RemoteConsoleWindow::loadPassword()
{
    // Asked when the window is first shown, not at start-up: the desktop's store
    // may take its time to answer, and most runs never open the console.
    if (m_passwordLoaded)
        return;
    // Set before the reading, whatever it finds, so that opening the window again never replaces a
    // password the user has typed since.
    m_passwordLoaded = true;
    AppContext &context = m_window.context();
    // The credential store first, else an old value of the settings file; with
    // neither, the open setup's target as From Setup takes it, else the default.
    auto kept = context.services.credentials->read(kPasswordKey);
    if (!kept) {
        const QString old = context.store.read(SettingsStore::kMainSection, kPasswordKey, QString(), 100);
        // An empty value in the settings counts as none, which leaves the way open to the setup
        // and the default.
        if (!old.isEmpty())
            kept = old;
    }
    if (kept) {
        m_ui->Txt_Passw->setText(*kept);
        m_passwordSource = PasswordSource::Kept;
        return;
    }
    m_ui->Txt_Passw->setText(RemoteTexts::kDefaultPassword);
    m_passwordSource = PasswordSource::Default;
    // Comes after the default is in place, because takeSetup changes the password only when the
    // setup names one. Its result is not needed: with no setup open, the default and the loaded
    // address stay.
    takeSetup();
}

bool RemoteConsoleWindow::takeSetup()
{
    const ConfigDocument &document = m_window.document();
    // Without a file name no setup is open: no field is touched, and the caller decides whether to
    // say so.
    if (document.current_file_name.isEmpty())
        return false;
    const ServerAddress where = serverAddressOf(document);
    m_ui->Txt_IP->setText(where.address.toString());
    m_ui->Txt_Port->setText(QString::number(where.port));
    const QString password = rconPasswordOf(document);
    // Address and port are replaced in any case, but a setup without a password leaves both the
    // field and its source as they were.
    if (!password.isEmpty()) {
        m_ui->Txt_Passw->setText(password);
        m_passwordSource = PasswordSource::Setup;
        const int node = m_window.selectedNode();
        // Kept for the message received shows when the server refuses this password: the name of
        // the selected node, or the file's name when no node above 0 is selected.
        m_passwordSetup = node > 0 ? m_window.treeModel().node(node).text : document.current_file_name;
    }
    return true;
}

void RemoteConsoleWindow::buildTree()
{
    // Lets load run again without doubling the entries. The items made below belong to their
    // parents and go with them.
    m_ui->Cmd_Server->clear();
    auto add = [](QTreeWidgetItem *parent, const QStringList &names) {
        for (const QString &name : names)
            new QTreeWidgetItem(parent, {name});
    };
    auto *commands = new QTreeWidgetItem(m_ui->Cmd_Server, {u"COMMANDS"_s});
    add(commands, {u"addip"_s,       u"bind"_s,         u"bindlist"_s,    u"changeVectors"_s, u"cmdlist"_s,
                   u"cvarlist"_s,    u"cvar_restart"_s, u"dir"_s,         u"devmap"_s,        u"dumpuser"_s,
                   u"echo"_s,        u"exec"_s,         u"heartbeat"_s,   u"in_restart"_s,    u"kick"_s,
                   u"killserver"_s,  u"map"_s,          u"map_restart"_s, u"meminfo"_s,       u"midiinfo"_s,
                   u"net_restart"_s, u"path"_s,         u"quit"_s,        u"removeip"_s,      u"reset"_s,
                   u"serverinfo"_s,  u"say"_s,          u"sectorlist"_s,  u"set"_s,           u"seta"_s,
                   u"sets"_s,        u"setu"_s,         u"spdevmap"_s,    u"spmap"_s,         u"status"_s,
                   u"systeminfo"_s,  u"toggle"_s,       u"touchFile"_s,   u"unbind"_s,        u"unbindall"_s,
                   u"vminfo"_s,      u"vstr"_s,         u"wait"_s,        u"writeconfig"_s});
    auto *variables = new QTreeWidgetItem(m_ui->Cmd_Server, {u"VARIABLES"_s});
    add(new QTreeWidgetItem(variables, {u"BOTS"_s}),
        {u"bot_enable"_s, u"bot_fastchat"_s, u"bot_grapple"_s, u"bot_groundOnly"_s, u"bot_minplayers"_s,
         u"bot_nochat"_s, u"bot_rocketjump"_s});
    add(new QTreeWidgetItem(variables, {u"GAME"_s}),
        {u"capturelimit"_s,        u"fraglimit"_s,       u"timelimit"_s,          u"fs_game"_s,
         u"g_allowVote"_s,         u"g_banIPs"_s,        u"g_dowarmup"_s,         u"g_gametype"_s,
         u"g_gravity"_s,           u"g_forcerespawn"_s,  u"g_friendlyFire"_s,     u"g_inactivity"_s,
         u"g_knockback"_s,         u"g_log"_s,           u"g_logSync"_s,          u"g_needpass"_s,
         u"g_password"_s,          u"g_weaponrespawn"_s, u"g_quadfactor"_s,       u"g_spskill"_s,
         u"g_syncronousClients"_s, u"g_teamAutoJoin"_s,  u"g_teamForceBalance"_s, u"g_warmup"_s});
    add(new QTreeWidgetItem(variables, {u"NETWORK"_s}),
        {u"net_ip"_s, u"net_noipx"_s, u"net_noudp"_s, u"net_port"_s, u"net_socksEnabled"_s,
         u"net_socksPassword"_s, u"net_socksPort"_s, u"net_socksServer"_s, u"net_socksUsername"_s});
    add(new QTreeWidgetItem(variables, {u"SERVER"_s}),
        {u"com_hunkMegs"_s, u"dedicated"_s,       u"logfile"_s,    u"rconpassword"_s, u"sv_allowDownload"_s,
         u"sv_cheats"_s,    u"sv_floodprotect"_s, u"sv_fps"_s,     u"sv_hostname"_s,  u"sv_master1"_s,
         u"sv_master2"_s,   u"sv_master3"_s,      u"sv_master4"_s, u"sv_master5"_s,   u"sv_maxclients"_s,
         u"sv_maxPing"_s,   u"sv_maxRate"_s,      u"sv_minPing"_s, u"sv_pure"_s,      u"sv_reconnectlimit"_s,
         u"sv_timeout"_s,   u"sv_zombieTime"_s});
}

void RemoteConsoleWindow::sendCommand()
{
    const QString command = m_ui->ZendData->text();
    // After a failed send the command stays in the box, to be sent again, and the history does not
    // change.
    if (!send(Rcon::commandDatagram(m_ui->Txt_Passw->text(), command)))
        return;
    // Only a direct repeat is left out: status, status, map gives two entries, but status, map,
    // status gives three.
    if (!command.isEmpty() && (m_history.isEmpty() || m_history.last() != command))
        m_history.append(command);
    // One past the newest entry, so that the first Up brings back the command just sent.
    m_historyPosition = int(m_history.size());
    // Sent is done: the next command starts in an empty box, the history keeps this one.
    m_ui->ZendData->clear();
}

void RemoteConsoleWindow::sendStatus()
{
    // The result can be ignored, since send has already told the user of a failure.
    send(Rcon::statusDatagram(m_ui->Txt_Passw->text()));
}

void RemoteConsoleWindow::sendInfo()
{
    send(Rcon::infoDatagram(m_ui->Txt_Passw->text()));
}

void RemoteConsoleWindow::fillFromSetup()
{
    if (!takeSetup())
        m_window.context().services.prompter->information(this, kNoSetup);
}

int RemoteConsoleWindow::droppedDatagrams() const
{
    return m_client->dropped();
}

std::optional<std::pair<QHostAddress, quint16>> RemoteConsoleWindow::target(bool quiet)
{
    // Checked before the host, so a bad port is refused without waiting for a name lookup.
    const auto port = Rcon::port(m_ui->Txt_Port->text());
    Prompter &prompter = *m_window.context().services.prompter;
    if (!port) {
        if (!quiet)
            prompter.information(this, kBadPort);
        return std::nullopt;
    }
    const QString host = m_ui->Txt_IP->text().trimmed();
    QString reason;
    const auto address = Rcon::resolve(host, &reason);
    if (!address) {
        if (!quiet)
            prompter.information(this, hostNotFound(host, reason));
        return std::nullopt;
    }
    // Both parts are valid here; callers get either a complete target or nothing.
    return std::pair{*address, *port};
}

bool RemoteConsoleWindow::send(const QByteArray &datagram)
{
    // Without Chk_Scroll the box holds only the replies since the last send. It is emptied before
    // the target is checked, so a failed send clears it too.
    if (!m_ui->Chk_Scroll->isChecked())
        m_ui->OntvData->clear();
    m_ui->Lbl_Status->clear();
    const auto where = target(false);
    if (!where)
        return false;
    // The socket stays open: the replies to the last command may still come.
    QString reason;
    // From here on the client hears only this address and port; late replies from a server asked
    // before are dropped.
    if (!m_client->send(datagram, where->first, where->second, &reason)) {
        m_window.context().services.prompter->information(this, reason);
        return false;
    }
    // Starting a running timer begins it anew, so the two seconds count from the last send. A
    // failed send never gets here and so is not reported as unanswered.
    m_noReply.start();
    return true;
}

void RemoteConsoleWindow::received(const QByteArray &datagram)
{
    m_noReply.stop();
    m_ui->Lbl_Status->clear();
    QString text;
    // This runs once per datagram, so a long reply that comes in several parts gets a separator
    // before each part.
    if (m_ui->Chk_Scroll->isChecked())
        text = kSeparator + u"\r\n"_s;
    const QString reply = Rcon::shownReply(datagram);
    m_players->noteReply(reply);
    // A reply of any kind brings up the pane, not only a status table.
    m_players->show();
    text += reply;
    // Trimmed, because a reply may carry line ends around the message. The comparison uses the
    // bare reply, not text, which may begin with the separator.
    if (reply.trimmed() == Rcon::kBadPassword) {
        // Indexed by m_passwordSource, so the order must stay in step with the values of
        // PasswordSource: the default, the kept, the setup's and the typed password.
        const QString said[] = {kRefusedDefault, kRefusedKept, refusedSetup(m_passwordSetup), kRefusedTyped};
        m_ui->Lbl_Status->setText(said[int(m_passwordSource)]);
    }
    // The text box shows line ends as its own; the reply's CR LF become one break.
    QTextCursor end(m_ui->OntvData->document());
    // A cursor of its own puts the text at the end wherever the user has clicked or selected in
    // the box.
    end.movePosition(QTextCursor::End);
    end.insertText(text.replace(u"\r\n"_s, u"\n"_s));
    // The limit is applied after the insertion and from the front: when the text is 50 characters
    // over kMaxOutput, the oldest 50 go and the newest stay.
    const int excess = m_ui->OntvData->document()->characterCount() - kMaxOutput;
    if (excess > 0) {
        QTextCursor start(m_ui->OntvData->document());
        // The new cursor stands at 0; keeping the anchor there selects the first excess
        // characters.
        start.setPosition(excess, QTextCursor::KeepAnchor);
        start.removeSelectedText();
    }
    m_ui->OntvData->moveCursor(QTextCursor::End);
    m_ui->OntvData->ensureCursorVisible();
}

void RemoteConsoleWindow::ok()
{
    AppContext &context = m_window.context();
    ErrorInfo error;
    // The second write runs only if the first succeeded, so error holds the reason of the one that
    // failed. A failure here does not stop the password from being saved or the window from
    // closing.
    if (!context.store.write(SettingsStore::kMainSection, u"Server_IP"_s, m_ui->Txt_IP->text(), &error) ||
        !context.store.write(SettingsStore::kMainSection, u"Server_Port"_s, m_ui->Txt_Port->text(), &error))
        context.services.prompter->critical(this, error.generalErrorText());
    // The password goes to the credential store only; an old copy in the settings
    // file goes only once the store has taken it.
    if (context.services.credentials->write(kPasswordKey, m_ui->Txt_Passw->text())) {
        // Read first, so the settings are changed only when an old copy is there.
        if (!context.store.read(SettingsStore::kMainSection, kPasswordKey, QString(), 100).isEmpty())
            context.store.remove(SettingsStore::kMainSection, kPasswordKey);
    } else if (!m_toldNotRemembered) {
        // Said once in the life of the window, not at every closing.
        m_toldNotRemembered = true;
        context.services.prompter->information(this, kNotRemembered);
    }
    // With the socket gone no late reply reaches the hidden window, and with the timer stopped no
    // missing one is reported there. The next send opens a new socket.
    m_client->close();
    m_noReply.stop();
    hide();
}

void RemoteConsoleWindow::reject()
{
    // Escape and the title bar's close button end up here, so they save and close just as the OK
    // button does.
    ok();
}

void RemoteConsoleWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Tied to the event and not to the menu command, so polling starts however the window comes to
    // be shown.
    m_players->startPolling();
}

void RemoteConsoleWindow::hideEvent(QHideEvent *event)
{
    // The counterpart of showEvent: no status is asked for while the window is hidden.
    m_players->stopPolling();
    QDialog::hideEvent(event);
}

bool RemoteConsoleWindow::eventFilter(QObject *watched, QEvent *event)
{
    // An empty history leaves the arrow keys to the edit box.
    if (watched == m_ui->ZendData && event->type() == QEvent::KeyPress && !m_history.isEmpty()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The position runs from 0 to the size, one past the newest entry. With three entries
            // and position 3, Up gives 2, the newest; Down from there gives 3 again, and further
            // presses stay at the ends.
            m_historyPosition =
                qBound(0, m_historyPosition + (key == Qt::Key_Up ? -1 : 1), int(m_history.size()));
            // At the position past the last entry, value returns an empty string, so Down after
            // the newest command empties the box.
            m_ui->ZendData->setText(m_history.value(m_historyPosition));
            // Stops the key here, so the edit box does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
