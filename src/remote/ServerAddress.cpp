// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/ServerAddress.h"

#include "document/ConfigDocument.h"
#include "remote/Rcon.h"

using namespace Qt::StringLiterals;

namespace {

// The switched-on cvar rows in the order the server reads them: the command line, then the config.
template <typename Visit> void forEachCvar(const ConfigDocument &document, Visit visit)
{
    // The order decides which value wins, because the visitors below overwrite what an earlier row
    // gave: a net_port in Network replaces one from CommandLine.
    for (SectionId id : {SectionId::CommandLine, SectionId::Server, SectionId::Network, SectionId::Game,
                         SectionId::Bots_Settings, SectionId::Q3Mod, SectionId::Info}) {
        for (const ConfigItem &item : document.section(id)->rows()) {
            // Rows of another kind and switched-off rows are passed over. Names arrive in lower
            // case, so visitors must compare with lower-case literals.
            const auto *row = std::get_if<CvarRow>(&item);
            if (row && !row->disabled())
                visit(row->cvar().toLower(), row->value());
        }
    }
}

} // namespace

ServerAddress serverAddressOf(const ConfigDocument &document)
{
    ServerAddress where;
    forEachCvar(document, [&](const QString &cvar, const QString &value) {
        if (cvar == u"net_port"_s) {
            // A value that is no port changes nothing: the port of an earlier row stays, or else
            // the default.
            if (const auto port = Rcon::port(value))
                where.port = *port;
        } else if (cvar == u"net_ip"_s) {
            // Unlike the port, an unusable value here resets the address: a host name, an IPv6
            // address or the any-address gives loopback, even after a row with a good one.
            const QHostAddress address(value.trimmed());
            where.address =
                address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::AnyIPv4
                    ? address
                    : QHostAddress(QHostAddress::LocalHost);
        }
    });
    return where;
}

QString rconPasswordOf(const ConfigDocument &document)
{
    QString password;
    forEachCvar(document, [&](const QString &cvar, const QString &value) {
        // The last row wins even when its value is empty, which clears an earlier password.
        if (cvar == u"rconpassword"_s)
            password = value;
    });
    return password;
}

bool cheatsOf(const ConfigDocument &document)
{
    bool cheats = false;
    forEachCvar(document, [&](const QString &cvar, const QString &value) {
        // Only the text 1 counts, and the last row decides: 1 followed by 0 gives false.
        if (cvar == u"sv_cheats"_s)
            cheats = value.trimmed() == u"1"_s;
    });
    return cheats;
}
