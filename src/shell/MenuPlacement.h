// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/CommandTable.h"

#include <QList>
#include <QMap>
#include <QString>

#include <initializer_list>
#include <utility>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

// The menus, pop-up menus and toolbar of the main window, in the order and
// with the captions the window shows, each entry wired to the command of its
// object name. An entry whose command is not registered stays disabled.
class MenuPlacement
{
public:
    MenuPlacement(QMainWindow &window, const CommandTable &commands);

    // Builds everything; the row commands' keys work in lists, renaming in tree.
    void placeAll(QWidget *lists, QWidget *tree);
    // Enables each entry and button whose command is enabled in the state.
    void apply(CommandState state);

    QAction *action(const QString &objectName) const { return m_actions.value(objectName); }
    QMenu *menu(const QString &objectName) const { return m_menus.value(objectName); }
    // The File menu's separator before Exit, hidden with Exit when it pops up on the tree.
    QAction *fileLastSeparator() const { return m_fileLastSeparator; }

private:
    struct Entry
    {
        const char *name; // nullptr: a separator
        const char *caption;
    };
    QMenu *addMenu(QMenu *parent, const char *name, const char *caption);
    QMenu *addPopup(const char *name, const char *caption);
    QAction *place(QMenu *menu, const Entry &entry);
    void placeEntries(QMenu *menu, std::initializer_list<Entry> entries);
    void buildToolbar();
    void placeShortcuts(QWidget *lists, QWidget *tree);

    QMainWindow &m_window;
    const CommandTable &m_commands;
    QToolBar *m_toolbar = nullptr;
    QAction *m_fileLastSeparator = nullptr;
    QMap<QString, QMenu *> m_menus;                // by objectName
    QMap<QString, QAction *> m_actions;            // every entry and button, by objectName
    QList<std::pair<QAction *, QString>> m_placed; // action, command objectName
};
