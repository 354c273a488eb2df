// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the editing commands and the cvar editor.
namespace EditingTexts {

inline const QString kNothingToDelete = QStringLiteral("There is noting to delete");
inline const QString kCouldNotPaste = QStringLiteral("Could not paste the selection");

} // namespace EditingTexts
