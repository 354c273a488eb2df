// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConsoleName.h"
#include "maps/MapScanner.h"
#include "platform/Cp1252.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Lists, prints or changes three entries in the main section of the settings file. The number of
// operands picks the path: none lists each key as NAME=value, one prints that key's bare value,
// and two send the new value through checked() and on to the store. The value is validated and
// normalised first, then compared with what is stored, and written only when it differs or the
// file does not exist yet. The key table supplies the name, capacity and fallback for each read.
const QString kHelp = uR"(Usage: fragkit-cli setting [NAME [VALUE]]

Prints the settings of the program folder that a server without a display
needs, prints one, or sets one and prints "changed" or "unchanged":

  Quake3Path   the game folder: its program and MOD folders (at most 100
               characters); what check, launch, serve and service use
  CvarString   the letter of the map-rotation variables (d1, d2, ...; one
               character or none)
  ScanBudget   the most megabytes one scan may write (default 2048)

The window's settings dialog sets the rest.

Exit codes: 0 done, 1 refused or failed, 2 wrong usage.
)"_s;

struct Key
{
    QString name;
    int capacity;
    QString fallback;
};

const QList<Key> &keys()
{
    static const QList<Key> list = {{u"Quake3Path"_s, 100, QString()},
                                    {u"CvarString"_s, 1, u"d"_s},
                                    {MapScanner::kBudgetKey, 20, QString()}};
    return list;
}

// The value as it is stored, or the reason it cannot be.
QString checked(const QString &key, QString &value)
{
    if (!Cp1252::isStorableField(value))
        return u"the value holds a character the settings file cannot keep"_s;
    if (key == u"Quake3Path"_s) {
        // Made absolute before the length test, so the limit applies to the path that is written
        // and not to what was typed.
        value = Cli::absolute(value);
        if (!QFileInfo(value).isDir())
            return value + u" is no folder"_s;
        // The slash counts toward the limit: a folder of exactly 100 characters without one comes
        // to 101 and is refused.
        if (!value.endsWith(u'/'))
            value += u'/';
        if (value.size() > 100)
            return u"the settings file keeps a game folder of at most 100 characters; make a shorter link to it"_s;
        return {};
    }
    if (key == u"CvarString"_s) {
        if (value.size() > 1 || !ConsoleName::fault(value, ConsoleName::Kind::Word).isEmpty())
            return u"the letter of the rotation is one letter or digit, or none"_s;
        return {};
    }
    bool ok = false;
    const qint64 megabytes = value.toLongLong(&ok);
    // ok is false for text, fractions and numbers beyond 64 bits; 0 and negative numbers parse and
    // fail the range test.
    if (!ok || megabytes < 1)
        return u"the scan budget is a whole number of megabytes from 1"_s;
    return {};
}

int setting(Cli::Run &run)
{
    QCommandLineParser parser;
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 2)
        return Cli::usageError(run.err, u"setting takes NAME and VALUE (a VALUE with blanks in quotes)"_s);
    // Without an operand the first entry matches at once, which only gets past the test for "not
    // found". With one, case is ignored, and the table's spelling of the name is what reaches the
    // store.
    const auto key = std::find_if(keys().cbegin(), keys().cend(), [&](const Key &k) {
        return operands.isEmpty() || k.name.compare(operands[0], Qt::CaseInsensitive) == 0;
    });
    if (key == keys().cend())
        return Cli::usageError(run.err, u"there is no setting \""_s + operands[0] +
                                            u"\" here; there are Quake3Path, CvarString and ScanBudget"_s);
    const QString file = QDir(run.programFolder()).filePath(ProgramFolder::kSettingsFile);
    SettingsStore store(file);
    if (operands.size() < 2) {
        for (const Key &k : keys()) {
            // k and key both refer to elements of the same static list, so equal addresses mean
            // the chosen entry.
            if (operands.isEmpty() || &k == &*key) {
                const QString value = store.read(SettingsStore::kMainSection, k.name, k.fallback, k.capacity);
                run.out << (operands.isEmpty() ? k.name + u'=' + value : value) << Qt::endl;
            }
        }
        return Cli::kOk;
    }
    QString value = operands[1];
    if (const QString why = checked(key->name, value); !why.isEmpty()) {
        run.err << "fragkit-cli: " << why << "; nothing was written" << Qt::endl;
        return Cli::kFailed;
    }
    // The file test matters when the value equals the fallback: setting CvarString to d with no
    // settings file yet still has to create the file.
    if (store.read(SettingsStore::kMainSection, key->name, key->fallback, key->capacity) == value &&
        QFileInfo::exists(file)) {
        run.out << "unchanged" << Qt::endl;
        return Cli::kOk;
    }
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return Cli::kFailed;
    ErrorInfo error;
    if (!store.write(SettingsStore::kMainSection, key->name, value, &error)) {
        run.err << "fragkit-cli: " << error.generalErrorText().simplified() << "; nothing was written"
                << Qt::endl;
        return Cli::kFailed;
    }
    run.out << "changed" << Qt::endl;
    return Cli::kOk;
}

} // namespace

Cli::Command settingCommand()
{
    return {u"setting"_s, u"print or set the game folder and other settings"_s, setting};
}
