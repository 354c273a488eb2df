// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How a started program ended.
struct ProcessEnd
{
    int exitCode = 0; // the program's exit code, when it exited
    int signal = 0;   // the signal that ended it, or 0
};

// What a program run to its end said.
struct RunResult
{
    bool started = false;
    int exitCode = -1;
    QString output; // standard output and standard error together
};

// Programs started in a session of their own, so that they outlive this
// program and its terminal, whose end can still be learned while this program runs.
namespace ChildProcess {

// Starts program with the arguments as they stand (no shell), in the working
// folder, its input from /dev/null and its output (both channels) appended to
// the file output; with no output file it shares this program's. The process
// id, or nothing with the reason in error.
std::optional<qint64> start(const QString &program, const QStringList &arguments,
                            const QString &workingFolder, const QString &output = {},
                            QString *error = nullptr);

// How the process ended; nothing while it runs (or when it is not ours to ask).
std::optional<ProcessEnd> ended(qint64 pid);

// Runs a program to its end (a tool such as systemctl), its input /dev/null,
// and keeps what it printed; one that takes longer than the time is killed.
RunResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000);

} // namespace ChildProcess
