// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Paints the pictures at run time with QPainter. For a button, draw picks a branch by key and
// composes it on a transparent square, sometimes from the shared shapes page, badge and arrow, and
// toolbarIcon wraps the result. The strip is painted apart from these, at the size its caller
// gives. Shape coordinates are written for a square of 24, so another kSize would need them
// rescaled too.
constexpr int kSize = 24;

// The outline cuts the top right corner from (14, 2.5) to (19, 7.5), and the two lines at the end
// close that cut into a folded corner. The painter keeps the pen and brush set here.
void page(QPainter &p)
{
    p.setPen(QPen(QColor(70, 70, 90), 1.2));
    p.setBrush(QColor(250, 250, 250));
    QPainterPath path;
    path.moveTo(5, 2.5);
    path.lineTo(14, 2.5);
    path.lineTo(19, 7.5);
    path.lineTo(19, 21.5);
    path.lineTo(5, 21.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(14, 2.5), QPointF(14, 7.5));
    p.drawLine(QPointF(14, 7.5), QPointF(19, 7.5));
}

// Covers the lower right corner of what is already painted, so it must come after page. The disc
// runs from 12 to 23 both ways, which puts its centre, where the bars cross, at 17.5.
void badge(QPainter &p, const QColor &colour, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(12, 12, 11, 11));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
    if (plus)
        p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
}

// The two shapes mirror each other about the middle, y becoming 24 - y: the tip at 3 for up is at
// 21 for down.
void arrow(QPainter &p, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 190));
    QPolygonF shape;
    if (up)
        shape << QPointF(12, 3) << QPointF(21, 12) << QPointF(15.5, 12) << QPointF(15.5, 21)
              << QPointF(8.5, 21) << QPointF(8.5, 12) << QPointF(3, 12);
    else
        shape << QPointF(12, 21) << QPointF(21, 12) << QPointF(15.5, 12) << QPointF(15.5, 3)
              << QPointF(8.5, 3) << QPointF(8.5, 12) << QPointF(3, 12);
    p.drawPolygon(shape);
}

QPixmap draw(const QString &key)
{
    QPixmap pixmap(kSize, kSize);
    // A new pixmap has undefined pixels until filled. A key that matches no branch, letter case
    // included, returns this blank square rather than a null pixmap.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == u"Open"_s) {
        p.setPen(QPen(QColor(120, 80, 10), 1.2));
        p.setBrush(QColor(235, 180, 60));
        p.drawRect(QRectF(2.5, 6.5, 19, 14));
        p.setBrush(QColor(250, 210, 110));
        QPolygonF flap;
        flap << QPointF(2.5, 20.5) << QPointF(6.5, 11.5) << QPointF(23, 11.5) << QPointF(19, 20.5);
        p.drawPolygon(flap);
    } else if (key == u"Add"_s) {
        page(p);
        badge(p, QColor(40, 150, 60), true);
    } else if (key == u"Save"_s) {
        p.setPen(QPen(QColor(30, 50, 110), 1.2));
        p.setBrush(QColor(60, 100, 190));
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 4, 10, 6));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(7, 14, 10, 6));
    } else if (key == u"Delete File"_s) {
        page(p);
        badge(p, QColor(190, 40, 40), false);
    } else if (key == u"New"_s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 60));
        p.drawRect(QRectF(10, 3, 4, 18));
        p.drawRect(QRectF(3, 10, 18, 4));
    } else if (key == u"Edit"_s) {
        p.setPen(QPen(QColor(90, 60, 20), 1.2));
        p.setBrush(QColor(240, 200, 80));
        QPolygonF pencil;
        pencil << QPointF(4, 20) << QPointF(5.5, 15) << QPointF(17, 3.5) << QPointF(20.5, 7)
               << QPointF(9, 18.5);
        p.drawPolygon(pencil);
    } else if (key == u"Delete"_s) {
        p.setPen(QPen(QColor(190, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (key == u"Up"_s || key == u"Down"_s) {
        arrow(p, key == u"Up"_s);
    } else if (key == u"Start Q3"_s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(180, 30, 20));
        QPolygonF play;
        play << QPointF(6, 3) << QPointF(20, 12) << QPointF(6, 21);
        p.drawPolygon(play);
    }
    return pixmap;
}

} // namespace

QIcon toolbarIcon(const QString &key)
{
    return QIcon(draw(key));
}

QPixmap pictureStrip(int width, int height)
{
    QPixmap strip(width, height);
    QPainter p(&strip);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(120, 20, 10));
    g.setColorAt(1, QColor(15, 15, 15));
    p.fillRect(strip.rect(), g);
    p.setPen(QColor(240, 190, 60));
    QFont f = p.font();
    f.setBold(true);
    // Half the width, but at least 10 pixels: a strip 40 wide gets letters of 20.
    f.setPixelSize(qMax(10, width / 2));
    p.setFont(f);
    // Moves the origin to the start of the text near the bottom, then turns it so the text runs
    // upwards. For 40 by 360 the origin is x = 20 + 20 / 3 = 26, y = 348. Rotating first would
    // apply these offsets along the turned axes.
    p.translate(width / 2 + f.pixelSize() / 3, height - 12);
    p.rotate(-90);
    p.drawText(0, 0, u"Fragkit"_s);
    return strip;
}
