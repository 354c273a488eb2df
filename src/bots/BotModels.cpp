// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotModels.h"

#include "document/ConsoleName.h"
#include "maps/BotScript.h"
#include "maps/MapsTexts.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>

#include <QPainter>
#include <QPainterPath>

namespace BotModels {

const QStringList &builtIn()
{
    static const QStringList names = {
        QStringLiteral("Anarki"),    QStringLiteral("Angel"),   QStringLiteral("Biker"),
        QStringLiteral("Bitterman"), QStringLiteral("Bones"),   QStringLiteral("Cadavre"),
        QStringLiteral("Crash"),     QStringLiteral("Daemia"),  QStringLiteral("Doom"),
        QStringLiteral("Gorre"),     QStringLiteral("Grunt"),   QStringLiteral("Hossman"),
        QStringLiteral("Hunter"),    QStringLiteral("Keel"),    QStringLiteral("Klesk"),
        QStringLiteral("Lucy"),      QStringLiteral("Major"),   QStringLiteral("Mynx"),
        QStringLiteral("Orbb"),      QStringLiteral("Patriot"), QStringLiteral("Phobos"),
        QStringLiteral("Ranger"),    QStringLiteral("Razor"),   QStringLiteral("Sarge"),
        QStringLiteral("Slash"),     QStringLiteral("Sorlag"),  QStringLiteral("Stripe"),
        QStringLiteral("Tankjr"),    QStringLiteral("Uriel"),   QStringLiteral("Visor"),
        QStringLiteral("Wrack"),     QStringLiteral("Xaero"),
    };
    return names;
}

QStringList fromBotList(const QByteArray &bytes)
{
    QStringList names;
    const QString text = Cp1252::decode(bytes);
    QString entry;
    auto flush = [&] {
        QString e = entry.trimmed();
        entry.clear();
        if (e.size() >= 2 && e.startsWith(u'"') && e.endsWith(u'"'))
            e = e.mid(1, e.size() - 2);
        const qsizetype dot = e.indexOf(u'.');
        if (dot >= 0)
            names.append(e.left(dot));
    };
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u',')
            flush();
        else
            entry.append(c);
    }
    flush();
    return names;
}

QStringList scannedNames(const QString &programFolder)
{
    QStringList names;
    const QDir work(programFolder);
    const QDir botNames(work.filePath(MapsTexts::kBotNamesFolder));
    const QDir scripts(work.filePath(MapsTexts::kScriptsFolder));
    QStringList files;
    for (const QString &f : botNames.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files.append(botNames.filePath(f));
    for (const QString &f : scripts.entryList({QStringLiteral("*.bot")}, QDir::Files, QDir::Name))
        files.append(scripts.filePath(f));
    for (const QString &path : files) {
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly))
            continue;
        for (const QString &name : namesInScript(script.read(1 << 20))) {
            if (Cp1252::isStorableField(name) &&
                ConsoleName::fault(name, ConsoleName::Kind::Word).isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

QStringList namesInScript(const QByteArray &bytes)
{
    return BotScript::names(bytes);
}

ModelList modelList(const QStringList &botList, const QStringList &scanned)
{
    ModelList list;
    if (botList.isEmpty() && scanned.isEmpty()) {
        list.known = builtIn();
        return list;
    }
    for (const QString &name : scanned + botList) {
        // "addbot" takes the name as a word of the console: nothing else may ride on it.
        if (!name.isEmpty() && ConsoleName::fault(name, ConsoleName::Kind::Word).isEmpty() &&
            !list.known.contains(name, Qt::CaseInsensitive))
            list.known.append(name);
    }
    for (const QString &name : builtIn()) {
        if (!list.known.contains(name, Qt::CaseInsensitive))
            list.foreign.append(name);
    }
    return list;
}

QImage portrait(int k, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool scanned = k < 1 || k > 32;
    // Each built-in model its own hue, spread round the colour wheel; scanned models in grey.
    const QColor base = scanned ? QColor(120, 120, 120) : QColor::fromHsv(((k - 1) * 137) % 360, 150, 190);
    const qreal w = size.width();
    const qreal h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, base.lighter(160));
    sky.setColorAt(1, Qt::white);
    p.fillRect(image.rect(), sky);
    // A head and shoulders.
    p.setPen(Qt::NoPen);
    p.setBrush(base.darker(130));
    QPainterPath body;
    body.moveTo(w * 0.12, h);
    body.cubicTo(w * 0.15, h * 0.68, w * 0.85, h * 0.68, w * 0.88, h);
    p.drawPath(body);
    p.setBrush(base);
    p.drawEllipse(QRectF(w * 0.3, h * 0.28, w * 0.4, h * 0.36));
    // The model's initial, or "?" for every scanned model.
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(int(h * 0.16));
    p.setFont(font);
    p.setPen(Qt::white);
    const QString mark = scanned ? QStringLiteral("?") : builtIn().at(k - 1).left(1);
    p.drawText(QRectF(w * 0.3, h * 0.28, w * 0.4, h * 0.36), Qt::AlignCenter, mark);
    p.setPen(base.darker(160));
    font.setPixelSize(int(h * 0.08));
    p.setFont(font);
    p.drawText(QRectF(0, h * 0.04, w, h * 0.15), Qt::AlignCenter,
               scanned ? QStringLiteral("Model") : builtIn().at(k - 1));
    return image;
}

} // namespace BotModels
