// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/Rcon.h"

#include "platform/Cp1252.h"

#include <QHostInfo>

namespace Rcon {

// Builds the datagrams sent to a game server and turns what comes back into text or key and value
// pairs. Text goes out through Cp1252::encode and comes back through Cp1252::decode. A console
// reply passes through cleanReply and then escapeControls, both called by shownReply; an info
// answer passes from infoResponse to infoKeys, which checks the challenge before it decodes
// anything. The rest checks a port text and finds the IPv4 address to send to, with an empty
// optional for failure.
QByteArray commandDatagram(const QString &password, const QString &command)
{
    return kPrefix + "rcon " + Cp1252::encode(password) + ' ' + Cp1252::encode(command);
}

QByteArray statusDatagram(const QString &password)
{
    // The quote closes up to the password: with the password abc, the text after the prefix is
    // rcon abc" status".
    return kPrefix + "rcon " + Cp1252::encode(password) + "\" status\"";
}

QByteArray infoDatagram(const QString &password)
{
    return kPrefix + "rcon " + Cp1252::encode(password) + "\" serverinfo\"";
}

QString cleanReply(const QByteArray &datagram)
{
    static const QByteArray printHeader = kPrefix + "print\n";
    QByteArray bytes = datagram;
    // Done on the bytes, before the 0xFF of the header could be decoded into letters. Every header
    // goes, not only a leading one.
    bytes.replace(printHeader, QByteArray());
    QString text = Cp1252::decode(bytes);
    text.replace(u'\n', QLatin1StringView("\r\n"));
    // The codes go one after another, each from what the one before left.
    if (text.contains(u'^')) {
        // The order shows in nested codes: "^^12" loses "^1", then the "^2" that is left; "^^21"
        // loses "^2" and keeps "^1", whose turn is over.
        for (const char *code : {"^1", "^2", "^3", "^4", "^5", "^6", "^7", "^^0"})
            text.remove(QLatin1StringView(code));
    }
    return text;
}

bool isReply(const QByteArray &datagram)
{
    return datagram.startsWith(kPrefix + "print");
}

namespace {

// Every control character written out: CR as "\r" (a lone one would move the
// terminal's cursor back over what was printed), LF as "\n" unless lines are
// kept, any other as "\xNN"; tab stays.
QString escaped(const QString &text, bool keepLines)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // With keepLines, "a\r\nb" passes unchanged, while the CR of "a\rb" is written out. A CR
        // at the very end has no LF after it, and the size test keeps the look ahead inside the
        // text.
        if (keepLines && (u == u'\n' || (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')))
            out += text[i];
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if ((u < 0x20 && u != u'\t') || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QChar(u'0'));
        else
            out += text[i];
    }
    return out;
}

} // namespace

QString escapeControls(const QString &text)
{
    return escaped(text, true);
}

QString escapeLine(const QString &text)
{
    return escaped(text, false);
}

QString shownReply(const QByteArray &datagram)
{
    return escapeControls(cleanReply(datagram));
}

QByteArray getinfoDatagram(const QByteArray &challenge)
{
    return kPrefix + "getinfo " + challenge;
}

std::optional<QMap<QString, QString>> infoKeys(QByteArrayView info, QByteArrayView challenge)
{
    // "\key\value" pairs, each key after a backslash; what comes before the
    // first backslash, and a key without a value at the end, count for nothing.
    QList<std::pair<QByteArrayView, QByteArrayView>> pairs;
    pairs.reserve(info.count('\\') / 2);
    qsizetype at = info.indexOf('\\');
    while (at >= 0) {
        const qsizetype keyEnd = info.indexOf('\\', at + 1);
        if (keyEnd < 0)
            break;
        const qsizetype valueEnd = info.indexOf('\\', keyEnd + 1);
        const qsizetype end = valueEnd < 0 ? info.size() : valueEnd;
        // The pairs are views into info, not copies, so they hold only as long as the caller's
        // bytes do.
        pairs.append({info.sliced(at + 1, keyEnd - at - 1), info.sliced(keyEnd + 1, end - keyEnd - 1)});
        // The backslash that ends a value starts the next key. In "\a\1\b\2" the first round ends
        // at 4 with a=1; the second finds no further backslash, takes the rest as b=2, and -1 ends
        // the loop.
        at = valueEnd;
    }
    // The last challenge counts, as it would in the map; none is an empty one.
    QByteArrayView echoed;
    for (const auto &[key, value] : std::as_const(pairs)) {
        if (key == "challenge")
            echoed = value;
    }
    // Tested before the map is built, so an answer to another question gives no keys at all.
    if (echoed != challenge)
        return std::nullopt;
    QMap<QString, QString> keys;
    for (const auto &[key, value] : std::as_const(pairs))
        keys.insert(Cp1252::decode(key), Cp1252::decode(value));
    return keys;
}

std::optional<QMap<QString, QString>> infoResponse(const QByteArray &datagram, const QByteArray &challenge)
{
    const QByteArray header = kPrefix + "infoResponse\n";
    if (!datagram.startsWith(header))
        return std::nullopt;
    // Trimming keeps a line end after the last value out of that value.
    return infoKeys(QByteArrayView(datagram).sliced(header.size()).trimmed(), challenge);
}

QString withoutColours(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Takes any character after the caret, unlike cleanReply: "^xBob" becomes "Bob". A caret
        // at the very end has nothing to pair with and stays.
        if (text[i] == u'^' && i + 1 < text.size())
            ++i;
        else
            shown.append(text[i]);
    }
    return shown;
}

std::optional<QHostAddress> firstIPv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return std::nullopt;
}

std::optional<QHostAddress> resolve(const QString &host, QString *error)
{
    // Null unless the text is a numeric address, so a name goes on to the lookup and an IPv6
    // literal is refused without one.
    const QHostAddress literal(host.trimmed());
    if (!literal.isNull()) {
        if (literal.protocol() == QAbstractSocket::IPv4Protocol)
            return literal;
        if (error)
            *error = QStringLiteral("the game listens on IPv4 addresses only");
        return std::nullopt;
    }
    // Blocks the calling thread until the lookup is done.
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    if (const auto address = firstIPv4(info.addresses()))
        return address;
    if (error)
        *error = info.error() == QHostInfo::NoError ? QStringLiteral("it has no IPv4 address")
                                                    : info.errorString();
    return std::nullopt;
}

std::optional<quint16> port(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // The range is checked on the wide value, before the cast: 65537 would otherwise become port
    // 1.
    if (!ok || value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace Rcon
