// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program, opened as the user opens it, from the keyboard:
// a letter of its own for each button and labelled field, Tab through the
// fields as they read, and Return in a text field pressing no button but Ok.
#include "platform/DialogManners.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// The letter a caption marks with "&", or nothing.
QChar markedLetter(const QString &caption)
{
    // Stops one short of the end, as a last "&" has no character after it to mark.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        // Qt shows "&&" as a plain ampersand, so both are passed over: "Save && &Quit" gives q.
        // Lower case makes S and s the same letter, as they are on the keyboard.
        if (caption[i + 1] != u'&')
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

// What the test finds wrong with a dialog's keyboard, one line each.
QStringList faultsOf(QWidget *dialog)
{
    QStringList faults;
    // Each letter with the object name of the first widget that claimed it, so that a later claim
    // can name the other side.
    QHash<QChar, QString> letters;
    auto letterOf = [&](const QString &what, const QString &caption) {
        if (std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return; // "..." has no letter to give
        const QChar letter = markedLetter(caption);
        if (letter.isNull())
            faults.append(what + u" (\""_s + caption + u"\") has no letter"_s);
        else if (letters.contains(letter))
            faults.append(what + u" has the letter of "_s + letters[letter]);
        else
            letters.insert(letter, what);
    };
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        // isVisibleTo asks whether the button shows when the dialog does, so buttons on hidden
        // pages do not count. A button without text, such as one with an icon, has no caption to
        // mark.
        if (b->isVisibleTo(dialog) && !b->text().isEmpty())
            letterOf(b->objectName(), b->text());
    }
    for (QLabel *l : dialog->findChildren<QLabel *>()) {
        // The letter of a label moves the focus to its buddy, so a label matters only if it has
        // one that Tab can reach.
        if (l->isVisibleTo(dialog) && l->buddy() && (l->buddy()->focusPolicy() & Qt::TabFocus) &&
            !l->text().isEmpty())
            letterOf(l->objectName(), l->text());
    }
    // Tab goes as the layouts read.
    const QWidgetList order = DialogManners::readingOrder(dialog);
    if (!order.isEmpty()) {
        QWidget *w = order.first();
        for (qsizetype i = 1; i < order.size(); ++i) {
            QWidget *next = w->nextInFocusChain();
            // The focus chain also runs through widgets that are not in the reading order, and
            // these are passed over. The chain is a ring, so the search comes back to a widget of
            // the order in the end.
            while (!order.contains(next) && next != order.first())
                next = next->nextInFocusChain();
            if (next != order[i])
                faults.append(u"Tab goes from "_s + w->objectName() + u" to "_s + next->objectName() +
                              u", not to "_s + order[i]->objectName());
            // Goes on from where Tab really went. With the order A, B, C and a chain A, C, B there
            // are two faults: A goes to C and not to B, then C goes to B and not to C.
            w = next;
        }
    }
    // The fields of the cvar editor: its Value after its Variable, the button beside it after.
    if (dialog->objectName() == u"Frm_EditVariable"_s) {
        QStringList names;
        for (QWidget *w : order)
            names.append(w->objectName());
        const QStringList wanted{"Set_Settings", "Cmb_Cvar", "TxtValue", "Cmd_NulEen", "TxtDescription"};
        // Only the beginning is compared, so other fields and buttons may follow these five.
        if (names.mid(0, wanted.size()) != wanted)
            faults.append(u"the cvar editor's fields go "_s + names.join(u", "_s));
    }
    // Return in a text field presses Ok or nothing.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (!edit->isVisibleTo(dialog) || edit->isReadOnly() || !edit->isEnabled())
            continue;
        // A push button can be the default for as long as it has the focus, so the focus moves to
        // the field before the defaults are read.
        edit->setFocus();
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            // Return in a line edit presses the default button of its dialog. No default at all is
            // fine too.
            if (b->isDefault() && !DialogManners::isOk(b))
                faults.append(u"Return in "_s + edit->objectName() + u" presses "_s + b->objectName());
        }
    }
    return faults;
}

} // namespace

