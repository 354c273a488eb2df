// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The console output of the servers started here: one log per port in the
// program folder's "logs", appended to and never cut, each start marked by a
// line of its own. A second server on a port whose server still runs writes
// after it, not over it.
namespace ServerLog {

inline const QString kFolder = QStringLiteral("logs");

// "logs/server-PORT.log" in the program folder.
QString pathFor(const QString &programFolder, quint16 port);

// Marks a start in the log, making the folder (for this user only) when
// needed: the date, the program and its arguments, passwords hidden. False with
// the reason in error.
bool begin(const QString &path, const QString &program, const QStringList &arguments, QString *error = nullptr);

// The arguments with the value of every cvar whose name holds "password" hidden.
QStringList withoutSecrets(const QStringList &arguments);

} // namespace ServerLog
