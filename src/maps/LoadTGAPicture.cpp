// SPDX-License-Identifier: GPL-3.0-or-later
// A TGA picture as the window shows it.
#include "maps/LoadTGA.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace {

double twipsPerPixel(bool horizontal)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Logical dots per inch, taken per axis; without a primary screen, 96 is assumed.
    const double dpi =
        screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    // 1440 twips make an inch: 96 dpi gives 15 twips a pixel, 120 dpi gives 12.
    return 1440.0 / dpi;
}

} // namespace

QImage LoadTGA::image() const
{
    if (m_pixels.isEmpty())
        return {};
    QImage image(m_width, m_height, QImage::Format_RGB32);
    // QImage is null when its memory cannot be allocated; there would be no rows to copy into.
    if (image.isNull())
        return {};
    for (int row = 0; row < m_height; ++row)
        std::memcpy(image.scanLine(row), m_pixels.constData() + qsizetype(row) * m_width, size_t(m_width) * 4);
    return image;
}

bool LoadTGA::DrawTGA(QPainter &painter, const QRect &box) const
{
    if (m_pixels.isEmpty())
        return false;
    // The image is built anew on every call, and the box's proportions win over the picture's.
    painter.drawImage(box, image());
    return true;
}

int LoadTGA::TGAWidth() const
{
    // At 96 dpi, 256 pixels give 3840 twips.
    return m_scaleMode == 0 ? m_width : qRound(m_width * twipsPerPixel(true));
}

int LoadTGA::TGAHeight() const
{
    return m_scaleMode == 0 ? m_height : qRound(m_height * twipsPerPixel(false));
}
