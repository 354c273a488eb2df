// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

// Quake III colour codes in a bot's name: "^1" to "^7" and "^^0".
namespace ColorName {

// One character of a drawn name: the cell it stands in (from 0), and its colour.
struct Cell
{
    int index;
    QChar character;
    QColor colour;
    bool operator==(const Cell &) const = default;
};

// The cells a name is drawn in; codes take no cell.
QList<Cell> cells(QStringView text);

// The colour of "^1" to "^7"; invalid for any other text.
QColor codeColour(QStringView code);

// Width of one character cell, in twips.
constexpr int kCellTwips = 180;

// Clears the box and draws the name's cells into it, each cell 180 twips wide
// (at the painter's device's resolution), cut at the box's right edge.
void DrawColorName(QPainter &painter, const QRect &box, const QColor &background, const QString &text);

// A picture of the box's size with the name drawn into it, for a label.
QPixmap picture(const QSize &size, const QColor &background, const QString &text);

} // namespace ColorName
