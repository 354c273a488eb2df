// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/PlayersPane.h"

#include "bots/ColorNameDelegate.h"
#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "document/WindowSeam.h"
#include "maps/MapCatalogue.h"
#include "platform/AppContext.h"
#include "platform/CaseKey.h"
#include "remote/PlayerTableModel.h"
#include "remote/Rcon.h"
#include "remote/RconClient.h"
#include "remote/RemoteTexts.h"
#include "remote/ServerAddress.h"
#include "remote/ServerStatus.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace RemoteTexts;

namespace {

// How long the datagrams of one "status" may lie apart.
constexpr int kQuietMs = 300;
// A table of 64 players is a few kilobytes in well under a second: a server that
// keeps sending is read after this much, or this long, instead of never.
constexpr qsizetype kMaxTableBytes = 256 * 1024;
constexpr int kMaxTableMs = 2000;

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // An auto-default button could be pressed by Enter in a surrounding dialog, and these buttons
    // act on the server.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The pane talks to the server by two ways: status requests go out through its own RconClient,
// whose answers come to received(), while commands leave through the send function given here.
// Building the pane starts no polling; startPolling() does, or a change of the refresh interval.
PlayersPane::PlayersPane(WindowSeam &window, TargetProvider target, Sender send, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_target(std::move(target))
    , m_send(std::move(send))
    , m_poll(std::make_unique<RconClient>())
    , m_model(std::make_unique<PlayerTableModel>())
{
    setObjectName(u"PlayersPane"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_map = new QLabel(this);
    m_map->setObjectName(u"LblMap"_s);
    layout->addWidget(m_map);
    m_table = new QTableView(this);
    m_table->setObjectName(u"TblPlayers"_s);
    m_table->setModel(m_model.get());
    // Only the name column gets the delegate; the others hold plain text and numbers.
    m_table->setItemDelegateForColumn(PlayerTableModel::Name, new ColorNameDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Rows as high as their text; every column as wide as what it shows, the
    // name taking what is left.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(PlayerTableModel::Name, QHeaderView::Stretch);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setMinimumWidth(360);
    layout->addWidget(m_table);

    auto *playerRow = new QHBoxLayout;
    QPushButton *kickButton = button(this, u"CmdKick"_s, u"&Kick"_s);
    QPushButton *messageButton = button(this, u"CmdMessage"_s, u"&Message..."_s);
    QPushButton *banButton = button(this, u"CmdBan"_s, u"&Ban Address"_s);
    playerRow->addWidget(kickButton);
    playerRow->addWidget(messageButton);
    playerRow->addWidget(banButton);
    layout->addLayout(playerRow);
    auto *allRow = new QHBoxLayout;
    QPushButton *sayButton = button(this, u"CmdSay"_s, u"S&ay..."_s);
    QPushButton *restartButton = button(this, u"CmdRestartMap"_s, u"Res&tart Map"_s);
    QPushButton *changeButton = button(this, u"CmdChangeMap"_s, u"Chan&ge Map..."_s);
    allRow->addWidget(sayButton);
    allRow->addWidget(restartButton);
    allRow->addWidget(changeButton);
    layout->addLayout(allRow);
    auto *refreshRow = new QHBoxLayout;
    auto *refreshLabel = new QLabel(u"Refresh every (seconds, 0 = never):"_s, this);
    m_refresh = new QSpinBox(this);
    m_refresh->setObjectName(u"SpnRefresh"_s);
    m_refresh->setRange(0, 600);
    refreshLabel->setBuddy(m_refresh);
    refreshRow->addWidget(refreshLabel);
    refreshRow->addWidget(m_refresh);
    refreshRow->addStretch();
    layout->addLayout(refreshRow);
    m_note = new QLabel(this);
    m_note->setObjectName(u"LblNote"_s);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    bool ok = false;
    // Text that is no number reads as 5, and a number out of range goes to the nearest end: "900"
    // gives 600, "-3" gives 0.
    const int stored =
        m_window.context().store.read(SettingsStore::kMainSection, kRefreshKey, u"5"_s, 10).toInt(&ok);
    // Set before the signal is connected, so that loading the value neither writes it back nor
    // starts polling.
    m_refresh->setValue(ok ? qBound(0, stored, 600) : 5);
    connect(m_refresh, &QSpinBox::valueChanged, this, [this](int seconds) {
        m_window.context().store.write(SettingsStore::kMainSection, kRefreshKey, QString::number(seconds));
        // Going to 0 while the timer runs has to pass through startPolling() too, since that is
        // what stops the timer. With the timer idle, 0 has nothing to stop.
        if (m_pollTimer.isActive() || seconds > 0)
            startPolling();
    });

    connect(kickButton, &QPushButton::clicked, this, &PlayersPane::kick);
    connect(messageButton, &QPushButton::clicked, this, &PlayersPane::message);
    connect(banButton, &QPushButton::clicked, this, &PlayersPane::banAddress);
    connect(sayButton, &QPushButton::clicked, this, &PlayersPane::say);
    connect(restartButton, &QPushButton::clicked, this, &PlayersPane::restartMap);
    connect(changeButton, &QPushButton::clicked, this, &PlayersPane::changeMap);
    // The player's actions from a pop-up menu too: right click, the Menu key or Shift+F10.
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // The actions work on the selected row and not on the spot clicked, so without a selection
        // there is no menu.
        if (chosenRow() < 0)
            return;
        QMenu menu(this);
        menu.setObjectName(u"MnuPlayer"_s);
        menu.addAction(u"&Kick"_s, this, &PlayersPane::kick);
        menu.addAction(u"&Message..."_s, this, &PlayersPane::message);
        menu.addAction(u"&Ban Address"_s, this, &PlayersPane::banAddress);
        // The position arrives in the coordinates of the viewport, which starts below the header,
        // so it is the viewport that maps it to the screen.
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });

    connect(&m_pollTimer, &QTimer::timeout, this, &PlayersPane::pollNow);
    // Single shot, and started again by each datagram taken in: it runs out only once the server
    // has been silent for the whole interval.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PlayersPane::readTable);
    // Nothing is connected to this timer. noteReply() merely asks whether it still runs, that is,
    // whether a ban was sent within the last two seconds.
    m_banWindow.setSingleShot(true);
    m_banWindow.setInterval(2000);
    connect(m_poll.get(), &RconClient::replied, this, &PlayersPane::received);
}

// Defined here because destroying the unique_ptr members needs the complete types RconClient and
// PlayerTableModel, which the includes above supply.
PlayersPane::~PlayersPane() = default;

int PlayersPane::refreshSeconds() const
{
    return m_refresh->value();
}

// Also serves to restart with a new interval. The first request goes out at once instead of after
// a full interval; with an interval of 0 the timer is left stopped and nothing is asked.
void PlayersPane::startPolling()
{
    m_pollTimer.stop();
    if (m_refresh->value() > 0) {
        m_pollTimer.start(m_refresh->value() * 1000);
        pollNow();
    }
}

// The quiet timer is not stopped, so datagrams that have already come in are still read and shown.
void PlayersPane::stopPolling()
{
    m_pollTimer.stop();
    m_poll->close();
}

void PlayersPane::pollNow()
{
    // The target is asked for anew at each poll, so a changed address or password counts from the
    // next request on. Without a target the poll is skipped and the table keeps its last contents.
    const auto target = m_target();
    if (!target)
        return;
    // Pieces of an earlier answer go before the new request leaves, or they would be joined to its
    // reply.
    m_replies.clear();
    m_repliesBytes = 0;
    m_poll->send(Rcon::statusDatagram(target->password), target->address, target->port);
}

// Collects datagrams until the server falls silent; readTable() then takes them all. With pieces
// arriving at 0, 100 and 250 ms, the table is read at about 550 ms.
void PlayersPane::received(const QByteArray &datagram)
{
    // A long table comes in several datagrams, a row cut between two of them.
    // A datagram that begins a table begins a new answer (two polls crossed):
    // what came before it is an older answer, never joined to this one.
    if (ServerStatus::startsTable(datagram) && !m_replies.isEmpty()) {
        m_replies.clear();
        m_repliesBytes = 0;
    }
    // The clock for the time limit starts with the first piece and, unlike the quiet timer, is not
    // restarted by later ones. The size is checked before a piece is added, so the last one taken
    // may carry the total past the limit.
    if (m_replies.isEmpty())
        m_collecting.start();
    else if (m_repliesBytes >= kMaxTableBytes || m_collecting.elapsed() >= kMaxTableMs)
        return; // the quiet timer runs out and reads what came
    m_replies.append(datagram);
    m_repliesBytes += datagram.size();
    m_quiet.start();
}

void PlayersPane::readTable()
{
    const auto table = ServerStatus::parseStatus(ServerStatus::joinReplies(m_replies));
    // Emptied before the result is looked at, so pieces that could not be parsed do not spoil the
    // next answer. In that case the old table stays on show.
    m_replies.clear();
    m_repliesBytes = 0;
    if (!table)
        return;
    // Has to be read before setTable(), whose model reset clears the selection.
    const int row = chosenRow();
    // The slot identifies the player, as rows shift when others come and go: slot 5 in row 3 is
    // found again in row 2 after someone above has left. With nobody chosen the value is -1.
    const int slot = row >= 0 ? m_model->player(row)->slot : -1;
    m_model->setTable(*table);
    m_map->setText(u"Map: "_s + Rcon::escapeLine(table->map));
    // The chosen player stays chosen while the list changes around them.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->player(r)->slot == slot)
            m_table->selectRow(r);
    }
    // Sent only for an answer that held a table, not for every datagram.
    Q_EMIT answered();
}

// A server without the ban command says so in an ordinary reply, which nothing ties to the command
// that caused it. Hence the time window: "unknown command" is blamed on the ban only shortly after
// one was sent.
void PlayersPane::noteReply(const QString &text)
{
    if (m_banWindow.isActive() && text.contains(u"unknown command"_s, Qt::CaseInsensitive)) {
        // Stopped before the message is shown, so that a second such reply arriving while it is
        // open does not bring up another.
        m_banWindow.stop();
        m_window.context().services.prompter->information(this, kCannotBan);
    }
}

int PlayersPane::chosenRow() const
{
    // The table allows a single selection, so the first row is the only one.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Line breaks and semicolons separate console commands: "hi;map_restart" could be read as two
// commands instead of one line of chat.
bool PlayersPane::isSafeText(const QString &text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u';');
}

// Strips the port from an address as the status table shows it. For "[abc]:5" the closing bracket
// is at index 4, so three characters are taken from index 1, giving "abc".
QString PlayersPane::banAddressOf(const QString &address)
{
    if (address.startsWith(u'[')) // [IPv6]:port
        return address.mid(1, address.indexOf(u']') - 1);
    const qsizetype colon = address.indexOf(u':');
    // Exactly one colon means host and port. Several without brackets mean a bare IPv6 address,
    // where cutting at a colon would destroy it, so it is returned whole, as is text without a
    // colon.
    return colon > 0 && address.count(u':') == 1 ? address.left(colon) : address;
}

// Asks for one line of text to put into a command. Cancel and an empty text both give nullopt, so
// callers send nothing; a returned text has passed isSafeText() and has no double quotes.
std::optional<QString> PlayersPane::askText(const QString &title, const QString &label)
{
    QDialog dialog(this);
    dialog.setObjectName(u"Frm_AskText"_s);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *caption = new QLabel(label, &dialog);
    auto *text = new QLineEdit(&dialog);
    text->setObjectName(u"TxtText"_s);
    text->setMaxLength(kMaxChat);
    // Wide enough for a whole line of chat, as far as the screen allows.
    const QScreen *screen = this->screen();
    // Nine tenths of the screen's free width, less 40 pixels for what surrounds the box: a width
    // of 1920 leaves 1728 - 40 = 1688.
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 - 40 : 1000;
    text->setMinimumWidth(std::min(text->fontMetrics().averageCharWidth() * kMaxChat + 16, room));
    caption->setBuddy(text);
    layout->addWidget(caption);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"CmdOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"CmdCancel"_s);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A refused text stays in its box, to be mended.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || text->text().isEmpty())
            return std::nullopt;
        if (isSafeText(text->text()))
            break;
        m_window.context().services.prompter->information(&dialog, kUnsafeText);
    }
    // The server's console drops every double quote of a line it is sent:
    // each goes as the nearest character it keeps, and that is said.
    QString chosen = text->text();
    if (chosen.contains(u'"')) {
        // One character for one, so the text stays within the length limit set on the box.
        chosen.replace(u'"', u'\'');
        m_note->setText(kQuotesSentAsApostrophes);
    } else {
        // Takes away the note of an earlier text, which would otherwise seem to speak of this one.
        m_note->clear();
    }
    return chosen;
}

