// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LineReader;
class LineWriter;
class QImage;
class QIODevice;

#include <array>
#include <optional>

// "Maplist.dat": every arena entry of the extracted ".arena" scripts, one
// block per arena, each key padded to column 24; and its reader for the map editor.
namespace MapCatalogue {

// Removes leading and trailing spaces and tabs, in any mix.
QString TrimBlanks(QStringView text);
// Removes every tab, then leading and trailing spaces.
QString StripTabs(QStringView text);

// The lines one source line of an arena script gives in "Maplist.tmp": the
// stripped, lower-cased line; or, when it holds a brace together with other text,
// its pieces, one per brace and one per key/value pair, read as the game reads them.
QStringList tempLines(QStringView sourceLine);
// The catalogue lines of one "Maplist.tmp" line: none, one, or "}" and an empty line.
QStringList catalogueLines(QStringView tempLine);

// The largest arena script read; a larger one is passed over.
constexpr qint64 kMaxScript = 1024 * 1024;

// Turns the working folder's scripts/*.arena files (name order) into
// "Maplist.dat", by way of "Maplist.tmp". False on a read or write failure:
// "Maplist.dat" then holds what was written so far and "Maplist.tmp" stays.
// An arena whose map name the server's console cannot take is left out, and
// leftOut gets "scripts/FILE: the map "NAME" holds ..." for it.
bool BuildMapCatalogue(const QString &workingFolder, ErrorInfo *error = nullptr,
                       QStringList *leftOut = nullptr);
// The same from the "Maplist.tmp" lines of the scripts, already made
// (writeArenaLines of each, in name order), as the scanner makes them while it
// reads the archives.
bool WriteMapCatalogue(const QString &workingFolder, const QList<QByteArrayView> &tempLines,
                       ErrorInfo *error = nullptr);
// Its two steps, on any device: the "Maplist.tmp" lines of one arena script
// (scripts/NAME, its bytes), and the catalogue lines of "Maplist.tmp". False
// when "Maplist.tmp" could not be read (the reader says why).
void writeArenaLines(LineWriter &temp, const QString &name, const QByteArray &script, QStringList *leftOut);
bool writeCatalogue(LineReader &temp, LineWriter &catalogue);

// One map the editor offers.
struct MapChoice
{
    QString map_name;
    QString long_name;
    QString levelshot; // a file name inside the levelshots folder, or empty
};

// The editor's nine lists, in the order of its tabs.
enum ChoiceList
{
    FFA_Maps,
    TOUR_Maps,
    TEAM_Maps,
    CTF_Maps,
    OneFlagCTF_Maps,
    Overload_Maps,
    Harvester_Maps,
    NotDetect_Maps,
    ALL_Maps,
};
constexpr int kChoiceLists = 9;
// The first seven lists each hold the maps of one gametype of the rotation.
constexpr int kGametypeLists = 7;

// The rotation gametype a list stands for, as the map editor stores it ("FFA",
// "Tournament", ...); empty for "Not Detect" and "ALL".
QString gametypeOfList(int list);
// The list of a rotation gametype (exact text); nothing for any other text.
std::optional<ChoiceList> listOfGametype(QStringView gametype);

struct Choices
{
    std::array<QList<MapChoice>, kChoiceLists> lists;
    bool empty = false;             // "Maplist.dat" is empty: there are no maps
    std::optional<ErrorInfo> error; // the catalogue could not be read
};

// Reads "Maplist.dat" and the levelshots folder of the working folder; each
// list sorted by map name. The levelshots folder is listed once.
Choices readChoices(const QString &workingFolder);
// The same from a catalogue already open (none: the levelshots alone) and the
// levelshots folder's file names in name order; shownName names it in an error.
Choices readChoices(QIODevice *catalogue, const QStringList &sortedLevelshots, const QString &shownName);

// The levelshot of a map among a folder's file names (name order): the first
// whose name is the map name followed by "."; kept only when it ends ".jpg" or ".tga".
QString levelshotFor(const QString &mapName, const QStringList &sortedFiles);

// The most pixels a JPEG levelshot may have for each byte of its file: a real
// one has a few dozen at the most, and a header that claims more would make a
// few bytes cost hundreds of megabytes.
constexpr qint64 kPixelsPerJpegByte = 4096;

// The picture of a levelshot file of the levelshots folder, as the preview
// decodes it: a name ending "jpg" through the JPEG reader, any other through
// LoadTGA; no file over LoadTGA::kMaxFile, no picture over LoadTGA::kMaxSide
// on a side. A null image when it cannot be read, with the reason in error.
QImage readLevelshot(const QString &workingFolder, const QString &file, QString *error = nullptr);
// The same picture as a PNG file, read and written without Qt's GUI library
// (libjpeg and libpng): the command line's. Nothing, with the reason in error,
// when the file cannot be read or holds no picture this program takes.
std::optional<QByteArray> levelshotPng(const QString &workingFolder, const QString &file, QString *error);
// The same for a picture's bytes: JPEG, or TGA as LoadTGA reads it.
std::optional<QByteArray> pictureAsPng(const QByteArray &bytes, bool jpeg, QString *error);

} // namespace MapCatalogue
