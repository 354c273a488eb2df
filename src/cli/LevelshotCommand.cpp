// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "platform/ErrorInfo.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Looks up the levelshot of one map among the files of the levelshots folder and saves it as a
// PNG. Arguments are checked before the program folder is opened, and the picture is read in full
// before the target file is touched. A failure at any step prints to the error stream or returns
// at once, leaving no half-written picture.
const QString kHelp = uR"(Usage: fragkit-cli levelshot MAP --out FILE.png

Writes the levelshot the map editor shows for MAP (from the last maps scan) as a
PNG picture. Exits 1 when MAP has no levelshot, or one that cannot be read.
)"_s;

int levelshot(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption out(u"out"_s, QString(), u"FILE"_s);
    parser.addOption(out);
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"levelshot takes one MAP"_s);
    // value(0) gives an empty string when there is no operand, so a missing MAP and an empty one
    // end in the same usage error below.
    const QString map = operands.value(0);
    const QString target = parser.value(out);
    if (map.isEmpty() || target.isEmpty())
        return Cli::usageError(run.err, u"levelshot needs a MAP and --out FILE.png"_s);
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return Cli::kFailed;
    // A folder that does not exist gives an empty list, which ends as "has no levelshot" and not
    // as an error of its own.
    QStringList files = QDir(QDir(programFolder).filePath(MapsTexts::kLevelshotsFolder))
                            .entryList(QDir::Files, QDir::Unsorted);
    // The listing comes in file system order; sorting it makes the choice in levelshotFor the same
    // on every machine.
    std::sort(files.begin(), files.end());
    const QString file = MapCatalogue::levelshotFor(map.toLower(), files);
    if (file.isEmpty()) {
        run.err << "fragkit-cli: " << map << " has no levelshot; scan for maps first" << Qt::endl;
        return Cli::kFailed;
    }
    QString reason;
    const std::optional<QByteArray> picture = MapCatalogue::levelshotPng(programFolder, file, &reason);
    if (!picture) {
        run.err << "fragkit-cli: the levelshot of " << map << " cannot be read: " << reason << Qt::endl;
        return Cli::kFailed;
    }
    // QSaveFile writes to a temporary file, so an older picture at the target stays whole until
    // the commit.
    QSaveFile png(Cli::absolute(target));
    if (!png.open(QIODevice::WriteOnly) || png.write(*picture) != picture->size() || !commitComplete(png)) {
        // The system's reason, read before the cancel puts its own text in place.
        run.err << ErrorInfo::fromFailedWrite(png, QDir::toNativeSeparators(target)).generalErrorText()
                << Qt::endl;
        png.cancelWriting();
        return Cli::kFailed;
    }
    return Cli::kOk;
}

} // namespace

Cli::Command levelshotCommand()
{
    return {u"levelshot"_s, u"write the levelshot of a scanned map as a PNG picture"_s, levelshot};
}
