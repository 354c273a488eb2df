// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StatsWindow.h"

#include "bots/ColorNameDelegate.h"
#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "platform/FileSafety.h"
#include "stats/LogOfSetup.h"
#include "stats/StatsTexts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace {

// A piece of the log per turn of the event loop: the window answers while a large one loads.
constexpr qint64 kPiece = qint64(4) << 20;
// Milliseconds between two looks at the log for new lines, once it has been read to its end.
constexpr int kFollowMs = 2000;

// The view takes ownership of the new chart, so callers fill it through chart() and never replace
// or delete it.
QChartView *chartView(QWidget *parent, const char *name)
{
    auto *view = new QChartView(new QChart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->setVisible(true);
    return view;
}

} // namespace

// Builds the widgets and wires the two timers, but reads nothing: openLogs() starts m_reading,
// which loads the logs piece by piece, and readSome() hands over to m_following at the end. The
// empty reader made here lets the other methods use m_reader without a null check.
StatsWindow::StatsWindow(WindowSeam &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
    , m_reader(std::make_unique<GameLog::Reader>())
{
    setObjectName(u"Frm_Statistics"_s);
    setWindowTitle(u"Statistics"_s);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"LblSummary"_s);
    layout->addWidget(m_summary);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"PrgReading"_s);
    m_progress->hide();
    layout->addWidget(m_progress);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QSplitter(Qt::Vertical, split);
    m_players = new QTableView(left);
    m_players->setObjectName(u"LstPlayers"_s);
    m_playerModel = new QStandardItemModel(0, 6, m_players);
    // refresh() appends its items in this order and sorts by column 1, the frags; a column added
    // or moved here must be changed there too.
    m_playerModel->setHorizontalHeaderLabels(
        {u"Player"_s, u"Frags"_s, u"Deaths"_s, u"Ratio"_s, u"Suicides"_s, u"Games"_s});
    m_players->setModel(m_playerModel);
    m_players->setSortingEnabled(true);
    m_players->setItemDelegateForColumn(0, new ColorNameDelegate(m_players));
    m_players->verticalHeader()->hide();
    m_players->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_players->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_games = new QTreeWidget(left);
    m_games->setObjectName(u"LstGames"_s);
    m_games->setHeaderLabels({u"Map"_s, u"Gametype"_s, u"Winner"_s, u"End"_s});
    m_games->setRootIsDecorated(false);
    auto *charts = new QTabWidget(split);
    charts->setObjectName(u"TabCharts"_s);
    m_fragChart = chartView(charts, "ChtFrags");
    m_weaponChart = chartView(charts, "ChtWeapons");
    m_mapChart = chartView(charts, "ChtMaps");
    charts->addTab(m_fragChart, u"&Frags over time"_s);
    charts->addTab(m_weaponChart, u"&Kills by weapon"_s);
    charts->addTab(m_mapChart, u"&Players per map"_s);
    split->setStretchFactor(1, 1);
    // The players' six columns show whole beside the charts.
    split->setSizes({440, 540});
    layout->addWidget(split, 1);

    // The row of an item is also the index of its game in m_reader->games(), because refresh()
    // adds one item per game in that order. No current item becomes -1, which empties the chart.
    connect(m_games, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { showGame(item ? m_games->indexOfTopLevelItem(item) : -1); });
    // With an interval of 0 the timer fires once per turn of the event loop, so each piece gives
    // way to painting and input before the next.
    m_reading.setInterval(0);
    connect(&m_reading, &QTimer::timeout, this, &StatsWindow::readSome);
    m_following.setInterval(kFollowMs);
    // The game count and the time of the last game are taken before and after the read. The tables
    // and charts are rebuilt only when one of them changed, so a quiet server costs no redraw
    // every two seconds.
    connect(&m_following, &QTimer::timeout, this, [this] {
        const std::size_t games = m_reader->games().size();
        const int seconds = games ? m_reader->games().back().seconds : 0;
        if (m_follower)
            m_follower->readNew(*m_reader);
        if (m_reader->games().size() != games || (games && m_reader->games().back().seconds != seconds))
            refresh();
    });
    resize(980, 620);
}

