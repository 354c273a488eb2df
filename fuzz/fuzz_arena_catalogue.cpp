// SPDX-License-Identifier: GPL-3.0-or-later
// Any arena script gives catalogue lines of the catalogue's own form: a brace,
// an empty line, or a known key padded to column 24 with a value of at most 255
// characters; and the editor reads any catalogue without harm.
#include "FuzzCheck.h"
#include "maps/MapCatalogue.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Cp1252::decode(bytes);
    for (const QString &source : text.split(u'\n')) {
        for (const QString &temp : MapCatalogue::tempLines(source)) {
            FUZZ_CHECK(!temp.isEmpty());
            for (const QString &line : MapCatalogue::catalogueLines(temp)) {
                FUZZ_CHECK(line.isEmpty() || line == u"{" || line == u"}" ||
                           (line.size() >= 23 && line.size() <= 23 + 255 && line.at(22) == u' '));
                FUZZ_CHECK(!line.contains(u'\t'));
            }
        }
    }
    static QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("Maplist.dat")));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(folder.path());
    for (const auto &list : choices.lists) {
        for (const auto &choice : list)
            FUZZ_CHECK(choice.levelshot.isEmpty());
    }

    // The same bytes as an arena script: a catalogue in proportion to them, and
    // none at all from a script larger than the bound.
    QDir(folder.path()).mkpath(QStringLiteral("scripts"));
    QFile script(QDir(folder.path()).filePath(QStringLiteral("scripts/fuzz.arena")));
    FUZZ_CHECK(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(bytes);
    script.close();
    FUZZ_CHECK(MapCatalogue::BuildMapCatalogue(folder.path()));
    const qint64 built = QFileInfo(file.fileName()).size();
    FUZZ_CHECK(built <= 64 * qint64(size) + 64);
    if (qint64(size) > MapCatalogue::kMaxScript)
        FUZZ_CHECK(built == 0);
    return 0;
}
