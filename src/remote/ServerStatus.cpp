// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ServerStatus.h"

#include "platform/Cp1252.h"
#include "remote/Rcon.h"

using namespace Qt::StringLiterals;

namespace ServerStatus {

namespace {

// The spans of the dash groups of a dash line: where each column is.
QList<std::pair<qsizetype, qsizetype>> columnsOf(const QString &dashes)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype i = 0;
    while (i < dashes.size()) {
        while (i < dashes.size() && dashes[i] == u' ')
            ++i;
        const qsizetype start = i;
        while (i < dashes.size() && dashes[i] == u'-')
            ++i;
        if (i > start)
            spans.append({start, i});
        else
            break;
    }
    return spans;
}

bool isDashLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    return !trimmed.isEmpty() &&
           std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-' || c == u' '; });
}

// A field of the row: the game may start an address with "^7", which ends the name's colours.
QString withoutLeadingColour(QString text)
{
    while (text.size() >= 2 && text[0] == u'^' && text[1].isDigit())
        text.remove(0, 2);
    return text;
}

} // namespace

bool startsTable(const QByteArray &datagram)
{
    static const QByteArray header("\xff\xff\xff\xffprint\n", 10);
    return datagram.startsWith(header) && QByteArrayView(datagram).sliced(header.size()).startsWith("map:");
}

QString joinReplies(const QList<QByteArray> &datagrams)
{
    QString text;
    const QByteArray header = Rcon::kPrefix + "print\n";
    for (const QByteArray &datagram : datagrams)
        text += Cp1252::decode(datagram.startsWith(header) ? datagram.mid(header.size()) : datagram);
    return text;
}

std::optional<Table> parseStatus(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    Table table;
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString(lines[i]).remove(u'\r');
        if (line.startsWith(u"map:"_s))
            table.map = line.mid(4).trimmed();
        if (i > 0 && isDashLine(line) && QString(lines[i - 1]).contains(u"name"_s)) {
            header = i - 1;
            break;
        }
    }
    if (header < 0)
        return std::nullopt;
    const QStringList titles = QString(lines[header]).simplified().split(u' ');
    const auto spans = columnsOf(QString(lines[header + 1]).remove(u'\r'));
    const qsizetype nameColumn = titles.indexOf(u"name"_s);
    if (nameColumn < 1 || spans.size() != titles.size())
        return std::nullopt;
    // The columns after the name, read from the end of the row.
    const QStringList after = titles.mid(nameColumn + 1);
    for (qsizetype i = header + 2; i < lines.size(); ++i) {
        const QString row = QString(lines[i]).remove(u'\r');
        if (row.trimmed().isEmpty())
            continue;
        const qsizetype nameStart = spans[nameColumn].first;
        if (row.size() <= nameStart)
            continue;
        Player player;
        bool ok = true;
        for (qsizetype c = 0; c < nameColumn; ++c) {
            const QString field = row.mid(spans[c].first, spans[c].second - spans[c].first).trimmed();
            if (titles[c] == u"cl"_s || titles[c] == u"num"_s)
                player.slot = field.toInt(&ok);
            else if (titles[c] == u"score"_s)
                player.score = field.toInt();
            else if (titles[c] == u"ping"_s)
                player.ping = field;
            if (!ok)
                break;
        }
        if (!ok)
            continue;
        // Peel the fields after the name off the end, one word each.
        QString rest = row.mid(nameStart);
        QStringList tail;
        for (qsizetype k = 0; k < after.size(); ++k) {
            rest = rest.trimmed();
            const qsizetype cut = rest.lastIndexOf(u' ');
            tail.prepend(rest.mid(cut + 1));
            rest = cut < 0 ? QString() : rest.left(cut);
        }
        // A row of numbers only is no player: every player has a name.
        if (rest.trimmed().isEmpty())
            continue;
        player.name = rest;
        while (player.name.endsWith(u' '))
            player.name.chop(1);
        for (qsizetype k = 0; k < after.size(); ++k) {
            if (after[k] == u"address"_s)
                player.address = withoutLeadingColour(tail[k]);
            else if (after[k] == u"rate"_s)
                player.rate = tail[k].toInt();
        }
        table.players.append(player);
    }
    return table;
}

QByteArray getstatusDatagram(const QByteArray &challenge)
{
    return Rcon::kPrefix + "getstatus " + challenge;
}

std::optional<Info> parseStatusResponse(const QByteArray &datagram, const QByteArray &challenge)
{
    const QByteArray head = Rcon::kPrefix + "statusResponse\n";
    if (!datagram.startsWith(head))
        return std::nullopt;
    const QList<QByteArray> lines = datagram.mid(head.size()).split('\n');
    Info info;
    const QList<QByteArray> parts = lines.value(0).split('\\');
    for (qsizetype i = 1; i + 1 < parts.size(); i += 2)
        info.keys.insert(Cp1252::decode(parts[i]), Cp1252::decode(parts[i + 1]));
    if (info.keys.value(u"challenge"_s) != Cp1252::decode(challenge))
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype open = line.indexOf('"');
        const QList<QByteArray> numbers = line.left(open < 0 ? line.size() : open).simplified().split(' ');
        if (open < 0 || numbers.size() < 2)
            continue;
        StatusPlayer player;
        player.score = numbers[0].toInt();
        player.ping = numbers[1].toInt();
        const qsizetype close = line.lastIndexOf('"');
        player.name = Cp1252::decode(line.mid(open + 1, close > open ? close - open - 1 : -1));
        info.players.append(player);
    }
    return info;
}

QString gametypeName(const QString &number)
{
    static const QStringList names{u"FFA"_s, u"Tournament"_s,   u"Single Player"_s, u"Team"_s,
                                   u"CTF"_s, u"One Flag CTF"_s, u"Overload"_s,      u"Harvester"_s};
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n >= 0 && n < names.size() ? names[n] : number;
}

} // namespace ServerStatus
