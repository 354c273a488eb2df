// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QButtonGroup;
class QTabWidget;

// The tabs of a tab widget in rows of five, so that all ten show at once
// without scroll arrows. It replaces the tab widget's own bar.
class TabRowsWidget : public QWidget
{
    Q_OBJECT

public:
    TabRowsWidget(QTabWidget &tabs, int perRow, QWidget *parent = nullptr);
    // Moves to the next tab (delta 1) or the previous one (-1), round the
    // end, as a click on that tab does.
    void step(int delta);

Q_SIGNALS:
    // A tab was clicked, even the one already shown.
    void tabClicked(int index);

private:
    QTabWidget &m_tabs;
    QButtonGroup *m_group;
};
