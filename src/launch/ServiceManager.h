// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/ServiceUnit.h"
#include "platform/ChildProcess.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

// Installs, lists and removes the units of setups through systemctl. What it
// does is told line by line: each command it ran, and what went wrong. Where
// systemctl is missing or no systemd runs, the unit file stays written and the
// command to start it by hand is told.
class ServiceManager
{
public:
    using Runner = std::function<RunResult(const QString &program, const QStringList &arguments)>;

    ServiceManager(Runner runner, QProcessEnvironment environment);

    struct Report
    {
        bool ok = true;
        QStringList lines;
    };
    Report install(const ServiceUnit::Options &options, bool start);
    Report remove(const QString &name, bool system);

    struct Entry
    {
        QString name;
        bool system = false;
        QString setup;
        ServiceUnit::State state;
    };
    // The units Fragkit wrote, the user's and the system's.
    QList<Entry> list();
    ServiceUnit::State state(const QString &name, bool system);

    // Where the unit of that name is, or empty.
    QString unitFile(const QString &name, bool system) const;

private:
    bool runAll(const QList<QStringList> &commands, Report &report);

    Runner m_run;
    QProcessEnvironment m_environment;
};
