// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>

class ConfigDocument;

// Where a server of a setup answers: the address its net_ip names when that
// is a plain IPv4 address, else 127.0.0.1; and its net_port, else 27960.
struct ServerAddress
{
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 27960;

    QString text() const { return address.toString() + u':' + QString::number(port); }
};
ServerAddress serverAddressOf(const ConfigDocument &document);

// The rcon password a setup gives its server (its last rconPassword row that
// is switched on); empty when it gives none.
QString rconPasswordOf(const ConfigDocument &document);
// Whether a setup switches cheats on (sv_cheats 1): its maps are then loaded with devmap.
bool cheatsOf(const ConfigDocument &document);