// For commands that change what the status table shows; chat goes straight to m_send. The extra
// poll does not depend on the refresh timer, so it comes even with an interval of 0, and having
// this pane as its context it lapses when the pane is destroyed.
void PlayersPane::sendChecked(const QString &command)
{
    m_send(command);
    // A status soon after shows what the command changed.
    QTimer::singleShot(700, this, &PlayersPane::pollNow);
}

void PlayersPane::kick()
{
    const int row = chosenRow();
    if (row < 0) {
        m_window.context().services.prompter->information(this, kChoosePlayer);
        return;
    }
    // A copy, not the model's pointer: a status answer may arrive while the question is open, and
    // setTable() would then replace the rows the pointer leads into. The copy also keeps the
    // command on the player the question named.
    const ServerStatus::Player player = *m_model->player(row);
    if (!m_window.context().services.prompter->questionYesNo(
            this, kickQuestion(Rcon::withoutColours(player.name), player.slot)))
        return;
    // Sent by slot number, since names may be shared and carry colour codes that the question
    // leaves out.
    sendChecked(u"clientkick "_s + QString::number(player.slot));
}

void PlayersPane::message()
{
    const int row = chosenRow();
    if (row < 0) {
        m_window.context().services.prompter->information(this, kChoosePlayer);
        return;
    }
    // Copied for the same reason as in kick(): the table may be replaced while the text is being
    // typed.
    const ServerStatus::Player player = *m_model->player(row);
    if (const auto text = askText(u"Message"_s, u"Message to "_s + Rcon::withoutColours(player.name) + u':'))
        m_send(u"tell "_s + QString::number(player.slot) + u' ' + *text);
}