StatsWindow::~StatsWindow() = default;

void StatsWindow::registerCommands(CommandTable &table)
{
    table.add({u"MnuRun_Statistics"_s, StatsTexts::kStatistics,
               [this] {
                   // A question declined, a row just added or a log not yet there leaves the
                   // window as it was; it is shown only once reading has begun.
                   if (!openCurrent())
                       return;
                   show();
                   raise();
                   activateWindow();
               },
               unsigned(CommandState::Document)});
}

// True only when openLogs() was started. Each call reads the logs again from the beginning.
bool StatsWindow::openCurrent()
{
    AppContext &context = m_window.context();
    ConfigDocument &document = m_window.document();
    GameLog::SetupLog log = GameLog::logOfSetup(document, context.programFolder);
    if (log.name.isEmpty()) {
        // The log is the setup's own row: added only when asked, as an edit of the setup.
        if (!context.services.prompter->questionYesNo(m_window.window(), StatsTexts::kNoLogQuestion))
            return false;
        ConfigDocument noTemplate;
        DocumentEdits::setCvar(document, noTemplate, u"g_log"_s, u"games.log"_s, SectionId::Server,
                               DocumentEdits::Switch::On);
        // Still false after the row is added: the server has to run with it before there is a log
        // to read.
        context.services.prompter->information(m_window.window(), StatsTexts::kLogAdded);
        return false;
    }
    if (!QFileInfo::exists(log.path)) {
        context.services.prompter->information(m_window.window(), StatsTexts::noLogYet(log.path));
        return false;
    }
    openLogs(GameLog::rotatedLogs(log.path));
    return true;
}

// Starts over with the given logs, oldest first, the last being the one the server still writes.
// Both timers stop before the reader and the follower they work on are replaced.
void StatsWindow::openLogs(const QStringList &logs)
{
    m_reading.stop();
    m_following.stop();
    m_reader = std::make_unique<GameLog::Reader>();
    m_follower.reset();
    m_logs = logs;
    m_offset = 0;
    qint64 total = 0;
    for (const QString &log : logs)
        total += QFileInfo(log).size();
    // Counted in KiB because the bar holds an int: a log of 3 GiB is 3221225472 bytes, too many
    // for one, but 3145728 KiB. The least maximum is 1, as a range of 0 to 0 would turn the bar
    // into a busy indicator.
    m_progress->setRange(0, int(std::max<qint64>(1, total >> 10)));
    m_progress->setValue(0);
    m_progress->show();
    m_summary->setText(StatsTexts::reading(logs.value(logs.size() - 1)));
    // The new reader has no games yet, so this clears the tables of what an earlier log left in
    // them.
    refresh();
    m_reading.start();
}

// Reads one piece per call. m_logs is the queue of logs still to read, its first entry the current
// one, and m_offset is the position in that entry.
void StatsWindow::readSome()
{
    if (m_logs.isEmpty()) {
        m_reading.stop();
        return;
    }
    QFile file(m_logs.first());
    QByteArray piece;
    // openRegular() gives a true value on failure. A log that cannot be opened then leaves the
    // piece empty and counts as read to its end, so the queue moves on instead of trying it
    // forever.
    if (!FileSafety::openRegular(file) && file.seek(m_offset))
        piece = file.read(kPiece);
    m_offset += piece.size();
    m_reader->feed(piece);
    m_progress->setValue(m_progress->value() + int(piece.size() >> 10));
    // A full piece means there may be more. A log of 10 MiB comes as 4, 4 and 2 MiB and ends with
    // the third; one of exactly 8 MiB needs a third, empty read to show its end.
    if (piece.size() == kPiece)
        return;
    // This log is read: the next, or the last followed from here on.
    if (m_logs.size() > 1) {
        // Completes a last line without its line end, which would otherwise be joined to the first
        // line of the next log. The last log gets no finish(), since the server may still be
        // writing that line and the follower brings the rest.
        m_reader->finish();
        m_logs.removeFirst();
        m_offset = 0;
        return;
    }
    m_follower = std::make_unique<GameLog::Follower>(m_logs.first());
    // Without this the follower would begin at offset 0 and feed the whole log to the reader a
    // second time.
    m_follower->setPosition(m_offset);
    m_logs.clear();
    m_reading.stop();
    m_progress->hide();
    refresh();
    m_following.start();
}

