// SPDX-License-Identifier: GPL-3.0-or-later
// Levelshots as the window shows them: pictures of Qt's GUI library.
#include "maps/LoadTGA.h"
#include "maps/MapCatalogue.h"
#include "maps/MapPack.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "maps/PakArchive.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace MapCatalogue {

// Loads levelshots as QImage from two places: a file in the levelshots folder, or a member of a
// map archive. Both paths send TGA data through LoadTGA and leave the rest to Qt's own readers,
// and both answer failure with a null image. Only the folder path can tell the caller why it
// failed, and it also checks a JPEG's claimed size against fixed limits before decoding.
QImage readLevelshot(const QString &workingFolder, const QString &file, QString *error)
{
    if (file.isEmpty())
        return {};
    const QString path = QDir(workingFolder).filePath(MapsTexts::kLevelshotsFolder + u'/' + file);
    // The test is case-sensitive: a name ending in JPG goes to the TGA reader.
    if (!file.endsWith(QLatin1StringView("jpg"))) {
        LoadTGA tga;
        return tga.load(path, error) ? tga.image() : QImage();
    }
    const std::optional<QByteArray> bytes = LoadTGA::readFile(path, error);
    if (!bytes)
        return {};
    QBuffer picture;
    picture.setData(*bytes);
    picture.open(QIODevice::ReadOnly);
    // The size the header gives is looked at before any pixel is decoded.
    QImageReader reader(&picture, "JPG");
    // When the header can't be read this is QSize(-1, -1), which passes the side limit, and read()
    // below supplies the error text.
    const QSize size = reader.size();
    if (size.width() > LoadTGA::kMaxSide || size.height() > LoadTGA::kMaxSide) {
        if (error)
            *error = QStringLiteral("the picture is larger than %1 by %1 pixels").arg(LoadTGA::kMaxSide);
        return {};
    }
    // Widened to qint64 before multiplying, so the product can't overflow int.
    if (qint64(size.width()) * size.height() > bytes->size() * kPixelsPerJpegByte) {
        if (error)
            *error = QStringLiteral("the picture is larger than its %1 bytes could hold").arg(bytes->size());
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace MapCatalogue

namespace MapPack {

// Finds the member by its exact name and decodes it. A failed open, read or decode gives a null
// image without a reason.
QImage levelshot(const QString &path, const Map &map)
{
    if (map.levelshotMember.isEmpty())
        return {};
    PakArchive::OpenError openError;
    const auto archive = PakArchive::open(path, &openError);
    if (!archive)
        return {};
    for (qint64 i = 0; i < archive->count(); ++i) {
        const PakArchive::Member member = archive->member(i);
        // An entry that is unusable or too big is skipped and the search goes on, so a later entry
        // of the same name can still serve. The first one accepted settles the result, even if
        // reading it fails.
        if (member.name != map.levelshotMember || member.special || member.encrypted || member.folder ||
            member.size > MapScanner::kMaxPicture)
            continue;
        QString reason;
        const auto bytes = archive->read(i, &reason);
        if (!bytes)
            return {};
        if (member.name.endsWith(u".tga"_s, Qt::CaseInsensitive)) {
            LoadTGA tga;
            return tga.decode(*bytes) ? tga.image() : QImage();
        }
        // No format is passed, so Qt tells it from the content.
        return QImage::fromData(*bytes);
    }
    return {};
}

} // namespace MapPack