void PlayersPane::banAddress()
{
    const int row = chosenRow();
    Prompter &prompter = *m_window.context().services.prompter;
    if (row < 0) {
        prompter.information(this, kChoosePlayer);
        return;
    }
    const ServerStatus::Player player = *m_model->player(row);
    const QString address = banAddressOf(player.address);
    // A bot has the word "bot" in place of an address. The address is server text that ends up in
    // a command, so it must pass the same check as typed text, and a space would split it into two
    // arguments.
    if (player.address == u"bot"_s || address.isEmpty() || !isSafeText(address) || address.contains(u' ')) {
        prompter.information(this, kNoAddressToBan);
        return;
    }
    if (!prompter.questionYesNo(this, banQuestion(address, Rcon::withoutColours(player.name))))
        return;
    // Started before the command leaves, so that even an immediate reply falls within the window.
    m_banWindow.start();
    sendChecked(u"banaddr "_s + address);
}

void PlayersPane::say()
{
    if (const auto text = askText(u"Say"_s, u"Say to everyone on the server:"_s))
        m_send(u"say "_s + *text);
}

// Takes no player, so it works without a selection.
void PlayersPane::restartMap()
{
    // Every score is reset: asked first, as Kick, Ban and Change Map are, with No at hand.
    if (!m_window.context().services.prompter->questionYesNo(this, kRestartMapQuestion, Prompter::Icon::Question,
                                                             Prompter::Default::No))
        return;
    sendChecked(u"map_restart"_s);
}

