// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

class QMenu;

namespace Mnemonics {

// The caption with an ampersand before the first letter that no other entry
// of its menu uses: the first letter of a word if one is free, else any
// letter or digit. A caption that has a mnemonic already keeps it and claims
// its letter. The text shown stays the same.
QString withMnemonic(const QString &caption, QSet<QChar> &taken);

// Gives every entry of the menu and of its submenus a mnemonic of its own.
void give(QMenu *menu);

} // namespace Mnemonics
