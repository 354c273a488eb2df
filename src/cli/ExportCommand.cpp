// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentJson.h"

#include <QBuffer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Loads one setup into memory and prints it as JSON on standard output; no file is changed. The
// command table gets exportDocument through exportCommand() and calls it with a Run. The words are
// parsed first, then the document is loaded and compared with its own file, and the JSON comes
// last, so a failed load prints none.
const QString kHelp = uR"(Usage: fragkit-cli export DOCUMENT [--json]

Prints the whole document as one JSON object (the only format, so --json may
be left out): every section by name, each an array of its rows in order, each
row an object of all its fields, the rcon password included. "fragkit-cli
import FILE --out DOCUMENT" turns it back into the same document, byte for
byte. The README describes the layout.

Exit codes: 0 exported, 2 wrong usage, 3 the document cannot be read.
)"_s;

int exportDocument(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption json(u"json"_s);
    parser.addOption(json);
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return Cli::usageError(run.err, u"export takes one DOCUMENT"_s);
    ConfigDocument document;
    QString path;
    // DOCUMENT may be a setup's name, so the resolved path is kept for opening the file again
    // below.
    if (const int code = Cli::readDocument(run, operands.first(), document, &path); code != Cli::kOk)
        return code;
    // What the program does not read (comments, extra fields) cannot come back.
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    // Saving into memory gives the bytes a save would write, to be compared with the file as it
    // stands. A difference only brings a note, on standard error so that a pipe gets the JSON
    // alone, and the exit code stays 0.
    WriteConfigDocument(document, written);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() != written.data())
        run.err
            << "fragkit-cli: note: " << path
            << " holds lines or fields that are no rows of a setup, or rows out of section order; the JSON "
               "holds the setup as Fragkit would save it"
            << Qt::endl;
    run.out << QString::fromUtf8(DocumentJson::write(document));
    return Cli::kOk;
}

} // namespace

Cli::Command exportCommand()
{
    return {u"export"_s, u"print a setup as JSON"_s, exportDocument};
}
