// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A setup kept running by systemd: the unit file "fragkit-NAME.service" that
// runs "fragkit-cli serve" for it, where it goes, and the systemctl commands
// that install, list and remove it. The command line and the window share it.
namespace ServiceUnit {

struct Options
{
    QString name;        // safe already (safeName)
    bool system = false; // a system unit with User=, else a unit of the user's own manager
    QString runAs;       // the account of a system unit
    QString cli;         // the absolute fragkit-cli
    QString programFolder;
    QString document;      // absolute
    QString gameFolder;    // absolute; empty when unknown
    QString homeDirectory; // of the account the server runs as
};

// A setup's name as a unit name's part: letters, digits, "_", "." and "-",
// anything else a "-", at most 64 characters. Empty when nothing is left.
QString safeName(const QString &setupName);
QString unitName(const QString &name);

// One word of a command line as systemd reads it: in double quotes, with "\\",
// "\"", "%" and "$" written so that they stand for themselves.
QString quoted(const QString &word);
// A path of a setting that expands specifiers but not variables (ReadWritePaths=).
QString quotedPath(const QString &path);

// Why systemd would not run the program at that path; empty when it would.
QString executableProblem(const QString &path);
// Why no unit can be written for these options: a program systemd would not
// run, a path with a control character (a line break would start a line of
// its own in the unit), or an account that is no user name. Empty when fine.
QString optionsProblem(const Options &options);

// Why the account of a system unit could not run it: it may not write in the
// program folder or read the document (a 0600 file of the one who installs
// it). The sentence names the command that would let it. Empty when it can,
// and for a user unit.
QString accessProblem(const Options &options);

// The unit's text.
QString unitText(const Options &options);

// Where units go: the user's ($XDG_CONFIG_HOME or ~/.config, then
// systemd/user) or the system's (/etc/systemd/system).
QString unitFolder(bool system, const QProcessEnvironment &environment);

// The setup a unit Fragkit wrote runs; empty for any other file.
QString setupOf(const QString &unitText);

// The systemctl arguments of each step, "--user" first for a user unit.
QList<QStringList> installCommands(const QString &name, bool system, bool start);
QList<QStringList> removeCommands(const QString &name, bool system);
QStringList showCommand(const QString &name, bool system);

// What "systemctl show" says of a unit: its state and the last STATUS= text.
struct State
{
    QString active; // "active (running)", "failed (failed)", ...
    QString status;
};
State parseShow(const QString &output);

} // namespace ServiceUnit
