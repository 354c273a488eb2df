// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mnemonics.h"

#include <QAction>
#include <QMenu>

namespace Mnemonics {

namespace {

// The position of the letter an existing mnemonic underlines, or -1.
qsizetype markedLetter(const QString &caption)
{
    // Stops one short of the end so that i + 1 is valid; a lone ampersand at the very end marks
    // nothing. In "A && &B" the pair is skipped and 6 is returned.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return i + 1;
        ++i; // "&&" is a literal ampersand
    }
    return -1;
}

} // namespace

QString withMnemonic(const QString &caption, QSet<QChar> &taken)
{
    if (const qsizetype marked = markedLetter(caption); marked >= 0) {
        taken.insert(caption[marked].toLower());
        return caption;
    }
    // Word beginnings go in first, then every letter or digit, so the order is the preference.
    // Positions listed twice do no harm. With "s" taken, "Save As" becomes "Save &As".
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i].isLetterOrNumber() && (i == 0 || caption[i - 1].isSpace()))
            candidates.append(i);
    }
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i].isLetterOrNumber())
            candidates.append(i);
    }
    for (const qsizetype i : candidates) {
        const QChar letter = caption[i].toLower();
        if (taken.contains(letter))
            continue;
        taken.insert(letter);
        QString marked = caption;
        marked.insert(i, u'&');
        return marked;
    }
    // Every candidate is taken, or there is none: the caption stays without a mnemonic.
    return caption;
}

void give(QMenu *menu)
{
    // One set for each menu: the recursive call for a submenu starts with its own, so letters may
    // repeat between levels.
    QSet<QChar> taken;
    const QList<QAction *> actions = menu->actions();
    // Marks already there are claimed first, so no entry takes their letter.
    for (QAction *action : actions) {
        if (const qsizetype marked = markedLetter(action->text()); marked >= 0)
            taken.insert(action->text()[marked].toLower());
    }
    for (QAction *action : actions) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        action->setText(withMnemonic(action->text(), taken));
        if (QMenu *sub = action->menu())
            give(sub);
    }
}

} // namespace Mnemonics
