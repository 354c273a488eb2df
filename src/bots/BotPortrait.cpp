// SPDX-License-Identifier: GPL-3.0-or-later
// The bot editor's portraits, drawn with Qt's GUI library: the window's alone.
#include "bots/BotModels.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace BotModels {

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
