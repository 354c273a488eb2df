// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DialogManners.h"

#include "platform/Mnemonics.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace {

bool takesTab(const QWidget *w, const QWidget *window)
{
    if (w == window || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || w->focusProxy())
        return false;
    // The parts of a composite field (a spin box's text, a scroll area's viewport) go with it.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (p->focusProxy() == w || qobject_cast<const QAbstractScrollArea *>(p))
            return false;
    }
    return true;
}

} // namespace

DialogManners::DialogManners(QObject *parent)
    : QObject(parent)
{
}

namespace {

bool isButton(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) != nullptr;
}

class Reader
{
public:
    explicit Reader(QWidget *window)
        : m_window(window)
    {
    }
    QWidgetList order;

    void widget(QWidget *w)
    {
        if (m_seen.contains(w))
            return;
        m_seen.insert(w);
        if (takesTab(w, m_window))
            order.append(w);
        if (QLayout *l = w->layout())
            layout(l);
        // What no layout places (a splitter's parts, a tab's pages) in the order they were made.
        for (QObject *child : w->children()) {
            if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
                widget(cw);
        }
    }

    void layout(QLayout *l)
    {
        if (auto *grid = qobject_cast<QGridLayout *>(l)) {
            // Row by row; on a row its fields first, then the buttons beside them.
            QMap<std::pair<int, int>, QLayoutItem *> cells;
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                QLayoutItem *item = grid->itemAt(i);
                const bool button = item->widget() && isButton(item->widget());
                cells.insert({row * 2 + (button ? 1 : 0), column}, item);
            }
            for (QLayoutItem *item : std::as_const(cells))
                this->item(item);
            return;
        }
        if (auto *form = qobject_cast<QFormLayout *>(l)) {
            for (int row = 0; row < form->rowCount(); ++row) {
                for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                    if (QLayoutItem *item = form->itemAt(row, role))
                        this->item(item);
                }
            }
            return;
        }
        for (int i = 0; i < l->count(); ++i)
            item(l->itemAt(i));
    }

    void item(QLayoutItem *item)
    {
        if (QWidget *w = item->widget())
            widget(w);
        else if (QLayout *inner = item->layout())
            layout(inner);
    }

private:
    QWidget *m_window;
    QSet<QWidget *> m_seen;
};

} // namespace

QWidgetList DialogManners::readingOrder(QWidget *window)
{
    // As the window's layouts read: each column of boxes top to bottom, a row
    // left to right; a grid row by row, its fields before the buttons beside them.
    Reader reader(window);
    reader.widget(window);
    return reader.order;
}

bool DialogManners::isOk(const QPushButton *button)
{
    if (const auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget()))
        return box->buttonRole(const_cast<QPushButton *>(button)) == QDialogButtonBox::AcceptRole;
    QString name = button->objectName().toLower();
    name.remove(u'_');
    return name == u"cmdok" || name == u"okbutton";
}

void DialogManners::give(QWidget *window)
{
    const QWidgetList order = readingOrder(window);
    // Letters: the marks there are claimed first; then each field's label and
    // each button takes one, as they read.
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->text().isEmpty())
            buttons.append(b);
    }
    QList<QLabel *> labels;
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->buddy() && !l->text().isEmpty() && l->textFormat() != Qt::RichText)
            labels.append(l);
    }
    QSet<QChar> taken;
    for (QAbstractButton *b : buttons)
        Mnemonics::withMnemonic(b->text().contains(u'&') ? b->text() : QString(), taken);
    for (QLabel *l : labels)
        Mnemonics::withMnemonic(l->text().contains(u'&') ? l->text() : QString(), taken);
    // As they read (those Tab does not reach last); a caption with fewer
    // letters to choose from first, so that "Add" is not left without one.
    QList<QWidget *> captioned;
    for (QWidget *w : order) {
        for (QLabel *l : labels) {
            if (l->buddy() == w)
                captioned.append(l);
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && buttons.contains(b))
            captioned.append(b);
    }
    for (QAbstractButton *b : buttons) {
        if (!captioned.contains(b))
            captioned.append(b);
    }
    auto textOf = [](QWidget *w) {
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text();
        return static_cast<QAbstractButton *>(w)->text();
    };
    auto choices = [&](QWidget *w) {
        QSet<QChar> letters;
        for (const QChar c : textOf(w)) {
            if (c.isLetterOrNumber())
                letters.insert(c.toLower());
        }
        return letters.size();
    };
    std::stable_sort(captioned.begin(), captioned.end(),
                     [&](QWidget *a, QWidget *b) { return choices(a) < choices(b); });
    for (QWidget *w : captioned) {
        const QString marked = Mnemonics::withMnemonic(textOf(w), taken);
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(marked);
        else
            static_cast<QAbstractButton *>(w)->setText(marked);
    }
    // Tab as the fields read.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // No button but Ok is pressed by Return from a text field.
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (isOk(b))
            continue;
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

bool DialogManners::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Qt's own message boxes, file choosers and progress windows keep theirs.
        // Given at every show: a caption changed since (Ok for Add) gets its letter too.
        if (dialog && !qobject_cast<QMessageBox *>(dialog) && !qobject_cast<QFileDialog *>(dialog) &&
            !qobject_cast<QProgressDialog *>(dialog))
            give(dialog);
    }
    return QObject::eventFilter(watched, event);
}
