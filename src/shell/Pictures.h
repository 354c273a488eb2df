// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, drawn rather than loaded so the windows come up fast.

// A toolbar button's picture, by the button's key.
QIcon toolbarIcon(const QString &key);

// The upright strip with the program's name down the side of the main window
// and of the settings dialog.
QPixmap pictureStrip(int width, int height);
