// SPDX-License-Identifier: GPL-3.0-or-later
// Any arena script gives catalogue lines of the catalogue's own form: a brace,
// an empty line, or a known key padded to column 24 with a value of at most 255
// characters; and the editor reads any catalogue without harm.
// Seeds: maps/arenas.arena maps/Maplist.dat
#include "FuzzCheck.h"
#include "maps/MapCatalogue.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Cp1252::decode(bytes);
    for (const QStringView source : QStringView(text).split(u'\n')) {
        for (const QString &temp : MapCatalogue::tempLines(source)) {
            FUZZ_CHECK(!temp.isEmpty());
            for (const QString &line : MapCatalogue::catalogueLines(temp)) {
                FUZZ_CHECK(line.isEmpty() || line == u"{" || line == u"}" ||
                           (line.size() >= 23 && line.size() <= 23 + 255 && line.at(22) == u' '));
                FUZZ_CHECK(!line.contains(u'\t'));
            }
        }
    }

    // The same bytes as "Maplist.dat", with no levelshots beside it.
    QBuffer catalogue;
    catalogue.setData(bytes);
    catalogue.open(QIODevice::ReadOnly);
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(&catalogue, {}, QStringLiteral("fuzz"));
    FUZZ_CHECK(!choices.error);
    for (const auto &list : choices.lists) {
        for (const auto &choice : list)
            FUZZ_CHECK(choice.levelshot.isEmpty());
    }

    // The same bytes as an arena script: a catalogue in proportion to them.
    LineWriter tempWriter;
    MapCatalogue::writeArenaLines(tempWriter, QStringLiteral("fuzz.arena"), bytes, nullptr);
    QBuffer temp;
    temp.setData(tempWriter.take());
    temp.open(QIODevice::ReadOnly);
    LineReader tempReader(&temp);
    LineWriter built;
    FUZZ_CHECK(MapCatalogue::writeCatalogue(tempReader, built));
    FUZZ_CHECK(built.take().size() <= 64 * qint64(size) + 64);
    return 0;
}
