// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/ColorName.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>

namespace ColorName {

// Turns a name with colour codes into coloured characters and paints them on a fixed grid. cells()
// does the parsing, asking codeColour() about each pair of characters, and gives every visible
// character a column and a colour. DrawColorName() paints those cells with a painter, and
// picture() wraps that in a pixmap. cells() needs no painter, so other drawing code can use the
// same parsing with its own layout.
QColor codeColour(QStringView code)
{
    if (code.size() != 2 || code[0] != u'^')
        return {};
    switch (code[1].unicode()) {
    case u'1':
        return QColor(255, 0, 0);
    case u'2':
        return QColor(0, 255, 0);
    case u'3':
        return QColor(255, 255, 0);
    case u'4':
        return QColor(0, 0, 255);
    case u'5':
        return QColor(0, 255, 255);
    case u'6':
        return QColor(255, 0, 255);
    case u'7':
        return QColor(255, 255, 255);
    default:
        return {};
    }
}

QList<Cell> cells(QStringView text)
{
    QList<Cell> out;
    out.reserve(text.size()); // at most a cell a character
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const qsizetype length = text.size();
    // Without a "^" there can be no code, so each character simply gets its own white cell.
    if (!text.contains(u'^')) {
        for (qsizetype i = 0; i < length; ++i)
            out.append({int(i), text[i], white});
        return out;
    }
    // The text from a position, cut at the end.
    auto at = [&](qsizetype p, qsizetype n) {
        // A position past the end gives an empty view, so looking ahead near the end of the name
        // matches no code instead of reading outside the text.
        return p < length ? text.sliced(p, qMin(n, length - p)) : QStringView();
    };
    // A code at the very end has no character after it; then nothing is drawn.
    auto draw = [&](qsizetype p, int x, const QColor &colour) {
        if (p < length)
            out.append({x, text[p], colour});
    };
    QColor colour = white;
    qsizetype p = 0;
    int x = 0;
    // One step takes up to two codes together with the character after them. In "^1^2Bob" the
    // second code wins: "B" is green in cell 0, p moves on by 5, and "ob" follows in green because
    // colour lasts between steps.
    while (p < length) {
        const QColor a = codeColour(at(p, 2));
        if (a.isValid()) {
            colour = a;
            const QColor b = codeColour(at(p + 2, 2));
            if (b.isValid()) {
                colour = b;
                draw(p + 4, x, colour);
                p += 5;
            } else if (at(p + 2, 3) == u"^^0") {
                // In "^1^^0b" one caret is shown in the first code's red in cell 0, then "b" in
                // black in cell 1.
                out.append({x, u'^', a});
                ++x;
                colour = black;
                draw(p + 5, x, colour);
                p += 6;
            } else {
                draw(p + 2, x, a);
                p += 3;
            }
        } else if (at(p, 3) == u"^^0") {
            // "^^0" leaves one visible caret in the colour so far: "a^^0b" gives a white "a", a
            // white "^" and a black "b" in cells 0, 1 and 2.
            out.append({x, u'^', colour});
            ++x;
            colour = black;
            draw(p + 3, x, colour);
            p += 4;
        } else {
            draw(p, x, colour);
            p += 1;
        }
        ++x;
    }
    return out;
}

void DrawColorName(QPainter &painter, const QRect &box, const QColor &background, const QString &text)
{
    painter.fillRect(box, background);
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPointSizeF(15);
    painter.setFont(font);
    // A twip is 1/1440 inch, so at 96 dpi a cell is 180 * 96 / 1440 = 12 pixels. The value stays a
    // double so that rounding does not add up along the name at other resolutions.
    const double cell = kCellTwips * painter.device()->logicalDpiX() / 1440.0;
    painter.save();
    painter.setClipRect(box);
    for (const Cell &c : cells(text)) {
        const QRectF place(box.left() + c.index * cell, box.top(), cell, box.height());
        // Cell indexes only grow, so once one starts at or past the right edge the rest can be
        // skipped.
        if (place.left() >= box.right())
            break;
        painter.setPen(c.colour);
        painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, QString(c.character));
    }
    painter.restore();
}

QPixmap picture(const QSize &size, const QColor &background, const QString &text)
{
    // A new pixmap's contents are undefined; DrawColorName() fills the whole rectangle before it
    // draws text.
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    DrawColorName(painter, pixmap.rect(), background, text);
    return pixmap;
}

} // namespace ColorName
