// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPaintDevice>
#include <QtMath>

// Sizes of the program's windows are given in twips, 1440 to the inch; a device
// turns them into its own pixels.
inline int twips(const QPaintDevice *device, int value)
{
    return qRound(value * device->logicalDpiX() / 1440.0);
}
