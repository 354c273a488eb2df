// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentEdits.h"
#include "shell/MainWindow.h"
#include "stats/StatsTexts.h"
#include "stats/StatsWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

// Run, Statistics on a setup whose server's log is the real OpenArena one of the fixtures.
class TstStatsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    // Lives as long as the test object, not per test as the fixture does, so what one test writes
    // here stays for the next.
    QTemporaryDir m_server;

    MainWindow &main() { return m_fx->main(); }
    // Returns the labels under a bar chart. A chart without a category axis gives an empty list,
    // which then fails the caller's comparison.
    static QStringList categories(QChartView *view)
    {
        for (QAbstractAxis *axis : view->chart()->axes(Qt::Horizontal))
            if (auto *bars = qobject_cast<QBarCategoryAxis *>(axis))
                return bars->categories();
        return {};
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before every test. The document is made once the window is up, since both tests edit it
    // through main().document().
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(m_fx->startShown());
        m_fx->newDocument();
    }
    void cleanup()
    {
        QVERIFY2(m_fx->fakes.prompter->allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void theLogInTablesAndCharts()
    {
        // The server writes under its home path: the setup names it.
        ConfigDocument noTemplate;
        // Must be done before the action is triggered, because the window learns from the document
        // where to look for the log.
        DocumentEdits::setCvar(main().document(), noTemplate, "fs_homepath", m_server.path(),
                               SectionId::CommandLine, DocumentEdits::Switch::Keep);
        const QString log = m_server.filePath("baseq3/games.log");
        // QFile::copy() does not create folders, so the target folder has to exist first.
        QVERIFY(QDir().mkpath(m_server.filePath("baseq3")));
        QVERIFY(QFile::copy(fixture("stats/openarena_bots.log"), log));
        m_fx->action("MnuRun_Statistics")->trigger();
        auto *stats = main().findChild<QDialog *>("Frm_Statistics");
        QVERIFY(stats && stats->isVisible());
        // Reading goes on after the window has opened. The progress bar disappears when it is
        // done, and the tables are worth checking only from then on.
        QTRY_VERIFY(!stats->findChild<QProgressBar *>("PrgReading")->isVisible());

        auto *players = stats->findChild<QTableView *>("LstPlayers");
        QCOMPARE(players->model()->rowCount(), 2);
        // The name keeps its colour code in the model's data.
        QCOMPARE(players->model()->index(0, 0).data().toString(), QStringLiteral("^1Sarge"));
        QCOMPARE(players->model()->index(0, 1).data().toInt(), 3);
        auto *games = stats->findChild<QTreeWidget *>("LstGames");
        QCOMPARE(games->topLevelItemCount(), 1);
        QCOMPARE(games->topLevelItem(0)->text(0), QStringLiteral("oa_dm1"));
        // Frags over time: a line per player, from 0 to its frags.
        const QList<QAbstractSeries *> lines = stats->findChild<QChartView *>("ChtFrags")->chart()->series();
        QCOMPARE(lines.size(), 2);
        // The line must end at 3, the same number of frags as in the player table above.
        QCOMPARE(static_cast<QLineSeries *>(lines[0])->points().last().y(), 3.0);
        QCOMPARE(categories(stats->findChild<QChartView *>("ChtWeapons")),
                 (QStringList{"grenade", "plasma"}));
        const auto *weaponBars = static_cast<QBarSeries *>(
            stats->findChild<QChartView *>("ChtWeapons")->chart()->series().value(0));
        // Position 0 in the set belongs to the first category, so this is two kills with the
        // grenade.
        QCOMPARE(weaponBars->barSets().value(0)->at(0), 2.0);
        QCOMPARE(categories(stats->findChild<QChartView *>("ChtMaps")), QStringList{"oa_dm1"});

        // Followed: a game more, as the server writes it.
        QFile grow(log);
        QVERIFY(grow.open(QIODevice::Append));
        // A minimal second game: a game type, a map, one player and an end are enough for a row of
        // its own.
        grow.write("  0:00 InitGame: \\g_gametype\\0\\mapname\\oa_dm2\n  0:01 ClientUserinfoChanged: 0 "
                   "n\\Grunt\\t\\0\n"
                   "  0:09 ShutdownGame:\n");
        grow.close();
        // Nothing tells the window about the new lines; it has to notice them by itself, so the
        // wait is a little longer than Qt's usual five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(games->topLevelItemCount(), 2, 6000);
        // Checked without another wait, so the chart must be updated together with the list of
        // games.
        QCOMPARE(categories(stats->findChild<QChartView *>("ChtMaps")), (QStringList{"oa_dm1", "oa_dm2"}));
    }

    // The log is the setup's own row: added when asked, never behind its back.
    void aSetupWithoutALogIsOfferedTheRow()
    {
        // A result of true shows that the new document did have a g_log row, so the test really
        // starts from a setup that lost it.
        QCOMPARE(DocumentEdits::unsetCvar(main().document(), "g_log").changed, true);
        // Removing the row marked the document as changed. Clearing the mark lets the later check
        // prove that the action changed it again.
        main().document().setDocumentChanged(false);
        m_fx->fakes.prompter->expect(Kind::YesNo, StatsTexts::kNoLogQuestion, true);
        m_fx->fakes.prompter->expect(Kind::Information, StatsTexts::kLogAdded);
        m_fx->action("MnuRun_Statistics")->trigger();
        // Exactly one row: agreeing adds the missing setting and does not duplicate it.
        QCOMPARE(DocumentEdits::findCvar(main().document(), u"g_log").size(), 1);
        QVERIFY(main().document().document_changed());
        // Agreeing changes the setup but opens no statistics; the dialog exists and stays hidden.
        QVERIFY(!main().findChild<QDialog *>("Frm_Statistics")->isVisible());
    }
};

QTEST_MAIN(TstStatsWindow)
#include "tst_StatsWindow.moc"
