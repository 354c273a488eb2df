// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/DesktopIdentity.h"

#include <QApplication>
#include <QIcon>

// Names the desktop entry and builds one window icon from four pictures, 16 to 256 pixels, for the
// application.
void applyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(kDesktopId);
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/desktop/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
