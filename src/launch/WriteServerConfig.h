// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConsoleName.h"
#include "platform/ErrorInfo.h"

#include <optional>

#include <QString>
#include <QStringList>

class ConfigDocument;

struct ServerConfigInput
{
    const ConfigDocument *document = nullptr;
    QString current_mod_dir;
    QString rotation_letter;
    QStringList exec_cfg_files; // the ticked extra cfg files, in list order
    QString output_folder;      // where "Fragkit.cfg" and "pbsv.cfg" are written
    bool with_command_line_block = false;
};

struct ServerConfigResult
{
    bool ok = false;
    QString game_arguments;
    QString map_command;
    QString last_error_message;
    bool needs_maps = false;               // the rotation is empty: the Maps tab should be shown
    std::optional<ErrorInfo> system_error; // which file failed, and why, after "Configfile Error"
    QStringList narrowed;                  // files already there that others could read, now private
    // What would have given the server a command of its own; nothing was written.
    std::optional<ConsoleName::Finding> refused;
};

inline const QString kServerConfigFile = QStringLiteral("Fragkit.cfg");
inline const QString kPunkBusterConfigFile = QStringLiteral("pbsv.cfg");
// Where a server that Fragkit watches writes its console output, in the program folder.
inline const QString kNoMapsMessage = QStringLiteral("Please add maps first");
inline const QString kConfigFileError = QStringLiteral("Configfile Error");

// "Fragkit.cfg is not written. TAB tab, row N: MESSAGE".
QString refusalText(const ConsoleName::Finding &finding);

// Turns the document into the game config "Fragkit.cfg", the PunkBuster config
// "pbsv.cfg" (when the command line switches PunkBuster on) and the game's arguments.
ServerConfigResult WriteServerConfig(const ServerConfigInput &input);