void PlayersPane::changeMap()
{
    // The scanned maps, each with its levelshot, as the map editor knows them.
    const QString programFolder = m_window.context().programFolder;
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(programFolder);
    QList<MapCatalogue::MapChoice> maps;
    QSet<QString> seen; // case keys: a scan may have found tens of thousands of maps
    // ALL_Maps serves as the end of the loop, so only the lists before it are read.
    for (int list = 0; list < MapCatalogue::ALL_Maps; ++list) {
        for (const MapCatalogue::MapChoice &choice : choices.lists[std::size_t(list)]) {
            // A map may be in more than one list. The first entry found for a case key is kept,
            // with its long name and levelshot, and later ones are passed over.
            if (QString key = caseKey(choice.map_name); !seen.contains(key)) {
                seen.insert(std::move(key));
                maps.append(choice);
            }
        }
    }
    Prompter &prompter = *m_window.context().services.prompter;
    if (maps.isEmpty()) {
        prompter.information(this, kNoScannedMaps);
        return;
    }
    // Sorted before the list box is filled: from here on a row number in the box is also the index
    // into maps, so neither may be reordered alone.
    std::sort(maps.begin(), maps.end(), [](const auto &a, const auto &b) {
        return a.map_name.compare(b.map_name, Qt::CaseInsensitive) < 0;
    });
    QDialog dialog(this);
    dialog.setObjectName(u"Frm_ChangeMap"_s);
    dialog.setWindowTitle(u"Change Map"_s);
    auto *layout = new QHBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(u"LstMaps"_s);
    for (const auto &map : maps)
        list->addItem(map.long_name.isEmpty() ? map.map_name : map.map_name + u" - "_s + map.long_name);
    layout->addWidget(list);
    auto *right = new QVBoxLayout;
    auto *picture = new QLabel(&dialog);
    picture->setObjectName(u"PicLevelshot"_s);
    picture->setFixedSize(256, 192);
    picture->setScaledContents(true);
    right->addWidget(picture);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"CmdOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"CmdCancel"_s);
    right->addStretch();
    right->addWidget(buttons);
    layout->addLayout(right);
    // Capturing by reference works because the dialog is run and destroyed within this function,
    // while maps, picture and programFolder still exist.
    connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        // Each picture is read only when its row is chosen, not for all maps in advance. value()
        // gives an empty entry for row -1, where operator[] would not allow it.
        const QImage image = MapCatalogue::readLevelshot(programFolder, maps.value(row).levelshot);
        // A map without a readable levelshot gets an empty pixmap, or the picture of the map
        // chosen before would stay.
        picture->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    });
    connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // After the connection above, so that choosing the first row also loads its picture.
    list->setCurrentRow(0);
    // Ok can be pressed with no row current, and -1 must not reach the index below.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return;
    const QString map = maps[list->currentRow()].map_name;
    // The name comes from a downloaded archive's arena file; the catalogue
    // leaves out what the console cannot take, and so does this.
    if (const QString why = ConsoleName::fault(map, ConsoleName::Kind::Word); !why.isEmpty()) {
        prompter.information(this, unsafeMapName(ConsoleName::shown(map), why));
        return;
    }
    if (!prompter.questionYesNo(this, changeMapQuestion(map)))
        return;
    // A setup that allows cheats keeps them on the new map.
    sendChecked((cheatsOf(m_window.document()) ? u"devmap "_s : u"map "_s) + map);
}