// A hidden window reads nothing. The menu command starts the reading afresh through openCurrent().
void StatsWindow::hideEvent(QHideEvent *event)
{
    m_following.stop();
    m_reading.stop();
    QDialog::hideEvent(event);
}

// Rebuilds the summary, both tables and the bar charts from the reader's games; the frag chart
// follows from the game selected at the end of the table step.
void StatsWindow::refresh()
{
    const auto &games = m_reader->games();
    m_summary->setText(StatsTexts::summary(int(games.size()), m_reader->lines()));

    const GameLog::Totals totals = GameLog::totalsOf(games);
    // Kills by means, summed over the players: 5 with MOD_ROCKET by one and 3 by another make 8.
    // The map keeps its keys sorted, which fixes the order of the bars.
    QMap<QString, int> weapons;
    for (const GameLog::PlayerTotal &t : totals.players)
        for (auto it = t.weapons.cbegin(); it != t.weapons.cend(); ++it)
            weapons[it.key()] += it.value();
    // Drops the rows but keeps the header labels, which clear() would remove as well.
    m_playerModel->setRowCount(0);
    for (const GameLog::PlayerTotal &t : totals.players) {
        QList<QStandardItem *> row;
        row.append(new QStandardItem(t.name));
        for (const int n : {t.frags, t.deaths}) {
            auto *item = new QStandardItem;
            // Stored as a number, not as text, so that sorting puts 10 above 9.
            item->setData(n, Qt::DisplayRole);
            row.append(item);
        }
        auto *ratio = new QStandardItem;
        // 15 frags and 10 deaths give 1.5; the cast keeps the fraction. Without deaths the frags
        // themselves are the ratio, so 7 and 0 give 7.
        ratio->setData(t.deaths ? double(t.frags) / t.deaths : double(t.frags), Qt::DisplayRole);
        row.append(ratio);
        for (const int n : {t.suicides, t.games}) {
            auto *item = new QStandardItem;
            item->setData(n, Qt::DisplayRole);
            row.append(item);
        }
        m_playerModel->appendRow(row);
    }
    m_players->sortByColumn(1, Qt::DescendingOrder);
    m_players->resizeColumnsToContents();

    // Must be read before clear(), which takes the current item away with the rest.
    const int chosen = m_games->currentItem() ? m_games->indexOfTopLevelItem(m_games->currentItem()) : -1;
    m_games->clear();
    for (const GameLog::Game &game : games) {
        const GameLog::Player *winner = game.winner();
        // The constructor appends the item to the tree, which owns it. The reason in the log comes
        // first; without one, the shutdown flag decides between the two fixed texts.
        new QTreeWidgetItem(
            m_games, {game.map, game.gametype, winner ? GameLog::plainName(winner->name) : QString(),
                      game.endReason.isEmpty() ? (game.shutdown ? StatsTexts::kEnded : StatsTexts::kCutShort)
                                               : game.endReason});
    }
    // Keeps the chosen row across a refresh, else takes the newest game: with 10 games and nothing
    // chosen, row 9. Setting the current item also draws its chart, through showGame().
    if (!games.empty())
        m_games->setCurrentItem(m_games->topLevelItem(
            chosen >= 0 && chosen < int(games.size()) ? chosen : int(games.size()) - 1));

    QChart *weaponChart = m_weaponChart->chart();
    // Series and axes belong to the last refresh; left in place, each refresh would add another
    // set.
    weaponChart->removeAllSeries();
    for (QAbstractAxis *axis : weaponChart->axes())
        weaponChart->removeAxis(axis);
    auto *kills = new QBarSet(u"Kills"_s);
    QStringList names;
    for (auto it = weapons.cbegin(); it != weapons.cend(); ++it) {
        // Works on a copy of the key: "MOD_ROCKET" becomes "rocket". Names and values are appended
        // in step, as a bar finds its category by position alone.
        names.append(QString(it.key()).remove(u"MOD_"_s).toLower());
        *kills << it.value();
    }
    auto *weaponBars = new QBarSeries;
    weaponBars->append(kills);
    weaponChart->addSeries(weaponBars);
    auto *weaponAxis = new QBarCategoryAxis;
    weaponAxis->append(names);
    // The axis has to be in the chart before the series is attached to it, here and for the axes
    // below.
    weaponChart->addAxis(weaponAxis, Qt::AlignBottom);
    weaponBars->attachAxis(weaponAxis);
    auto *killAxis = new QValueAxis;
    weaponChart->addAxis(killAxis, Qt::AlignLeft);
    weaponBars->attachAxis(killAxis);

    QChart *mapChart = m_mapChart->chart();
    mapChart->removeAllSeries();
    for (QAbstractAxis *axis : mapChart->axes())
        mapChart->removeAxis(axis);
    auto *players = new QBarSet(u"Players"_s);
    QStringList maps;
    for (auto it = totals.maps.cbegin(); it != totals.maps.cend(); ++it) {
        // Skipped before either list grows, so that maps and bars stay in step. The players are a
        // set of keys: somebody who played five games on a map counts once.
        if (it->players.isEmpty())
            continue; // a game nobody played in
        maps.append(it.key());
        *players << it->players.size();
    }
    auto *mapBars = new QBarSeries;
    mapBars->append(players);
    mapChart->addSeries(mapBars);
    auto *mapAxis = new QBarCategoryAxis;
    mapAxis->append(maps);
    mapChart->addAxis(mapAxis, Qt::AlignBottom);
    mapBars->attachAxis(mapAxis);
    auto *countAxis = new QValueAxis;
    mapChart->addAxis(countAxis, Qt::AlignLeft);
    mapBars->attachAxis(countAxis);
}

