// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class LocalBotDatabase;
class QAction;
class WindowSeam;

namespace Ui {
class LocalBotDatabaseDialog;
}

// Frm_LocalBotDatabase: the user's own bots, to copy into the current document.
class LocalBotDatabaseDialog : public QDialog
{
    Q_OBJECT

public:
    LocalBotDatabaseDialog(WindowSeam &window, LocalBotDatabase &bots, QWidget *parent = nullptr);
    ~LocalBotDatabaseDialog() override;

    // Shows the window modally; "Add bot to config file" works only when addEnabled.
    void openModal(bool addEnabled);

    void addToConfig();
    void deleteBot();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCaption();
    void showSelectedName();
    // The selected row, from 0; -1 when there is none.
    int selectedRow() const;
    // The selected row for a command; -1 with "Select a bot first" when the list is empty.
    int botToActOn();

    WindowSeam &m_window;
    LocalBotDatabase &m_bots;
    std::unique_ptr<Ui::LocalBotDatabaseDialog> m_ui;
    QAction *m_addAction = nullptr;
};
