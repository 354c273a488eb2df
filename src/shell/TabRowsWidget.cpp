// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TabRowsWidget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// Shows the tabs of a tab widget as a grid of checkable buttons, whose ids in the group are the
// tab indexes. A click sets the current tab, and the tab widget's change signal checks the
// matching button, so a change made elsewhere shows too. The buttons are made once, here: the tabs
// must exist beforehand, and perRow must not be zero.
TabRowsWidget::TabRowsWidget(QTabWidget &tabs, int perRow, QWidget *parent)
    : QWidget(parent)
    , m_tabs(tabs)
    , m_group(new QButtonGroup(this))
{
    setObjectName(tabs.objectName() + QStringLiteral("_Rows"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < tabs.count(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Tab_%1").arg(i));
        button->setText(tabs.tabText(i));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, i);
        // With five in a row, tab 7 goes to row 1, column 2, both counted from 0.
        grid->addWidget(button, i / perRow, i % perRow);
    }
    tabs.tabBar()->hide();
    // The hidden bar would hold the focus chain (the tab widget hands focus to it): Tab
    // would never leave the widget before it. The buttons and the pages take the keys.
    tabs.tabBar()->setFocusPolicy(Qt::NoFocus);
    tabs.setFocusPolicy(Qt::NoFocus);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        m_tabs.setCurrentIndex(index);
        Q_EMIT tabClicked(index);
    });
    auto follow = [this](int index) {
        if (QAbstractButton *button = m_group->button(index))
            button->setChecked(true);
    };
    connect(&tabs, &QTabWidget::currentChanged, this, follow);
    // The current tab was set before the connection existed, so its button is checked by hand.
    follow(tabs.currentIndex());
}

void TabRowsWidget::step(int delta)
{
    const int count = m_tabs.count();
    if (count == 0)
        return;
    // Adding count keeps the remainder from going negative: from tab 0 of 10, a delta of -1 gives
    // (-1 + 10) % 10 = 9.
    const int next = ((m_tabs.currentIndex() + delta) % count + count) % count;
    if (QAbstractButton *button = m_group->button(next))
        button->click();
}
