// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ServerStatus.h"

#include "platform/Cp1252.h"
#include "remote/Rcon.h"

using namespace Qt::StringLiterals;

namespace ServerStatus {

namespace {

// The spans of the dash groups of a dash line: where each column is.
QList<std::pair<qsizetype, qsizetype>> columnsOf(QStringView dashes)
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

bool isDashLine(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return !trimmed.isEmpty() &&
           std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-' || c == u' '; });
}

// A field of the row: the game may start an address with "^7", which ends the name's colours.
QString withoutLeadingColour(QStringView text)
{
    while (text.size() >= 2 && text[0] == u'^' && text[1].isDigit())
        text = text.sliced(2);
    return text.toString();
}

// Whether a byte is white space as QByteArray::simplified() takes it: the blank, and tab to CR.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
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
    // The lines as sent, and the same lines without their carriage returns:
    // views of the text, none of them copied.
    const QList<QStringView> sent = QStringView(text).split(u'\n');
    QString withoutCR = text;
    withoutCR.remove(u'\r');
    const QList<QStringView> lines = QStringView(withoutCR).split(u'\n');
    Table table;
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.startsWith(u"map:"))
            table.map = line.sliced(4).trimmed().toString();
        if (i > 0 && isDashLine(line) && sent[i - 1].contains(u"name")) {
            header = i - 1;
            break;
        }
    }
    if (header < 0)
        return std::nullopt;
    const QStringList titles = sent[header].toString().simplified().split(u' ');
    const auto spans = columnsOf(lines[header + 1]);
    const qsizetype nameColumn = titles.indexOf(u"name"_s);
    if (nameColumn < 1 || spans.size() != titles.size())
        return std::nullopt;
    // The columns after the name, read from the end of the row.
    const QStringList after = titles.mid(nameColumn + 1);
    QList<QStringView> tail(after.size());
    for (qsizetype i = header + 2; i < lines.size(); ++i) {
        const QStringView row = lines[i];
        if (row.trimmed().isEmpty())
            continue;
        const qsizetype nameStart = spans[nameColumn].first;
        if (row.size() <= nameStart)
            continue;
        Player player;
        bool ok = true;
        for (qsizetype c = 0; c < nameColumn; ++c) {
            const QStringView field = row.mid(spans[c].first, spans[c].second - spans[c].first).trimmed();
            if (titles[c] == u"cl"_s || titles[c] == u"num"_s)
                player.slot = field.toInt(&ok);
            else if (titles[c] == u"score"_s)
                player.score = field.toInt();
            else if (titles[c] == u"ping"_s)
                player.ping = field.toString();
            if (!ok)
                break;
        }
        if (!ok)
            continue;
        // Peel the fields after the name off the end, one word each. A row
        // whose words run out first has no name: it is left at once, not after
        // a turn for each title a hostile header may hold by the thousand.
        QStringView rest = row.sliced(nameStart);
        for (qsizetype k = after.size() - 1; k >= 0; --k) {
            rest = rest.trimmed();
            if (rest.isEmpty())
                break;
            const qsizetype cut = rest.lastIndexOf(u' ');
            tail[k] = rest.sliced(cut + 1);
            rest = cut < 0 ? QStringView() : rest.first(cut);
        }
        // A row of numbers only is no player: every player has a name.
        if (rest.trimmed().isEmpty())
            continue;
        while (rest.endsWith(u' '))
            rest.chop(1);
        player.name = rest.toString();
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
    // The server's info on the first line, then a line for each player.
    const QByteArrayView body = QByteArrayView(datagram).sliced(head.size());
    qsizetype end = body.indexOf('\n');
    auto keys = Rcon::infoKeys(end < 0 ? body : body.first(end), challenge);
    if (!keys)
        return std::nullopt;
    Info info;
    info.keys = std::move(*keys);
    while (end >= 0) {
        const qsizetype start = end + 1;
        end = body.indexOf('\n', start);
        const QByteArrayView line = body.sliced(start, (end < 0 ? body.size() : end) - start);
        // 'SCORE PING "NAME"': the two first words before the quote.
        const qsizetype open = line.indexOf('"');
        if (open < 0)
            continue;
        const QByteArrayView numbers = line.first(open);
        QByteArrayView words[2];
        qsizetype found = 0;
        for (qsizetype i = 0; i < numbers.size() && found < 2;) {
            while (i < numbers.size() && isAsciiSpace(numbers[i]))
                ++i;
            const qsizetype wordStart = i;
            while (i < numbers.size() && !isAsciiSpace(numbers[i]))
                ++i;
            if (i > wordStart)
                words[found++] = numbers.sliced(wordStart, i - wordStart);
        }
        if (found < 2)
            continue;
        StatusPlayer player;
        player.score = words[0].toInt();
        player.ping = words[1].toInt();
        const qsizetype close = line.lastIndexOf('"');
        player.name =
            Cp1252::decode(close > open ? line.sliced(open + 1, close - open - 1) : line.sliced(open + 1));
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
