// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the desktop knows the program: the id of its desktop entry and icon.
inline const QString kDesktopId = QStringLiteral("org.fragkit.Fragkit");

// Gives the application the program's icon (every window shows it, in the task
// bar and the window switcher too) and the desktop entry the desktop matches its
// windows with. Call once the application object exists.
void applyDesktopIdentity();
