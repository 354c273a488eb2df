// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Frm_Start: the small picture strip shown while the windows load.
class StartWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StartWindow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
