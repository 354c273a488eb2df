// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentJson.h"
#include "document/DocumentTexts.h"
#include "platform/ErrorInfo.h"
#include "platform/FileLock.h"
#include "platform/FileSafety.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Writes a document from either of two sources, a document file of a known version or a JSON file,
// and tells them apart by their first bytes. import settles the target and locks it against the
// window before it opens the source. JSON goes through importJson, which builds the document in
// memory and saves it; anything else is converted straight into a QSaveFile. Either way a source
// that cannot be read as a document leaves the old target in place.
const QString kHelp = uR"(Usage: fragkit-cli import FILE --out DOCUMENT

Converts a document of version 4, 5 or 6 into a version 6 document and prints the
message the document carries, if any; or makes the document of a JSON file in
the layout "fragkit-cli export" writes (the README describes it). DOCUMENT is a
path, or the name of a setup of the tree, whose document is then replaced.
)"_s;

// The document of a JSON file, written whole to target.
int importJson(Cli::Run &run, const QByteArray &json, const QString &target)
{
    ConfigDocument document;
    QString error;
    if (!DocumentJson::read(json, document, error)) {
        run.err << "fragkit-cli: " << error << "; nothing was written" << Qt::endl;
        return Cli::kFailed;
    }
    QString last_error_message;
    if (!SaveConfigDocument(document, target, last_error_message)) {
        run.err << "fragkit-cli: " << last_error_message.simplified() << "; nothing was written" << Qt::endl;
        return Cli::kFailed;
    }
    return Cli::kOk;
}

int import(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption out(u"out"_s, QString(), u"FILE"_s);
    parser.addOption(out);
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"only one file can be imported at a time"_s);
    const QString source = operands.value(0);
    QString target = parser.value(out);
    if (source.isEmpty() || target.isEmpty())
        return Cli::usageError(run.err, u"import needs a FILE and --out DOCUMENT"_s);
    // Only a name that several setups share ends the run. Any other failure means there is nothing
    // to replace, and target goes back to the word as typed, since the call was given the same
    // variable to write to. So "--out arena" without such a setup writes a file "arena" in the
    // current folder, where import-cfg would add a setup.
    if (const int code = Cli::resolveDocument(run, target, target); code == Cli::kUsage)
        return code;
    else if (code != Cli::kOk)
        target = parser.value(out); // no setup of that name: a new file
    // A window with unsaved changes of the document keeps them.
    std::unique_ptr<FileLock> windowKept;
    if (Cli::heldByTheWindow(run, target, &windowKept))
        return Cli::kFailed;

    QFile in(source);
    if (const auto problem = FileSafety::openRegular(in)) {
        run.err << problem->generalErrorText() << Qt::endl;
        return Cli::kFailed;
    }
    // peek leaves the read position at the start, so both readers below still get the whole file.
    if (DocumentJson::looksLikeJson(in.peek(4096))) {
        constexpr qint64 kLargestJson = 256LL << 20;
        // The size is tested before readAll, which would load the whole file into memory; the
        // limit is 268435456 bytes and does not apply to the conversion below.
        if (in.size() > kLargestJson) {
            run.err << "fragkit-cli: " << source << " is larger than a setup's JSON can be (256 MB)" << Qt::endl;
            return Cli::kFailed;
        }
        return importJson(run, in.readAll(), target);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so each failure
    // below can give up without touching the old document.
    QSaveFile outFile(target);
    if (!outFile.open(QIODevice::WriteOnly)) {
        run.err << ErrorInfo::fromFile(outFile, QDir::toNativeSeparators(target)).generalErrorText()
                << Qt::endl;
        return Cli::kFailed;
    }
    // A document can hold the rcon password: for its owner alone.
    PrivateFiles::narrow(outFile);
    const DocumentConversion conversion =
        ConvertConfigDocument(in, outFile, QDir::toNativeSeparators(source));
    // Looked at before the conversion's own result: a read that broke off could also pass for an
    // invalid or damaged document, and the reason given would be the wrong one.
    if (in.error() != QFileDevice::NoError) {
        outFile.cancelWriting();
        run.err << ErrorInfo::fromFile(in, QDir::toNativeSeparators(source)).generalErrorText() << Qt::endl;
        return Cli::kFailed;
    }
    if (conversion.version == 0) {
        outFile.cancelWriting();
        run.err << DocumentTexts::kInvalidFile << Qt::endl;
        return Cli::kFailed;
    }
    if (conversion.row_error) {
        outFile.cancelWriting();
        run.err << *conversion.row_error << Qt::endl;
        return Cli::kFailed;
    }
    // A failed write skips the commit, so an incomplete document does not replace the target.
    if (conversion.write_failed || !commitComplete(outFile)) {
        // The system's reason, read before the cancel puts its own text in place.
        run.err << ErrorInfo::fromFailedWrite(outFile, QDir::toNativeSeparators(target)).generalErrorText()
                << Qt::endl;
        outFile.cancelWriting();
        return Cli::kFailed;
    }
    // Messages wait for the commit, so standard output tells of a conversion only when the target
    // is in place.
    if (conversion.message)
        run.out << *conversion.message << Qt::endl;
    if (conversion.version == 4)
        run.out << DocumentTexts::kVersion4Notice << Qt::endl;
    return Cli::kOk;
}

} // namespace

Cli::Command importCommand()
{
    return {u"import"_s, u"convert a document of an older version to the current one"_s, import};
}
