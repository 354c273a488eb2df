// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/InternetBotDatabase.h"

#include "platform/Cp1252.h"

namespace InternetBotDatabase {

namespace {

// Each line of a text, a view of it without its end: lines end at CR LF or at CR.
template <typename Each> void forEachLine(QStringView text, Each each)
{
    qsizetype start = 0;
    while (start < text.size()) {
        // A lone LF does not end a line but stays inside it; both callers turn such a line away,
        // through isPlainName() or the field test.
        const qsizetype cr = text.indexOf(u'\r', start);
        if (cr < 0) {
            each(text.sliced(start));
            return;
        }
        each(text.sliced(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == u'\n')
            ++start;
    }
}

} // namespace

// Accepts a single path component only: separators and the two dot names are refused, as are
// control characters, among them a LF left inside a line.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0xA4)))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QStringList collectionNames(const QByteArray &index)
{
    const QString id = QStringLiteral("ID=") + kIndexName;
    QStringList names;
    forEachLine(Cp1252::decode(index), [&](QStringView line) {
        // The view points into decoded text that lives only for this call, so the name is copied.
        if (line != id && isPlainName(line))
            names.append(line.toString());
    });
    return names;
}

Collection readCollection(const QByteArray &file, const QString &name)
{
    Collection result;
    const QString id = QStringLiteral("ID=") + name;
    forEachLine(Cp1252::decode(file), [&](QStringView line) {
        // The heading line is passed over without counting as skipped.
        if (line == id)
            return;
        BotEntry bot;
        // A line that cannot be split starts as refused, so its fields are not looked at.
        bool safe = bot.assignJoined(line.toString());
        for (std::size_t f = 0; safe && f < 5; ++f) {
            const QStringView field = bot.field(f);
            // In the game's console a semicolon separates commands and a quote ends a quoted
            // value, so one such field drops the whole bot and adds to skipped.
            safe = !field.contains(u';') && !field.contains(u'"') && !field.contains(u'\n');
        }
        if (safe)
            result.bots.append(std::move(bot));
        else
            ++result.skipped;
    });
    return result;
}

} // namespace InternetBotDatabase
