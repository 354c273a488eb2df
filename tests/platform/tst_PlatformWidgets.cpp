// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mnemonics.h"
#include "platform/Services.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Mnemonics::give is checked on menus that are never shown; the message box case needs real
// windows, since it depends on which of them is active.
class TstPlatformWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mnemonics_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first letters of words") << QStringList{"Add Map", "Edit Map", "Remove Map"}
                                                << QStringList{"&Add Map", "&Edit Map", "&Remove Map"};
        // "Save" takes S, so the second caption moves on to the C of "Config". "Scan" then finds
        // both S and C taken and gets its third letter.
        QTest::newRow("a taken first letter goes to the next word")
            << QStringList{"Save", "Save Config File As", "Scan"}
            << QStringList{"&Save", "Save &Config File As", "Sc&an"};
        // X belongs to "E&xtra" from the start, even against captions before it. E stays free for
        // "Exit", and "Xaero" has to go on to its second letter.
        QTest::newRow("a mark already there is kept and claimed")
            << QStringList{"Exit", "E&xtra", "Xaero"} << QStringList{"&Exit", "E&xtra", "X&aero"};
        QTest::newRow("a literal ampersand is no mark")
            << QStringList{"Q&&A", "Quit"} << QStringList{"&Q&&A", "Q&uit"};
        QTest::newRow("case does not make a letter free")
            << QStringList{"bold", "Bots"} << QStringList{"&bold", "B&ots"};
        // "Ab" takes A and "ab" takes B, which leaves "ba" nothing.
        QTest::newRow("no letter left: the caption stays")
            << QStringList{"Ab", "ab", "ba"} << QStringList{"&Ab", "a&b", "ba"};
    }

    void mnemonics()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, marked);
        QMenu menu;
        for (const QString &caption : captions)
            menu.addAction(caption);
        menu.addSeparator();
        Mnemonics::give(&menu);
        QStringList texts;
        for (QAction *action : menu.actions()) {
            // The separator is passed over here, so the texts line up with the captions one to
            // one.
            if (!action->isSeparator())
                texts.append(action->text());
        }
        QCOMPARE(texts, marked);
    }

    // One call on the top menu reaches the submenu too. L is taken by "Layout" above, so
    // "Language" gets A, but inside the submenu the count starts afresh and "Load" may have L
    // again.
    void submenusGetTheirOwnLetters()
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Layout"));
        QMenu *sub = menu.addMenu(QStringLiteral("Language"));
        sub->addAction(QStringLiteral("Load"));
        sub->addAction(QStringLiteral("Lock"));
        Mnemonics::give(&menu);
        QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("L&anguage"));
        QCOMPARE(sub->actions().at(0)->text(), QStringLiteral("&Load"));
        QCOMPARE(sub->actions().at(1)->text(), QStringLiteral("L&ock"));
    }

    // After a box over a window that has gone (a download window closed
    // under it), the keys go back to the main window, not nowhere.
    void theKeyboardReturnsAfterABox()
    {
        Services services = Services::real();
        QMainWindow main;
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QDialog gone(&main);
        gone.show();
        gone.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&gone));
        bool shown = false;
        // The timers must be set before the box is opened, because critical() does not return
        // until the box is closed. They run from the event loop while it waits: the first hides
        // the dialog under the box, the second accepts the box 50 ms later. The locals they
        // capture by reference are still alive then.
        QTimer::singleShot(0, [&] {
            gone.hide();
            QTimer::singleShot(50, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    shown = true;
                    box->accept();
                }
            });
        });
        services.prompter->critical(&gone, QStringLiteral("The download failed"));
        // Without this the case could pass with no box ever having been the active modal window.
        QVERIFY(shown);
        // The window system hands over activation in its own time, so the check is repeated until
        // it holds or times out.
        QTRY_COMPARE(QApplication::activeWindow(), &main);
    }
};

// Widgets need a QApplication, which the guiless main does not create.
QTEST_MAIN(TstPlatformWidgets)
#include "tst_PlatformWidgets.moc"
