// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotModels.h"

#include "document/ConsoleName.h"
#include "maps/BotScript.h"
#include "maps/MapsTexts.h"
#include "platform/CaseKey.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace BotModels {

// Gathers the model names for the bot editor and sorts them into those the game defines and those
// it does not. Names come from the text of a bot list, from script files under the program folder,
// and from a fixed built-in table. scannedNames() collects and filters the script names,
// fromBotList() parses the list without filtering, and modelList() merges both results and applies
// the console test to every name it takes from them. Nothing is cached except the built-in table.
const QStringList &builtIn()
{
    // The order is part of the contract: portrait() takes a name's place here plus one as its
    // number. Its limit of 32 and the editor's fallback of 33 depend on the length, so they must
    // change along with it.
    static const QStringList names = {
        QStringLiteral("Anarki"),    QStringLiteral("Angel"),   QStringLiteral("Biker"),
        QStringLiteral("Bitterman"), QStringLiteral("Bones"),   QStringLiteral("Cadavre"),
        QStringLiteral("Crash"),     QStringLiteral("Daemia"),  QStringLiteral("Doom"),
        QStringLiteral("Gorre"),     QStringLiteral("Grunt"),   QStringLiteral("Hossman"),
        QStringLiteral("Hunter"),    QStringLiteral("Keel"),    QStringLiteral("Klesk"),
        QStringLiteral("Lucy"),      QStringLiteral("Major"),   QStringLiteral("Mynx"),
        QStringLiteral("Orbb"),      QStringLiteral("Patriot"), QStringLiteral("Phobos"),
        QStringLiteral("Ranger"),    QStringLiteral("Razor"),   QStringLiteral("Sarge"),
        QStringLiteral("Slash"),     QStringLiteral("Sorlag"),  QStringLiteral("Stripe"),
        QStringLiteral("Tankjr"),    QStringLiteral("Uriel"),   QStringLiteral("Visor"),
        QStringLiteral("Wrack"),     QStringLiteral("Xaero"),
    };
    return names;
}

QStringList fromBotList(const QByteArray &bytes)
{
    QStringList names;
    const QString text = Cp1252::decode(bytes);
    // Entries end at a line end or a comma.
    qsizetype start = 0;
    // The loop runs one step past the last character, so a final entry without a line end or comma
    // is still taken. The empty entry between CR and LF has no "." and adds nothing.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n' && text[i] != u',')
            continue;
        QStringView e = QStringView(text).sliced(start, i - start).trimmed();
        start = i + 1;
        // The length test keeps a lone quote from being cut to a negative size.
        if (e.size() >= 2 && e.startsWith(u'"') && e.endsWith(u'"'))
            e = e.sliced(1, e.size() - 2);
        // For example, "keel.bot",major gives just keel: the quotes go first, the text before the
        // dot is kept, and major has no dot.
        if (const qsizetype dot = e.indexOf(u'.'); dot >= 0)
            names.append(e.left(dot).toString());
    }
    return names;
}

QStringList scannedNames(const QString &programFolder)
{
    QStringList names;
    const QDir work(programFolder);
    const QDir botNames(work.filePath(MapsTexts::kBotNamesFolder));
    const QDir scripts(work.filePath(MapsTexts::kScriptsFolder));
    QStringList files;
    for (const QString &f : botNames.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files.append(botNames.filePath(f));
    for (const QString &f : scripts.entryList({QStringLiteral("*.bot")}, QDir::Files, QDir::Name))
        files.append(scripts.filePath(f));
    // Each name once, in the order found: the scripts come from downloaded
    // archives, and may hold a great many.
    QSet<QString> seen;
    // The order of files decides the order of names, so the names from the botnames folder come
    // before those from the scripts.
    for (const QString &path : files) {
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly))
            continue;
        // At most 1 MiB of each script is read, which bounds the memory a huge file can take;
        // names beyond that point are not seen.
        for (const QString &name : namesInScript(script.read(1 << 20))) {
            // Duplicates are compared by exact spelling here, so "Keel" and "KEEL" both pass;
            // modelList() later merges them by case key.
            if (Cp1252::isStorableField(name) &&
                ConsoleName::fault(name, ConsoleName::Kind::Word).isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

QStringList namesInScript(const QByteArray &bytes)
{
    return BotScript::names(bytes);
}

ModelList modelList(const QStringList &botList, const QStringList &scanned)
{
    ModelList list;
    // This tests the raw input. If names were given but all are refused below, known stays empty
    // and every built-in name becomes foreign.
    if (botList.isEmpty() && scanned.isEmpty()) {
        list.known = builtIn();
        return list;
    }
    QSet<QString> known; // the case keys of list.known
    known.reserve(scanned.size() + botList.size());
    // Scanned names go first because the first spelling of a key is kept: "KEEL" from a scan and
    // "keel" from the list leave only "KEEL", and the built-in "Keel" is then not foreign.
    for (const QString &name : scanned + botList) {
        // "addbot" takes the name as a word of the console: nothing else may ride on it.
        if (!name.isEmpty() && ConsoleName::fault(name, ConsoleName::Kind::Word).isEmpty()) {
            if (QString key = caseKey(name); !known.contains(key)) {
                known.insert(std::move(key));
                list.known.append(name);
            }
        }
    }
    for (const QString &name : builtIn()) {
        if (!known.contains(caseKey(name)))
            list.foreign.append(name);
    }
    return list;
}

} // namespace BotModels
