// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QWidgetList>

class QPushButton;
class QWidget;

// What every dialog of the program does from the keyboard, given to each as
// it shows (an event filter on the application):
// - every button, check box and labelled field has a letter of its own (Alt+letter);
// - Tab goes through the fields as the layouts read: a column top to bottom, a
//   row left to right, on a grid's row its fields before the buttons beside them;
// - Return in a text field presses no button but Ok: no other button is a default.
class DialogManners : public QObject
{
    Q_OBJECT

public:
    explicit DialogManners(QObject *parent = nullptr);

    // Gives a window its manners now (the filter does it at each show).
    static void give(QWidget *window);
    // The window's fields as its layouts read; the order Tab takes.
    static QWidgetList readingOrder(QWidget *window);
    // A button that accepts its dialog: Ok, and the accept button of a button box.
    static bool isOk(const QPushButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
