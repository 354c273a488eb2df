// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/ItemClipboard.h"

#include <QTest>

using Outcome = ItemClipboard::Parsed::Outcome;

// Takes a row to clipboard text and back, then feeds ItemClipboard::parse() text that a row did
// not produce. The outcomes differ in kind: Row for a usable row, Failed for empty or damaged
// text, and Foreign for text that does not start with the marker as a whole field.
class TstItemClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyLeavesTheHighlightBehind()
    {
        // The sixth field is the highlight. The text holds the marker and the first five fields
        // only, so the parsed row has it empty.
        const CvarRow row{"set", "SV_HostName", "My Server", "Name", "Help", "bold"};
        const QString text = ItemClipboard::toText(row);
        QCOMPARE(text,
                 QStringLiteral("Fragkit_5\u00A4set\u00A4SV_HostName\u00A4My Server\u00A4Name\u00A4Help"));
        const auto parsed = ItemClipboard::parse(text);
        QCOMPARE(parsed.outcome, Outcome::Row);
        QCOMPARE(parsed.row, (CvarRow{"set", "SV_HostName", "My Server", "Name", "Help", ""}));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("help");
        const QString X = QStringLiteral("\u00A4");
        const QString marker = QStringLiteral("Fragkit_5");
        QTest::newRow("empty") << "" << int(Outcome::Failed) << ""
                               << "";
        QTest::newRow("marker and three separators") << marker + X + X + X << int(Outcome::Failed) << ""
                                                     << "";
        // Four fields follow the marker here, while a row needs five.
        QTest::newRow("marker and five fields, one short")
            << marker + X + "set" + X + "x" + X + "v" + X + "d" << int(Outcome::Failed) << ""
            << "";
        QTest::newRow("ordinary words") << "just some words" << int(Outcome::Foreign) << ""
                                        << "";
        // The marker must fill the first field; starting with it is not enough.
        QTest::newRow("marker with more letters")
            << "Fragkit_55" + X + "a" + X + "b" + X + "c" + X + "d" + X + "e" << int(Outcome::Foreign) << ""
            << "";
        // The text "bold" stands where a highlight would be, and parse() checks that it is not
        // taken as one.
        QTest::newRow("extra fields ignored")
            << marker + X + "//" + X + "" + X + "v" + X + "d" + X + "h" + X + "bold" + X + "more"
            << int(Outcome::Row) << "v"
            << "h";
        // CR and LF each become one blank, so "a\r\nb" turns into "a  b" with two.
        QTest::newRow("line breaks become blanks")
            << marker + X + "set" + X + "x" + X + "a\r\nb" + X + "d" + X + "h\n"
            << int(Outcome::Row) << "a  b"
            << "h ";
        // U+0416 has no place in Windows-1252 and is replaced; the euro sign has one and is kept.
        QTest::newRow("outside Windows-1252 becomes ?")
            << marker + X + "set" + X + "x" + X + "\u0416\u20AC" + X + "d" + X + "h" << int(Outcome::Row)
            << "?\u20AC"
            << "h";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, outcome);
        const auto parsed = ItemClipboard::parse(text);
        QCOMPARE(int(parsed.outcome), outcome);
        // For the other outcomes the row is not compared, so their value and help columns are just
        // empty fillers.
        if (parsed.outcome == Outcome::Row) {
            QTEST(parsed.row.value(), "value");
            QTEST(parsed.row.help(), "help");
            QCOMPARE(parsed.row.bold(), QString());
        }
    }

    void hugeForeignTextIsIgnored()
    {
        const QString text(10 * 1024 * 1024, u'x');
        QCOMPARE(ItemClipboard::parse(text).outcome, Outcome::Foreign);
    }
};

QTEST_GUILESS_MAIN(TstItemClipboard)
#include "tst_ItemClipboard.moc"
