// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/Icons.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the in-memory document through its sections: looks them up, edits their rows and reads
// them back as a list view would. Tests take a SectionModel from a fresh ConfigDocument and
// address its rows by one-based position, while model indexes start at zero, so the row inserted
// at 1 is read at index 0. An edit that succeeds raises the document's changed flag; loading and
// clearing leave it alone, and the tests lower it by hand between steps. The icons and fonts of
// the rows must be installed before the display tests run, which initTestCase takes care of.
CvarRow cvar(const QString &name, const QString &value = QStringLiteral("1"), const QString &bold = {})
{
    return CvarRow{
        QStringLiteral("set"), name, value, name + QStringLiteral(" description"), QString(), bold};
}

// Lists the names from top to bottom, so one comparison checks order and content together.
// std::get throws when a row holds another kind, so pass only sections of cvar rows.
QStringList cvarNames(const SectionModel &s)
{
    QStringList names;
    for (const ConfigItem &item : s.rows())
        names.append(std::get<CvarRow>(item).cvar());
    return names;
}

} // namespace

class TstConfigDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The icons and fonts are the window's: given as the main window gives them.
    void initTestCase() { installRowLook(); }

    // Codes count from one and are padded to four digits, while SectionId counts from zero: id 0
    // is "0001" and id 9 is "0010". Document files carry these codes, so a section that changed
    // its place would send the rows of existing files elsewhere.
    void sectionsInFixedOrder()
    {
        ConfigDocument doc;
        const QStringList codes = {"0001", "0002", "0003", "0004", "0005",
                                   "0006", "0007", "0008", "0009", "0010"};
        // The list above needs at least kSectionCount entries, or codes[i] runs past its end.
        for (int i = 0; i < kSectionCount; ++i) {
            QCOMPARE(SectionCode(SectionId(i)), codes[i]);
            // Compares pointers: both lookups must reach the same model object, not just an equal
            // one.
            QCOMPARE(doc.sectionForCode(codes[i]), doc.section(SectionId(i)));
        }
        QCOMPARE(doc.section(SectionId::Manual_Bots)->kind(), RowKind::Bot);
        QCOMPARE(doc.section(SectionId::Maps)->kind(), RowKind::Map);
        QCOMPARE(doc.sectionForListName(u"pb")->info().tabCaption, QLatin1String("Punk Buster"));
        QCOMPARE(doc.sectionForTab(5), doc.section(SectionId::Manual_Bots));
        QCOMPARE(doc.sectionForTab(9), nullptr); // the CFG tab is not part of the document
        // An unknown code gives null, not some default section, so a caller has to check the
        // result.
        QCOMPARE(doc.sectionForCode(u"0011"), nullptr);
    }

    void derivedValuesOfCvarRows_data()
    {
        // Both matches are exact: "//" alone disables and "bold" in lower case alone highlights.
        // The two are independent, as the row that is both shows. The tooltip is empty for a
        // disabled row and otherwise joins set type, name and value with blanks.
        QTest::addColumn<QString>("setType");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("plain") << "set"
                               << "" << false << false << "set sv_hostname My Server";
        QTest::newRow("bold") << "set"
                              << "bold" << false << true << "set sv_hostname My Server";
        QTest::newRow("Bold is not bold") << "set"
                                          << "Bold" << false << false << "set sv_hostname My Server";
        QTest::newRow("disabled") << "//"
                                  << "bold" << true << true << "";
        QTest::newRow("/// is not disabled") << "///"
                                             << "" << false << false << "/// sv_hostname My Server";
    }
    void derivedValuesOfCvarRows()
    {
        QFETCH(QString, setType);
        QFETCH(QString, bold);
        // The fields go by position: set type, name, value, description, one left empty here, then
        // bold. They are all strings, so a swapped pair would still compile.
        const CvarRow row{setType, QStringLiteral("sv_hostname"), QStringLiteral("My Server"), {}, {}, bold};
        // QTEST compares with the data column of the given name, so these names must match those
        // in the _data function.
        QTEST(row.disabled(), "disabled");
        QTEST(row.highlighted(), "highlighted");
        QTEST(row.row_tooltip(), "tooltip");
    }

    void editingSetsDocumentChanged()
    {
        ConfigDocument doc;
        // The tester follows the model's signals and fails the test when they don't fit its rows.
        // The document owns it as its parent, so no variable is needed.
        new QAbstractItemModelTester(doc.section(SectionId::Server), &doc);
        SectionModel *s = doc.section(SectionId::Server);
        QSignalSpy spy(&doc, &ConfigDocument::documentChangedChanged);

        QVERIFY(s->insertAt(1, cvar("a")));
        QVERIFY(doc.document_changed());
        // The flag went from false to true once, so one signal is due.
        QCOMPARE(spy.count(), 1);
        doc.setDocumentChanged(false);

        QVERIFY(s->insertAt(2, cvar("c")));
        // Goes in at the place of c and pushes it down to position 3.
        QVERIFY(s->insertAt(2, cvar("b")));
        QCOMPARE(cvarNames(*s), (QStringList{"a", "b", "c"}));

        using Op = std::function<bool()>;
        // The operations build on each other, so their order matters: a b c becomes a c b, then c
        // a b, then z a b. Row 2 is a while it is highlighted and made plain again, and removing
        // row 3 leaves z a.
        const QList<std::pair<const char *, Op>> ops = {
            {"move up", [&] { return s->moveUp(3); }},
            {"move down", [&] { return s->moveDown(1); }},
            {"replace", [&] { return s->replaceAt(1, ConfigItem(cvar("z"))); }},
            {"highlight", [&] { return s->highlight(2); }},
            {"unhighlight", [&] { return s->unhighlight(2); }},
            {"remove", [&] { return s->removeAt(3); }},
        };
        for (const auto &[name, op] : ops) {
            // Without this, the flag raised by the previous operation would hide one that fails to
            // raise it.
            doc.setDocumentChanged(false);
            QVERIFY2(op(), name);
            QVERIFY2(doc.document_changed(), name);
        }
        QCOMPARE(cvarNames(*s), (QStringList{"z", "a"}));
    }

    void refusedOperationsChangeNothing()
    {
        ConfigDocument doc;
        SectionModel *s = doc.section(SectionId::Game);
        QVERIFY(!s->removeAt(1)); // empty section
        QVERIFY(!s->moveUp(1));
        QVERIFY(!s->insertAt(2, cvar("x")));            // past count + 1
        QVERIFY(!s->insertAt(1, ConfigItem(BotRow{}))); // a bot in a cvar section
        QVERIFY(s->insertAt(1, cvar("a")));
        QVERIFY(s->insertAt(2, cvar("b")));
        // The two inserts above raised the flag; it is lowered so that the check at the end speaks
        // for the refusals that follow.
        doc.setDocumentChanged(false);
        QVERIFY(!s->moveUp(1));   // already first
        QVERIFY(!s->moveDown(2)); // already last
        QVERIFY(!s->replaceAt(3, cvar("x")));
        QVERIFY(!doc.section(SectionId::Maps)->highlight(1)); // only cvar rows have a highlight
        QVERIFY(!doc.document_changed());
        QCOMPARE(cvarNames(*s), (QStringList{"a", "b"}));
    }

    void loadingAndClearingLeaveTheFlagAlone()
    {
        ConfigDocument doc;
        SectionModel *s = doc.section(SectionId::Maps);
        new QAbstractItemModelTester(s, &doc);
        // beginLoad and endLoad bracket a batch of rows. The second append below comes outside
        // such a pair and must still be counted, again without raising the flag.
        s->beginLoad();
        s->appendLoaded(MapRow{"q3dm1", "10", "20", "0", "FFA"});
        s->endLoad();
        s->appendLoaded(MapRow{"q3dm2", "10", "20", "0", "FFA"});
        QCOMPARE(s->count(), 2);
        QVERIFY(!doc.document_changed());
        doc.clear();
        QCOMPARE(doc.totalRows(), 0);
        QVERIFY(!doc.document_changed());
    }

    void cvarListShowsDescriptionValueBoldAndTooltip()
    {
        ConfigDocument doc;
        SectionModel *s = doc.section(SectionId::Server);
        new QAbstractItemModelTester(s, &doc);
        s->insertAt(1, cvar("sv_hostname", "My Server", "bold"));
        s->insertAt(2, CvarRow{"//", "", "----", "------", "", ""});
        QCOMPARE(s->columnCount(), 4);
        QCOMPARE(s->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        QCOMPARE(s->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QCOMPARE(s->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(s->data(s->index(0, 1)).toString(), QStringLiteral("sv_hostname description"));
        QCOMPARE(s->data(s->index(0, 2)).toString(), QStringLiteral("My Server"));
        QCOMPARE(s->data(s->index(0, 3)).toString(), QString()); // the hidden column shows nothing
        QVERIFY(!s->data(s->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(s->data(s->index(0, 1), Qt::DecorationRole).isNull());
        // The highlight covers the whole visible row, the icon column included.
        for (int column : {0, 1, 2})
            QVERIFY(s->data(s->index(0, column), Qt::FontRole).value<QFont>().bold());
        QCOMPARE(s->data(s->index(0, 2), Qt::ToolTipRole).toString(),
                 QStringLiteral("set sv_hostname My Server"));
        // A separator is disabled: normal type and no tooltip.
        QVERIFY(s->data(s->index(1, 1), Qt::FontRole).isNull());
        QVERIFY(s->data(s->index(1, 1), Qt::ToolTipRole).isNull());
    }

    void botAndMapListsShowEveryField()
    {
        ConfigDocument doc;
        SectionModel *bots = doc.section(SectionId::Manual_Bots);
        SectionModel *maps = doc.section(SectionId::Maps);
        new QAbstractItemModelTester(bots, &doc);
        new QAbstractItemModelTester(maps, &doc);
        // The first field of a row appears in column 1, since column 0 is kept for the icon. The
        // ^1 in front of the name is shown as stored.
        bots->insertAt(1, BotRow{"^1Killer", "Sarge", "Hardcore", "red", "0"});
        maps->insertAt(1, MapRow{"q3dm17", "15", "30", "0", "FFA"});
        const QStringList botHeaders = {"", "Name", "Model", "Skill", "Team", "Delay"};
        const QStringList mapHeaders = {"", "Map Name", "Timelimit", "Fraqlimit", "Capturelimit", "Gametype"};
        const QStringList botValues = {"", "^1Killer", "Sarge", "Hardcore", "red", "0"};
        const QStringList mapValues = {"", "q3dm17", "15", "30", "0", "FFA"};
        // Six columns for both kinds: the icon and five fields.
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(bots->headerData(c, Qt::Horizontal).toString(), botHeaders[c]);
            QCOMPARE(maps->headerData(c, Qt::Horizontal).toString(), mapHeaders[c]);
            QCOMPARE(bots->data(bots->index(0, c)).toString(), botValues[c]);
            QCOMPARE(maps->data(maps->index(0, c)).toString(), mapValues[c]);
        }
        QVERIFY(!bots->data(bots->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    }
};

// Icons and fonts need a GUI application object, which a guiless test main would not create.
QTEST_MAIN(TstConfigDocument)
#include "tst_ConfigDocument.moc"
