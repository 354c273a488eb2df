// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The game's remote-control datagrams and the cleaning of its replies.
namespace Rcon {

// The out-of-band header of the game's datagrams: four bytes 0xFF.
inline const QByteArray kPrefix("\xff\xff\xff\xff", 4);
inline const QString kBadPassword = QStringLiteral("Bad rconpassword.");

// "rcon PASSWORD" and the command as it stands, after one blank. The server
// runs the text after the password as a console line, so a command keeps its
// arguments and its own quotes.
QByteArray commandDatagram(const QString &password, const QString &command);
// Status and Info: the quote right after the password, the word inside it.
QByteArray statusDatagram(const QString &password);
QByteArray infoDatagram(const QString &password);

// A reply as it is shown: the "print" headers removed, every LF made CR LF,
// the colour codes "^1" to "^7" and "^^0" removed.
QString cleanReply(const QByteArray &datagram);
// Whether a datagram is a reply at all: the out-of-band header, then "print".
bool isReply(const QByteArray &datagram);
// Text safe to show in a text box or on a terminal: every control character
// but tab and the line ends (LF, CR LF) written out, a CR as "\r" and any
// other as "\xNN", so that no escape sequence of a reply reaches a terminal
// and no line is printed over another.
QString escapeControls(const QString &text);
// The same for a text that is one line (a name, a map): LF written as "\n" too.
QString escapeLine(const QString &text);
// A reply datagram as the console and the command line show it: cleaned, then escaped.
QString shownReply(const QByteArray &datagram);

// "getinfo CHALLENGE": the question every server answers without a password.
QByteArray getinfoDatagram(const QByteArray &challenge);
// The keys and values of an info string ("\key\value..."), a later value of
// a key in place of an earlier one, when it echoes the challenge; nothing else.
std::optional<QMap<QString, QString>> infoKeys(QByteArrayView info, QByteArrayView challenge);
// The keys and values of an "infoResponse" that echoes the challenge; nothing
// for any other datagram.
std::optional<QMap<QString, QString>> infoResponse(const QByteArray &datagram, const QByteArray &challenge);
// A name as it is shown: every colour code ("^" and the character after it) removed.
QString withoutColours(const QString &text);

// A port text as a port: a whole number from 1 to 65535.
std::optional<quint16> port(const QString &text);

// The address datagrams go to among a host's addresses: the first IPv4 one,
// as the game listens on IPv4; nothing when there is none.
std::optional<QHostAddress> firstIPv4(const QList<QHostAddress> &addresses);
// A host name or address as the address to send to; nothing, with the reason
// in error, when it has no IPv4 address.
std::optional<QHostAddress> resolve(const QString &host, QString *error = nullptr);

} // namespace Rcon