// Draws the frags of one game over its time. The old lines and axes go first, so an index of -1 or
// one past the games leaves no lines behind.
void StatsWindow::showGame(int index)
{
    QChart *chart = m_fragChart->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    const auto &games = m_reader->games();
    if (index < 0 || index >= int(games.size()))
        return;
    const GameLog::Game &game = games[std::size_t(index)];
    chart->setTitle(game.map);
    // A line per player: its frags so far, at each frag.
    QList<QLineSeries *> lines;
    // Frags so far by player index, in step with lines and game.players.
    QList<int> counts;
    for (const GameLog::Player &p : game.players) {
        auto *line = new QLineSeries;
        line->setName(GameLog::plainName(p.name));
        line->append(0, 0);
        lines.append(line);
        counts.append(0);
    }
    // Games older than the last kFragGames keep no frags, so their players get flat lines at 0. An
    // index outside the players is passed over.
    for (const GameLog::Game::Frag &frag : game.frags) {
        if (frag.player < 0 || frag.player >= lines.size())
            continue;
        // Frags at 30 and 75 seconds add the points (30, 1) and (75, 2) after the start at (0, 0).
        lines[frag.player]->append(frag.seconds, ++counts[frag.player]);
    }
    auto *time = new QValueAxis;
    time->setTitleText(u"seconds"_s);
    // At least 1, so that a game without any time still has an axis with some length.
    time->setRange(0, std::max(1, game.seconds));
    auto *frags = new QValueAxis;
    frags->setTitleText(u"frags"_s);
    // An empty list has no largest element to read, hence the 1 for a game without players.
    frags->setRange(0, std::max(1, counts.isEmpty() ? 1 : *std::max_element(counts.cbegin(), counts.cend())));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(frags, Qt::AlignLeft);
    for (int i = 0; i < lines.size(); ++i) {
        // Carries the line on at its final count to the end of the game; otherwise it would stop
        // at the player's last frag.
        lines[i]->append(game.seconds, counts[i]);
        chart->addSeries(lines[i]);
        lines[i]->attachAxis(time);
        lines[i]->attachAxis(frags);
    }
}
