#include "bots/BotsTexts.h"
#include "bots/LocalBotDatabase.h"
#include "document/ConfigDocument.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {
const QString X = QStringLiteral("\u00A4");
}

class TstBotsTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    MainWindow &main() { return m_fx->main(); }
    ScriptedPrompter &prompter() { return *m_fx->fakes.prompter; }
    SectionModel &bots() { return *main().document().section(SectionId::Manual_Bots); }
    void trigger(const char *name) { m_fx->action(name)->trigger(); }

    void start()
    {
        QVERIFY(m_fx->start());
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        writeBytes(m_fx->path("BotBase.dat"),
                   crlf({"^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20",
                         "Visor" + X + "Visor" + X + "I Can Win" + X + "blue" + X + "0"}));
        start();
        m_fx->newDocument();
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(5);
        bots().clear();
        main().document().setDocumentChanged(false);
    }
    void cleanup()
    {
        QVERIFY2(prompter().allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void commandsOnAnEmptyListSaySo()
    {
        for (const char *name : {"MnuBots_RemoveBot", "MnuBots_AddBotToLocalDatabase"}) {
            prompter().expect(Kind::Information, BotsTexts::kSelectBotFirst);
            trigger(name);
        }
        QVERIFY(!main().document().document_changed());
    }

    void removeAndRemoveAll()
    {
        bots().insertAt(1, BotRow{"a", "Sarge", "Hardcore", "red", "20"});
        bots().insertAt(2, BotRow{"b", "Visor", "Hardcore", "red", "20"});
        main().document().setDocumentChanged(false);
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        trigger("MnuBots_RemoveBot");
        QCOMPARE(bots().count(), 1);
        QCOMPARE(std::get<BotRow>(bots().rowAt(1)).name(), QStringLiteral("b"));
        QVERIFY(main().document().document_changed());
        trigger("MnuBots_RemoveBot"); // none chosen now: nothing goes
        QCOMPARE(bots().count(), 1);
        main().document().setDocumentChanged(false);
        prompter().expect(Kind::YesNo, BotsTexts::kRemoveAllBots, false);
        trigger("MnuBots_RemoveAllBot");
        QCOMPARE(bots().count(), 1);
        QVERIFY(!main().document().document_changed());
        prompter().expect(Kind::YesNo, BotsTexts::kRemoveAllBots, true);
        trigger("MnuBots_RemoveAllBot");
        QCOMPARE(bots().count(), 0);
        QVERIFY(main().document().document_changed());
    }

    void theLocalDatabaseFromThePopUpAddsToTheDocument()
    {
        QString caption;
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            caption = d->windowTitle();
            auto *list = d->findChild<QTreeView *>("LocalBots");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 1)).center());
            QVERIFY(!d->findChild<QLabel *>("ColorName")->pixmap().isNull());
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAdd"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAdd"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdDelete"), Qt::LeftButton);
            QCOMPARE(d->windowTitle(), BotsTexts::localDatabaseCaption(1));
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuBots_AddBotFromLocalDatabase");
        QCOMPARE(caption, BotsTexts::localDatabaseCaption(2));
        QCOMPARE(bots().count(), 2);
        QCOMPARE(std::get<BotRow>(bots().rowAt(2)), (BotRow{"^1Killer", "Sarge", "Hardcore", "red", "20"}));
        QVERIFY(main().document().document_changed());
        // The document's bot goes into the collection, which is written when the window closes.
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        trigger("MnuBots_AddBotToLocalDatabase");
        QCOMPARE(m_fx->windows().localBots().count(), 2);
        prompter().expect(Kind::YesNo, "Save changes ?", false);
        main().close();
        QCOMPARE(readBytes(m_fx->path("BotBase.dat")),
                 crlf({"Visor" + X + "Visor" + X + "I Can Win" + X + "blue" + X + "0",
                       "^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20"}));
    }

    void theDatabaseMenuAddsOnlyToADocument()
    {
        bool enabled = true;
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            enabled = d->findChild<QPushButton *>("CmdAdd")->isEnabled();
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        m_fx->clickNode(2); // a MOD
        trigger("MnuDatabase_LocalBotDatabase");
        QVERIFY(!enabled);
        m_fx->clickNode(main().treeModel().tree().children(1).first());
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(0);
        whenModalNamed("Frm_LocalBotDatabase", [&](QWidget *d) {
            enabled = d->findChild<QPushButton *>("CmdAdd")->isEnabled();
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuDatabase_LocalBotDatabase");
        QVERIFY(enabled);
        QCOMPARE(main().findChild<QTabWidget *>("TabMain")->currentIndex(), 5);
    }

    void aDamagedCollectionIsReportedAndKept()
    {
        writeBytes(m_fx->path("BotBase.dat"), crlf({"short", "a" + X + "b" + X + "c" + X + "d" + X + "e"}));
        prompter().expectStartingWith(Kind::Critical, "Error \nFragkit\n");
        start();
        QCOMPARE(m_fx->windows().localBots().count(), 1);
    }
};

QTEST_MAIN(TstBotsTab)
#include "tst_BotsTab.moc"
