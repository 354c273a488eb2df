// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/InternetBotDatabase.h"

#include "platform/Cp1252.h"

#include <QRegularExpression>

namespace InternetBotDatabase {

namespace {

// Lines end at CR LF or at CR.
QStringList lines(const QByteArray &bytes)
{
    QStringList out = Cp1252::decode(bytes).split(QRegularExpression(QStringLiteral("\r\n?")));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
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
