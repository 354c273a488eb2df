// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckTexts.h"
#include "document/ConfigDocument.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

// Drives the check window through a shown main window: a test edits the document model, triggers
// the check, and reads the list, summary and detail widgets back by object name. init() builds a
// fresh fixture for each test, and main(), window(), list() and rows() reach it through one
// another, so none of them works before init(). The widgets are looked up again on each call, and
// list() needs a check window that already exists.
class TstCheckWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    MainWindow &main() { return m_fx->windows().main(); }
    QWidget *window() { return main().findChild<QWidget *>("Frm_CheckConfig"); }
    QTreeWidget *list() { return window()->findChild<QTreeWidget *>("LstFindings"); }
    // Joins the three columns of each item with "|", so one comparison covers texts and order. A
    // finding without a row leaves the middle empty, as in "Bots||...".
    QStringList rows()
    {
        QStringList texts;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list()->topLevelItem(i);
            texts.append(item->text(0) + '|' + item->text(1) + '|' + item->text(2));
        }
        return texts;
    }

private Q_SLOTS:
    // Must come before the first fixture, so that standard paths lead to Qt's test locations and
    // not to the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(m_fx->startShown());
    }
    void cleanup() { m_fx.reset(); }

    void onlyADocumentCanBeChecked()
    {
        QVERIFY(!m_fx->action("MnuRun_CheckConfig")->isEnabled());
        m_fx->clickNode(1);
        QVERIFY(!m_fx->action("MnuRun_CheckConfig")->isEnabled());
        m_fx->newDocument();
        QVERIFY(m_fx->action("MnuRun_CheckConfig")->isEnabled());
    }

    void findingsLeadToTheirRows()
    {
        m_fx->newDocument();
        // A double quote in the server name (Server, row 1) of the new setup.
        SectionModel &server = *main().document().section(SectionId::Server);
        // This is a copy of the row: the model changes only through replaceAt(), and the same copy
        // is altered again for the second check.
        auto name = std::get<CvarRow>(server.rowAt(1));
        name.setField(CvarRow::Value, QStringLiteral("My \"Server\""));
        server.replaceAt(1, name);
        m_fx->action("MnuRun_CheckConfig")->trigger();
        QVERIFY(window()->isVisible());
        // Nothing was scanned in the new program folder, and its rcon row is switched off.
        QCOMPARE(rows(), (QStringList{"Server|1|The value of sv_hostname holds a double quote, which ends "
                                      "its quoted text early and "
                                      "breaks the generated line. Remove the double quote.",
                                      "Server|6|" + CheckTexts::kNoRconPassword,
                                      "Bots||" + CheckTexts::kBotsNotScanned,
                                      "Maps||" + CheckTexts::kMapsNotScanned}));
        QCOMPARE(window()->findChild<QLabel *>("LblSummary")->text(),
                 QStringLiteral("1 error, 3 warnings. Choose a line to see its row."));

        // Item 1 is the "Server|6" line, hence tab 1 and row 6 below.
        list()->setCurrentItem(list()->topLevelItem(1));
        QCOMPARE(window()->findChild<QLabel *>("LblDetail")->text(), CheckTexts::kNoRconPassword);
        QCOMPARE(main().currentTab(), 1);
        QCOMPARE(main().currentRow(SectionId::Server), 6);
        list()->setCurrentItem(list()->topLevelItem(3));
        QCOMPARE(main().currentTab(), 6);

        // Mended, and checked again.
        name.setField(CvarRow::Value, QStringLiteral("My Server"));
        server.replaceAt(1, name);
        QTest::mouseClick(window()->findChild<QPushButton *>("CmdCheckAgain"), Qt::LeftButton);
        // The quote error is gone; the three warnings do not depend on the server name.
        QCOMPARE(rows().size(), 3);
        QCOMPARE(window()->findChild<QLabel *>("LblSummary")->text(),
                 QStringLiteral("0 errors, 3 warnings. Choose a line to see its row."));
    }
};

QTEST_MAIN(TstCheckWindow)
#include "tst_CheckWindow.moc"
