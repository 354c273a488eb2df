#include "remote/Rcon.h"

#include "platform/Cp1252.h"

namespace Rcon {

QByteArray commandDatagram(const QString &password, const QString &command)
{
    return kPrefix + "rcon " + Cp1252::encode(password) + ' ' + Cp1252::encode(command);
}

QByteArray statusDatagram(const QString &password)
{
    return kPrefix + "rcon " + Cp1252::encode(password) + "\" status\"";
}

QByteArray infoDatagram(const QString &password)
{
    return kPrefix + "rcon " + Cp1252::encode(password) + "\" serverinfo\"";
}

QString cleanReply(const QByteArray &datagram)
{
    QByteArray bytes = datagram;
    bytes.replace(kPrefix + "print\n", QByteArray());
    QString text = Cp1252::decode(bytes);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    for (const char *code : {"^1", "^2", "^3", "^4", "^5", "^6", "^7", "^^0"})
        text.remove(QString::fromLatin1(code));
    return text;
}

std::optional<quint16> port(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace Rcon