// Runs one data row for each dialog, on a program started afresh by init and torn down by cleanup.
// everyDialog triggers the menu action, faultsOf examines the dialog while it is on the screen,
// and the dialog is closed again. Modal and modeless dialogs take different ways to the same
// check, because triggering a modal one does not return until it is closed.
class TstDialogManners : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;

private Q_SLOTS:
    // Test mode points the standard paths at folders of their own, away from the user's settings,
    // and has to be on before the first fixture starts the program.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(m_fx->startShown());
    }
    void cleanup() { m_fx.reset(); }

    void everyDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("modal");
        const struct
        {
            const char *action;
            const char *dialog;
            bool modal;
        } rows[] = {
            {"MnuEdit_New", "Frm_EditVariable", true},
            {"MnuBots_AddBot", "Frm_EditBot", true},
            {"MnuMaps_AddMap", "Frm_EditMap", true},
            {"MnuOption_Settings", "Frm_Settings", true},
            {"MnuFile_AddMOD", "Frm_AddMod", true},
            {"MnuCfg_AddCfgFile", "Frm_AddCfgFile", true},
            {"MnuRun_StartQuakeIIIArena", "Frm_MsgboxStartQuake3", true},
            {"MnuHelp_About", "Frm_About", true},
            {"MnuBots_AddBotFromLocalDatabase", "Frm_LocalBotDatabase", true},
            {"MnuRun_KeepRunningAsAService", "Frm_KeepRunning", false},
            {"MnuRun_CheckConfig", "Frm_CheckConfig", false},
            {"MnuRun_StartRemoteControl", "Frm_Remote", false},
        };
        // The row is named after the dialog's object name, so one dialog can be run alone by that
        // name.
        for (const auto &r : rows)
            QTest::newRow(r.dialog) << QString::fromLatin1(r.action) << QString::fromLatin1(r.dialog) << r.modal;
    }
    void everyDialog()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(bool, modal);
        // What some of them need: a maps catalogue, a program to start.
        QVERIFY(writeBytes(m_fx->path("Maplist.dat"),
                           "{\r\nmap                    \"q3dm1\"\r\ntype                   \"ffa\"\r\n}\r\n\r\n"));
        // A script that ends at once under the name of the game: it has to be there, not to do
        // anything.
        QVERIFY(writeProgram(m_fx->gameFolder() + "Quake3.exe", "#!/bin/sh\nexit 0\n"));
        m_fx->newDocument();
        m_fx->main().showTab(SectionId::Server);
        m_fx->main().document().setDocumentChanged(false);
        // Begins with a fault that check replaces, so a modal dialog that never opens fails the
        // test instead of passing with an empty list.
        QStringList faults{u"the dialog was not shown"_s};
        auto check = [&](QWidget *d) {
            // The faults are gathered before the dialog closes, as they depend on its focus and
            // visible widgets. Closing it is needed too: a modal dialog would otherwise keep
            // trigger from returning.
            faults = faultsOf(d);
            if (auto *asDialog = qobject_cast<QDialog *>(d))
                asDialog->reject();
            else
                d->close();
        };
        // Has to be arranged before the action is triggered, since the modal dialog runs its own
        // event loop inside trigger and the check must happen in there.
        if (modal)
            whenModalNamed(dialog, check);
        m_fx->action(action.toLatin1().constData())->trigger();
        if (!modal) {
            QWidget *shown = nullptr;
            // Repeats the search while handling events, until the window appears or the time runs
            // out. A failure leaves the test at this point, so shown is not null when check gets
            // it.
            QTRY_VERIFY((shown = [&]() -> QWidget * {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    // A window can exist before it is opened, so the name alone is not enough.
                    if (w->objectName() == dialog && w->isVisible())
                        return w;
                }
                return nullptr;
            }()));
            check(shown);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(dialog + u": "_s + faults.join(u"; "_s)));
    }
};

QTEST_MAIN(TstDialogManners)
#include "tst_DialogManners.moc"
