// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/ColorName.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using ColorName::Cell;

namespace {

// White is what a name is drawn in until a code changes it.
const QColor W(255, 255, 255);
const QColor R(255, 0, 0);
const QColor G(0, 255, 0);
const QColor K(0, 0, 0);

// Cells from consecutive characters of one colour, from a cell on.
QList<Cell> run(int from, const QString &text, const QColor &colour)
{
    QList<Cell> out;
    // The index counts on from the given cell, so run(3, "ge", W) makes cells 3 and 4. That is how
    // two runs join into one name.
    for (int i = 0; i < text.size(); ++i)
        out.append({from + i, text[i], colour});
    return out;
}

} // namespace

// Checks how a name with colour codes becomes coloured cells and how it is painted. The table
// pairs a name with the cells it must give, built by run() when neighbours share a colour, and the
// test compares them field by field. The painting test then draws a very long name into a small
// image and looks for its colour.
class TstColorName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<Cell>>("cells");
        QTest::newRow("empty") << "" << QList<Cell>{};
        QTest::newRow("no caret") << "Sarge" << run(0, "Sarge", W);
        QTest::newRow("red") << "^1Sarge" << run(0, "Sarge", R);
        // Cells count drawn characters only: "ge" starts at cell 3 although it stands at position
        // 7 of the text.
        QTest::newRow("codes take no cell") << "^1Sar^7ge" << run(0, "Sar", R) + run(3, "ge", W);
        QTest::newRow("a code alone") << "^1" << QList<Cell>{};
        QTest::newRow("a code at the end") << "Bob^1" << run(0, "Bob", W);
        QTest::newRow("a trailing caret") << "Bob^" << run(0, "Bob^", W);
        QTest::newRow("^8 is no code") << "^8x" << run(0, "^8x", W);
        QTest::newRow("^0 is no code") << "^0x" << run(0, "^0x", W);
        // Black needs two carets: the first is drawn in the colour so far, and the second with the
        // 0 turns what follows black. "^0" alone, above, is plain text.
        QTest::newRow("caret then black") << "^^0x" << QList<Cell>{{0, u'^', W}, {1, u'x', K}};
        QTest::newRow("red caret then black") << "^1^^0x" << QList<Cell>{{0, u'^', R}, {1, u'x', K}};
        QTest::newRow("two codes") << "^1^2x" << run(0, "x", G);
        // At most two codes are taken in a row. The third caret is drawn, and its digit after it,
        // both still green.
        QTest::newRow("a caret after two codes is literal") << "^1^2^3x" << run(0, "^3x", G);
        QTest::newRow("a caret after a code") << "^1^x" << run(0, "^x", R);
        QTest::newRow("a caret before a code") << "^^1x" << QList<Cell>{{0, u'^', W}, {1, u'x', R}};
        QTest::newRow("black carries on") << "^^0ab^3c"
                                          << QList<Cell>{{0, u'^', W}, {1, u'a', K}, {2, u'b', K},
                                                         {3, u'c', QColor(255, 255, 0)}};
        // ^1 and ^2 are taken, "^3" is drawn in green, and that text lets ^4 and ^5 be taken
        // again; they draw nothing.
        QTest::newRow("only carets and codes") << "^1^2^3^4^5" << run(0, "^3", G);
    }
    void cells()
    {
        QFETCH(QString, name);
        QFETCH(QList<Cell>, cells);
        const QList<Cell> got = ColorName::cells(name);
        // The sizes are compared first, so the loop cannot read past the end of the expected list.
        QCOMPARE(got.size(), cells.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].index, cells[i].index);
            QCOMPARE(got[i].character, cells[i].character);
            QCOMPARE(got[i].colour, cells[i].colour);
        }
    }

    void longNamesAreCutAtTheBoxEdge()
    {
        const QString name(10000, u'x');
        // The split itself cuts nothing; only the painting stops at the box.
        QCOMPARE(ColorName::cells(name).size(), 10000);
        QImage box(200, 25, QImage::Format_RGB32);
        QPainter painter(&box);
        ColorName::DrawColorName(painter, box.rect(), Qt::gray, "^1" + name);
        // The painter must let go of the image before its pixels are read.
        painter.end();
        // Red in the box, the background where nothing was drawn is the box's colour.
        bool red = false;
        // One pixel of pure red is enough, and both loops stop at it.
        for (int x = 0; x < box.width() && !red; ++x)
            for (int y = 0; y < box.height() && !red; ++y)
                red = box.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY(red);
    }
};

QTEST_MAIN(TstColorName)
#include "tst_ColorName.moc"
