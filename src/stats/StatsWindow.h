// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/GameLog.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class CommandTable;
class QChartView;
class QLabel;
class QProgressBar;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class WindowSeam;

// Frm_Statistics: who fragged whom on the current setup's server, from its
// game log: the players over all games (sortable, names in their colours), the
// games, and charts of the chosen game's frags over time, the kills by weapon
// and the players per map. The log is read a piece at a time, so the window
// answers while a large one loads, and followed while it grows.
class StatsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit StatsWindow(WindowSeam &window, QWidget *parent = nullptr);
    ~StatsWindow() override;

    // Run, Statistics...
    void registerCommands(CommandTable &table);

    // Opens the log of the current setup's server (asking to add the g_log
    // row when the setup writes none); false when there is nothing to show.
    bool openCurrent();
    // Reads the given logs in order, then follows the last.
    void openLogs(const QStringList &logs);

    const GameLog::Reader &reader() const { return *m_reader; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void readSome();
    void refresh();
    void showGame(int index);

    WindowSeam &m_window;
    std::unique_ptr<GameLog::Reader> m_reader;
    QStringList m_logs;  // still to be read, in order
    qint64 m_offset = 0; // within the first of them
    std::unique_ptr<GameLog::Follower> m_follower;
    QTimer m_reading;
    QTimer m_following;
    QLabel *m_summary = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableView *m_players = nullptr;
    QStandardItemModel *m_playerModel = nullptr;
    QTreeWidget *m_games = nullptr;
    QChartView *m_fragChart = nullptr;
    QChartView *m_weaponChart = nullptr;
    QChartView *m_mapChart = nullptr;
};
