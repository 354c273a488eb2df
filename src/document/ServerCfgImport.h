// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class ConfigDocument;

// An existing server config, as operators write them, brought into a
// document: "set"/"seta"/"sets"/"setu" lines become cvar rows in the sections
// the template gives them, the "set dN \"map X ; set nextmap vstr dM\"" chain
// (or a plain "map X") the map rotation, "addbot" lines bot rows; "exec" of
// another file of the same folder is followed. Commands are split and read as
// the game reads them: at ";" and line ends outside double quotes, "//" and
// "/* */" comments left out.
namespace ServerCfgImport {

// What could not be placed: kept in the Info section switched off, and told.
struct Leftover
{
    QString file;
    int line = 0;
    QString text;
    QString reason;
};

struct Result
{
    bool ok = false;
    QString error; // why the config could not be read at all
    QList<Leftover> leftovers;
};

// The largest config file read, and the most files one import follows.
constexpr qint64 kLargestFile = 1 << 20;
constexpr int kMostFiles = 32;

// Fills the (empty) document from the config at path; templateDocument
// tells the sections and descriptions of the cvars it knows.
Result read(const QString &path, const ConfigDocument &templateDocument, ConfigDocument &document);
// The same for the bytes of one config called name; what it executes is not read.
Result read(const QByteArray &bytes, const QString &name, const ConfigDocument &templateDocument,
            ConfigDocument &document);

} // namespace ServerCfgImport
