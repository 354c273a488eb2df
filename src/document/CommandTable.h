// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

// The states of the main window that decide which commands are enabled.
enum class CommandState : unsigned
{
    Initial = 1,     // no node chosen yet
    ModNode = 2,     // a MOD chosen
    Document = 4,    // a document chosen and loaded
    LoadFailure = 8, // a document chosen that could not be loaded
};

// A command a subsystem hands the main window: it is placed by its object
// name in the menus, and by its key on the toolbar.
struct Command
{
    static constexpr unsigned kAlways = 15;

    Command(QString name, QString text, std::function<void()> run, unsigned states = kAlways, QString key = {})
        : objectName(std::move(name))
        , caption(std::move(text))
        , handler(std::move(run))
        , enabledIn(states)
        , toolbarKey(std::move(key))
    {
    }

    QString objectName;
    QString caption;
    std::function<void()> handler;
    unsigned enabledIn = kAlways; // CommandState bits
    QString toolbarKey;           // empty when it has no toolbar button
};

constexpr unsigned operator|(CommandState a, CommandState b)
{
    return unsigned(a) | unsigned(b);
}

// Every registered command of one run.
class CommandTable
{
public:
    void add(Command command) { m_commands.append(std::move(command)); }

    const Command *find(const QString &objectName) const
    {
        for (const Command &c : m_commands) {
            if (c.objectName == objectName)
                return &c;
        }
        return nullptr;
    }

    const Command *forToolbarKey(const QString &key) const
    {
        for (const Command &c : m_commands) {
            if (c.toolbarKey == key)
                return &c;
        }
        return nullptr;
    }

private:
    QList<Command> m_commands;
};
