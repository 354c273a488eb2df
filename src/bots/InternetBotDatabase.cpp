// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/InternetBotDatabase.h"

#include "platform/Cp1252.h"

namespace InternetBotDatabase {

namespace {

// Lines end at CR LF or at CR.
QStringList lines(const QByteArray &bytes)
{
    const QString text = Cp1252::decode(bytes);
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r')
            continue;
        out.append(text.sliced(start, i - start));
        if (i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.append(text.sliced(start));
    return out;
}

} // namespace

bool isPlainName(const QString &name)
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
    for (const QString &line : lines(index)) {
        if (line != id && isPlainName(line))
            names.append(line);
    }
    return names;
}

Collection readCollection(const QByteArray &file, const QString &name)
{
    Collection result;
    const QString id = QStringLiteral("ID=") + name;
    for (QString line : lines(file)) {
        if (line == id)
            continue;
        BotEntry bot;
        bool safe = bot.assignJoined(std::move(line));
        for (std::size_t f = 0; safe && f < 5; ++f) {
            const QStringView field = bot.field(f);
            safe = !field.contains(u';') && !field.contains(u'"') && !field.contains(u'\n');
        }
        if (safe)
            result.bots.append(std::move(bot));
        else
            ++result.skipped;
    }
    return result;
}

} // namespace InternetBotDatabase
