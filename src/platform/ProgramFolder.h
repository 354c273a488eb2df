// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Where the program keeps its own files. In this order: the folder given by
// "--home DIR", $FRAGKIT_HOME, the executable's folder when it already holds
// "Fragkit.ini" (a portable install), else the user's data folder.
namespace ProgramFolder {

QString resolve(const QStringList &arguments, const QProcessEnvironment &environment,
                const QString &executableFolder);

// The value of "--home DIR" or "--home=DIR" among the arguments, if given.
std::optional<QString> homeArgument(const QStringList &arguments);

// Creates the folder when needed and copies in the installation files that are
// missing ("Data", "configs/Default.frk", "Cvars.dat"); never overwrites a file.
bool seed(const QString &folder, ErrorInfo *error = nullptr);

inline const QString kSettingsFile = QStringLiteral("Fragkit.ini");

} // namespace ProgramFolder
