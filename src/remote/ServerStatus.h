// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What a running server says of its players: the table of the rcon command
// "status", and the answer to "getstatus", which every game browser asks.
namespace ServerStatus {

// One row of "status".
struct Player
{
    int slot = -1;
    int score = 0;
    QString ping;    // a number, or "CNCT" / "ZMBI" while connecting or gone
    QString name;    // with its colour codes
    QString address; // "bot" for a bot
    int rate = 0;
};

struct Table
{
    QString map;
    QList<Player> players;
};

// The replies of one "status", joined: the datagrams' "print" headers removed,
// the text read in the 8-bit code page. A row may be split between two datagrams.
QString joinReplies(const QList<QByteArray> &datagrams);
// Whether a reply datagram begins a status table ("map: ..."): the start of a
// new answer, not the rest of one.
bool startsTable(const QByteArray &datagram);

// Reads the table by its header and dash lines: the columns before the name
// where the dashes put them, the columns after it ("address" and "rate", or
// "lastmsg", "address", "qport" and "rate" on older servers) from the end of
// the row, and the name, spaces and colour codes and all, in between. Nothing
// when the text holds no table.
std::optional<Table> parseStatus(const QString &text);

// A player of "getstatus".
struct StatusPlayer
{
    int score = 0;
    int ping = 0;
    QString name; // with its colour codes
};

struct Info
{
    QMap<QString, QString> keys; // the server's info, "challenge" among them
    QList<StatusPlayer> players;
};

// "getstatus CHALLENGE".
QByteArray getstatusDatagram(const QByteArray &challenge);
// A "statusResponse" that echoes the challenge; nothing for any other datagram.
std::optional<Info> parseStatusResponse(const QByteArray &datagram, const QByteArray &challenge);

// The gametype a g_gametype number stands for ("FFA", "Tournament", ...).
QString gametypeName(const QString &number);

} // namespace ServerStatus
