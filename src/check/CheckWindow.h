// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/ConfigCheck.h"

#include <QDialog>

class CommandTable;
class QLabel;
class QTreeWidget;
class WindowSeam;

// The findings of the check of the current setup, in a window beside the main
// window; choosing one shows its tab and selects its row.
class CheckWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CheckWindow(WindowSeam &window, QWidget *parent = nullptr);

    // Run, Check Config.
    void registerCommands(CommandTable &table);

    // Checks the current document and lists what was found.
    void checkNow();
    const QList<CheckFinding> &findings() const { return m_findings; }

private:
    void showFinding(int index);

    WindowSeam &m_window;
    QTreeWidget *m_list = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_detail = nullptr;
    QList<CheckFinding> m_findings;
};
