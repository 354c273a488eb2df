// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QImage;
class QSize;

// The bot characters the editor offers.
namespace BotModels {

// The 32 built-in model names, in the editor's order.
const QStringList &builtIn();

// The model names of "BotList.dat": of each entry the text before its first
// "."; an entry without a "." adds nothing. Entries end at a line end or a
// comma, and enclosing double quotes go. File order, duplicates kept.
QStringList fromBotList(const QByteArray &bytes);

// The names a bot script defines ("scripts/bots.txt", a ".bot" file): the
// value of each "name" key, read token by token as the game reads it (quoted
// strings, "//" and "/* */" comments).
QStringList namesInScript(const QByteArray &bytes);

// The names the scanned game data defines: the bots scan's "botnames/*.txt"
// (name order), then the extracted "scripts/*.bot" files; each name once, only
// names a document can hold and the server's console can take as one word.
QStringList scannedNames(const QString &programFolder);

// The editor's model list: the names the scanned game defines (from
// "BotList.dat" and the bots scan), then the built-in names it does not define,
// each name once without regard to case, the scanned spelling winning; a name
// the server's console cannot take as one word is left out. Before
// any bots scan, the built-in names alone.
struct ModelList
{
    QStringList known;   // the game defines them (all built-in ones before a scan)
    QStringList foreign; // built-in names the scanned game does not define
};
ModelList modelList(const QStringList &botList, const QStringList &scanned);

// The editor's portrait k (1 to 33): one of our own pictures for each built-in
// model, the 33rd for every scanned one, of the given size (drawn by the
// window's look: fragkit_look).
QImage portrait(int k, const QSize &size);

} // namespace BotModels
