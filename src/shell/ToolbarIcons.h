#pragma once

#include <QIcon>
#include <QString>

// The pictures of the toolbar buttons, by button key; drawn, not loaded, so the
// main window comes up fast.
QIcon toolbarIcon(const QString &key);
