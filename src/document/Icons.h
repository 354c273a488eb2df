// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"

#include <QIcon>
#include <QString>

// The image list of rows and tree nodes, by key "Icon1" to "Icon4".
QIcon fragkitIcon(const QString &key);
QString iconKeyFor(RowKind kind);
