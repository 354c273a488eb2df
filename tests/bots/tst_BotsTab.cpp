// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotsTexts.h"
#include "bots/LocalBotDatabase.h"
#include "document/ConfigDocument.h"
#include "document/DocumentTexts.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {
// Stands between the fields of a line in BotBase.dat: five fields, four separators. Because it
// splits lines, the same character typed into a bot's text is refused, as a test below checks.
const QString X = QStringLiteral("\u00A4");
}
// Lets a BotRow travel as a column of test data, which addColumn() and QFETCH need.
Q_DECLARE_METATYPE(BotRow)

class TstBotsTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    // These helpers go through m_fx on each call, so they follow the fixture that init() makes
    // anew for every test. They must not be used before init() or after cleanup().
    MainWindow &main() { return m_fx->main(); }
    ScriptedPrompter &prompter() { return *m_fx->fakes.prompter; }
    SectionModel &bots() { return *main().document().section(SectionId::Manual_Bots); }
    void trigger(const char *name) { m_fx->action(name)->trigger(); }

    // Reads the files of the fixture's folder as they are at that moment, so they must be written
    // first. The test of the damaged collection calls it a second time to load a changed
    // BotBase.dat.
    void start() { QVERIFY(m_fx->startShown()); }

private Q_SLOTS:
    // Points Qt's standard paths at test locations before the first fixture exists, so the user's
    // own settings are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The order matters: the collection is written before the start that loads it, the document is
    // made before its tab is shown, and the changed flag is reset last, so a test sees only the
    // changes it makes itself.
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        // Two bots, with name, model, skill, colour and delay in that order. Tests below count on
        // ^1Killer in row 0 and Visor in row 1.
        writeBytes(m_fx->path("BotBase.dat"),
                   crlf({"^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20",
                         "Visor" + X + "Visor" + X + "I Can Win" + X + "blue" + X + "0"}));
        start();
        m_fx->newDocument();
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(5);
        auto *list = main().findChild<QTreeView *>("Manual_Bots");
        list->setFocus();
        // Focus arrives through the event loop, hence the retrying check. The Edit menu acts on
        // bots only while this list has the focus.
        QTRY_VERIFY(main().bots_list_focused());
        bots().clear();
        main().document().setDocumentChanged(false);
    }
    void cleanup()
    {
        // An expected message that never came fails the test here, even when its other checks
        // passed. The prompter belongs to the fixture, so this comes before the reset.
        QVERIFY2(prompter().allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void commandsOnAnEmptyListSaySo()
    {
        // One expectation is queued for each command, before it is triggered, because the message
        // is answered while trigger() runs.
        for (const char *name : {"MnuBots_RemoveBot", "MnuBots_AddBotToLocalDatabase"}) {
            prompter().expect(Kind::Information, BotsTexts::kSelectBotFirst);
            trigger(name);
        }
        QVERIFY(!main().document().document_changed());
    }

    void addStaysOpenForBotAfterBot()
    {
        // Written after the start, so the names must be read when the window opens. "nodot" gives
        // nothing; sarge, quoted and other remain.
        writeBytes(m_fx->path("BotList.dat"), "sarge.bot\r\nnodot\r\n\"quoted.bot\",other.bot\r\n");
        QStringList models;
        QImage sarge, scanned, first;
        // The callback is set before the trigger below, which does not return until the window has
        // closed. That is why the callback must end by closing it, and why the captured variables
        // are filled once trigger() is back.
        whenModalNamed("Frm_EditBot", [&](QWidget *d) {
            auto *model = d->findChild<QComboBox *>("CmbBotModel");
            for (int i = 0; i < model->count(); ++i)
                models.append(model->itemText(i));
            QCOMPARE(d->findChild<QLineEdit *>("TxtNameCode")->text(), QStringLiteral("Anarki"));
            QCOMPARE(d->findChild<QComboBox *>("CmbBotSkill")->currentText(),
                     QStringLiteral("Hurt Me Plenty"));
            QCOMPARE(d->findChild<QLineEdit *>("TxtDelay")->text(), QStringLiteral("20"));
            auto *picture = d->findChild<QLabel *>("Picture1");
            QCOMPARE(model->currentText(), QStringLiteral("Anarki")); // the Part's default, greyed here
            first = picture->pixmap().toImage();
            model->setCurrentIndex(0); // "sarge": the scanned spelling of a built-in model keeps its picture
            sarge = picture->pixmap().toImage();
            model->setCurrentIndex(1);
            scanned = picture->pixmap().toImage();
            // This also leaves "other" chosen, the model the stored rows are checked for.
            model->setCurrentIndex(2);
            QCOMPARE(picture->pixmap().toImage(), scanned); // every other scanned model shares one picture
            // OK adds the bot and keeps the window open; pressed again, it adds an equal second
            // row. Cancel then closes the window without taking either back.
            d->findChild<QLineEdit *>("TxtNameCode")->setText("^1Red");
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(d->findChild<QLabel *>("LblStatus")->text(), QStringLiteral("Added ^1Red"));
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuBots_AddBot");
        // The game's names first, each once in the game's spelling; a line; then the
        // built-in names the game does not define.
        QCOMPARE(models.size(), 3 + 1 + 31);
        // 35 entries: three names from BotList.dat, the empty text of the line, and 31 built-in
        // ones. "Sarge" is not among those, because the game's "sarge" already covers it whatever
        // its case.
        QCOMPARE(models.mid(0, 5), (QStringList{"sarge", "quoted", "other", "", "Anarki"}));
        QVERIFY(!models.contains("Sarge"));
        QVERIFY(first != sarge);
        QVERIFY(sarge != scanned);
        QCOMPARE(bots().count(), 2);
        // Only name and model were set in the window; skill, colour and delay are its defaults.
        // Rows of a section count from 1.
        QCOMPARE(std::get<BotRow>(bots().rowAt(1)),
                 (BotRow{"^1Red", "other", "Hurt Me Plenty", "blue", "20"}));
        QCOMPARE(bots().rowAt(2), bots().rowAt(1));
        QVERIFY(main().document().document_changed());
    }

    void theGamesBotNamesAndPortraits()
    {
        QDir().mkpath(m_fx->path("botnames"));
        QDir().mkpath(m_fx->path("scripts"));
        QDir().mkpath(m_fx->path("portraits"));
        writeBytes(m_fx->path("botnames/baseoa.txt"), "{ name \"Angelyss\" } { name \"Sarge\" }");
        writeBytes(m_fx->path("scripts/x.bot"), "{ name \"Angelyss\" } { name \"Tony\" }");
        // A red 2 x 2 portrait of the game's for the model "Angelyss".
        writeBytes(m_fx->path("portraits/angelyss.tga"),
                   QByteArray("\x00\x00\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\x20", 18) +
                       QByteArray("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff", 12));
        QStringList models;
        QColor portrait;
        whenModalNamed("Frm_EditBot", [&](QWidget *d) {
            auto *model = d->findChild<QComboBox *>("CmbBotModel");
            for (int i = 0; i < model->count(); ++i)
                models.append(model->itemText(i));
            model->setCurrentIndex(0);
            // The picture must change as soon as the model is chosen, since the pixel is read
            // straight after it.
            portrait = d->findChild<QLabel *>("Picture1")->pixmap().toImage().pixelColor(0, 0);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuBots_AddBot");
        // The names from botnames come before those from scripts, and Angelyss, found in both, is
        // listed once. Sarge again covers one built-in name, which leaves 31 after the line.
        QCOMPARE(models.mid(0, 4), (QStringList{"Angelyss", "Sarge", "Tony", ""}));
        QCOMPARE(models.size(), 3 + 1 + 31);
        QCOMPARE(portrait, QColor(255, 0, 0));
    }

    // Pairs a row as the document holds it with the row that OK must store when nothing is touched
    // in the window.
    void editingABotThatIsNotFound_data()
    {
        QTest::addColumn<BotRow>("row");
        QTest::addColumn<BotRow>("stored");
        // An unknown model falls back to the default one and the skill stays as it was.
        QTest::newRow("a model of no list")
            << BotRow{"n", "Nobody", "Hardcore", "red", "5"} << BotRow{"n", "Anarki", "Hardcore", "red", "5"};
        // An unknown skill costs the model as well: Sarge is in the list, yet Anarki is stored,
        // beside the default skill. Colour and delay are kept.
        QTest::newRow("a skill of no list") << BotRow{"n", "Sarge", "Godlike", "red", "5"}
                                            << BotRow{"n", "Anarki", "Hurt Me Plenty", "red", "5"};
        // Not an error, so no message: the values are found whatever their case and stored in the
        // spelling of the lists.
        QTest::newRow("case is ignored")
            << BotRow{"n", "sarge", "hardcore", "RED", "5"} << BotRow{"n", "Sarge", "Hardcore", "red", "5"};
    }
    void editingABotThatIsNotFound()
    {
        QFETCH(BotRow, row);
        QFETCH(BotRow, stored);
        // The row goes straight into the section, past the window, which is how it can hold a
        // model or skill the boxes do not offer.
        bots().insertAt(1, row);
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        // Only the two rows with an unknown value may bring the message; the row that differs in
        // case must pass without one.
        if (row.model() == "Nobody" || row.skill() == "Godlike")
            prompter().expect(Kind::Information, BotsTexts::kBotNotFound);
        whenModalNamed("Frm_EditBot", [&](QWidget *d) {
            // The ampersand marking the shortcut key is taken out before comparing. When editing,
            // OK also closes the window, so no Cancel follows as it does when adding.
            QCOMPARE(d->findChild<QPushButton *>("CmdOk")->text().remove(u'&'), QStringLiteral("Ok"));
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
        });
        trigger("MnuEdit_Edit"); // the Edit menu hands over while the bots list has the focus
        // The edited row replaces the old one in place.
        QCOMPARE(std::get<BotRow>(bots().rowAt(1)), stored);
    }

    // A refused text must leave the window open and the list as it was, so one window can serve
    // for three refusals in a row.
    void textsADocumentCannotHoldAreRefused()
    {
        // A damaged portrait of the game's falls back to our own picture.
        QDir().mkpath(m_fx->path("portraits"));
        writeBytes(m_fx->path("portraits/anarki.tga"), "damaged");
        bool portrait = false;
        whenModalNamed("Frm_EditBot", [&](QWidget *d) {
            // Anarki is the model chosen when the window opens, so the damaged file is met at
            // once, without any choice made here.
            portrait = !d->findChild<QLabel *>("Picture1")->pixmap().isNull();
            for (const char *box : {"TxtNameCode", "TxtDelay"}) {
                const QString before = d->findChild<QLineEdit *>(box)->text();
                d->findChild<QLineEdit *>(box)->setText(QStringLiteral("a\u00A4b"));
                prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
                QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
                // Puts the old text back, so the next refusal can only come from the box under
                // test.
                d->findChild<QLineEdit *>(box)->setText(before);
            }
            // Nor a name that would give the server a command of its own.
            d->findChild<QLineEdit *>("TxtNameCode")->setText("Evil\" ; quit ; \"");
            // The message puts the name in quotes of its own. The name ends in a quote too, which
            // is why two stand together before "holds".
            prompter().expect(Kind::Information,
                              "The bot's name \"Evil\" ; quit ; \"\" holds \";\", which would start another "
                              "console command: the server must not get it. Change it, or remove the row.");
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuBots_AddBot");
        QVERIFY(portrait);
        // None of the refused presses of OK added a row, and Cancel added none either.
        QCOMPARE(bots().count(), 0);
    }

    void editOnAnEmptyListSaysSo()
    {
        // The edit command answers an empty list with the same message as removing or copying a
        // bot.
        prompter().expect(Kind::Information, BotsTexts::kSelectBotFirst);
        trigger("MnuBots_EditBot");
    }

    void removeAndRemoveAll()
    {
        bots().insertAt(1, BotRow{"a", "Sarge", "Hardcore", "red", "20"});
        bots().insertAt(2, BotRow{"b", "Visor", "Hardcore", "red", "20"});
        // Inserting the rows is not the change under test, so the flag is reset before the command
        // that should set it.
        main().document().setDocumentChanged(false);
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        trigger("MnuBots_RemoveBot");
        QCOMPARE(bots().count(), 1);
        // The row below moves up: "b", inserted as row 2, is now row 1.
        QCOMPARE(std::get<BotRow>(bots().rowAt(1)).name(), QStringLiteral("b"));
        QVERIFY(main().document().document_changed());
        trigger("MnuBots_RemoveBot"); // none chosen now: nothing goes
        QCOMPARE(bots().count(), 1);
        main().document().setDocumentChanged(false);
        // The last argument is the scripted answer. With No, both the list and the changed flag
        // must stay as they are; with Yes, further down, the list empties and the flag is set.
        prompter().expect(Kind::YesNo, BotsTexts::kRemoveAllBots, false);
        trigger("MnuBots_RemoveAllBot");
        QCOMPARE(bots().count(), 1);
        QVERIFY(!main().document().document_changed());
        prompter().expect(Kind::YesNo, BotsTexts::kRemoveAllBots, true);
        trigger("MnuBots_RemoveAllBot");
        QCOMPARE(bots().count(), 0);
        QVERIFY(main().document().document_changed());
    }

    // Follows one bot through both lists: from the collection into the document twice, out of the
    // collection, and back into it from the document. The file written at the end shows the
    // resulting order.
    void theLocalDatabaseFromThePopUpAddsToTheDocument()
    {
        QString caption;
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            caption = d->windowTitle();
            auto *list = d->findChild<QTreeView *>("LocalBots");
            // Column 1 holds the name. The click goes to the viewport because visualRect() gives
            // its coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 1)).center());
            QVERIFY(!d->findChild<QLabel *>("ColorName")->pixmap().isNull());
            // The list draws the name in its colours; the row itself keeps the codes.
            QVERIFY(drawsRed(list, list->model()->index(0, 1)));
            QVERIFY(!drawsRed(list, list->model()->index(1, 1)));
            QCOMPARE(list->model()->index(0, 1).data().toString(), QStringLiteral("^1Killer"));
            // Each press of Add puts another copy into the document. Delete then takes the bot out
            // of the collection only, so the caption falls from 2 to 1 while the document keeps
            // both copies.
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAdd"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAdd"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdDelete"), Qt::LeftButton);
            QCOMPARE(d->windowTitle(), BotsTexts::localDatabaseCaption(1));
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuBots_AddBotFromLocalDatabase");
        // Taken before the deletion, so it still counts two bots.
        QCOMPARE(caption, BotsTexts::localDatabaseCaption(2));
        QCOMPARE(bots().count(), 2);
        QCOMPARE(std::get<BotRow>(bots().rowAt(2)), (BotRow{"^1Killer", "Sarge", "Hardcore", "red", "20"}));
        QVERIFY(main().document().document_changed());
        // The document's bot goes into the collection, which is written when the window closes.
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        trigger("MnuBots_AddBotToLocalDatabase");
        // Visor was left after the deletion, and the bot copied from the document makes two.
        QCOMPARE(m_fx->windows().localBots().count(), 2);
        // The document has changed, so closing asks about it. The answer is No, and the collection
        // must be written all the same.
        prompter().expect(Kind::YesNo, "Save changes ?", false);
        main().close();
        // Visor comes first now: ^1Killer was deleted and then appended again at the end.
        QCOMPARE(readBytes(m_fx->path("BotBase.dat")),
                 crlf({"Visor" + X + "Visor" + X + "I Can Win" + X + "blue" + X + "0",
                       "^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20"}));
    }

    void theDatabaseMenuAddsOnlyToADocument()
    {
        // Starts as true so that the first check also fails if the window never opened; the second
        // check starts from the false left behind by the first.
        bool enabled = true;
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            enabled = d->findChild<QPushButton *>("CmdAdd")->isEnabled();
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        m_fx->clickNode(2); // a MOD
        trigger("MnuDatabase_LocalBotDatabase");
        QVERIFY(!enabled);
        // The first child of node 1 is the document made in init(). Leaving the bots tab for tab 0
        // gives the last check something to show.
        m_fx->clickNode(main().treeModel().tree().children(1).first());
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(0);
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            enabled = d->findChild<QPushButton *>("CmdAdd")->isEnabled();
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuDatabase_LocalBotDatabase");
        QVERIFY(enabled);
        // Opening the window from the Database menu with a document chosen brings the bots tab,
        // number 5, to the front.
        QCOMPARE(main().findChild<QTabWidget *>("TabMain")->currentIndex(), 5);
    }

    void aDamagedCollectionIsReportedAndKept()
    {
        // Replaces the collection written by init(). The first line has one field where five are
        // needed, so only the second gives a bot.
        writeBytes(m_fx->path("BotBase.dat"), crlf({"short", "a" + X + "b" + X + "c" + X + "d" + X + "e"}));
        // Only the start of the message is compared, so the rest of its wording may change. It
        // must be expected before start(), which loads the file and reports it.
        prompter().expectStartingWith(Kind::Critical, "Error \nFragkit\n");
        start();
        QCOMPARE(m_fx->windows().localBots().count(), 1);
    }
};

QTEST_MAIN(TstBotsTab)
#include "tst_BotsTab.moc"
