// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"
#include "document/RowLook.h"

#include <QIcon>
#include <QString>

// The image list of rows and tree nodes, by key "Icon1" to "Icon4".
QIcon fragkitIcon(const QString &key);

// Gives the models their icons and the bold font of highlighted rows (RowLook).
void installRowLook();
