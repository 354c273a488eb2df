// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StartWindow.h"

#include "platform/BuildInfo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// Paints the start-up banner: a gradient from left to right, the program's name in large letters
// at the left and a version line at the bottom right. The constructor fixes size and place once,
// and paintEvent redraws everything from the current size.
StartWindow::StartWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Frm_Start"));
    const double dpi = logicalDpiX();
    // At 96 dpi this gives 386 by 67. The size must be set before the move, which centres the
    // window by its own rect().
    resize(qRound(5790 * dpi / 1440), qRound(1005 * dpi / 1440));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void StartWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(120, 20, 10));
    g.setColorAt(1, QColor(15, 15, 15));
    p.fillRect(rect(), g);
    p.setPen(QColor(240, 190, 60));
    QFont f = font();
    f.setBold(true);
    f.setPointSize(20);
    p.setFont(f);
    p.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Fragkit"));
    f.setPointSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, -12, -8), Qt::AlignBottom | Qt::AlignRight,
               QStringLiteral("Quake III Arena server creator ") + programVersion());
}
