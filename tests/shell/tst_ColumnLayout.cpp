// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ColumnLayout.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Checks the column widths of the program's lists: their keys, how they are saved to an ini file
// and read back, how the command line's widths pass to the other cvar lists, and how a width is
// written as text. Each test that needs a layout makes a new one, which starts with the built-in
// widths, and changes just what it is about. The tests that use the file share one path in a
// temporary folder, and init removes the file before each test and each data row.
class TstColumnLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString ini() const { return QDir(m_tmp.path()).filePath("Fragkit.ini"); }

private Q_SLOTS:
    void init() { QFile::remove(ini()); }

    void fortyFourKeysInTheOrderOfWork()
    {
        const auto &columns = ColumnLayout::columns();
        QCOMPARE(columns.size(), 44);
        QCOMPARE(columns[0].key, QStringLiteral("CommandLine_Colom_1"));
        QCOMPARE(columns[6].key, QStringLiteral("PB_Colom_1"));
        // The keys go by column number across the lists, not list by list: the first columns start
        // at 0 and the second ones at 8.
        QCOMPARE(columns[8].key, QStringLiteral("CommandLine_Colom_2"));
        QCOMPARE(columns[32].key, QStringLiteral("Manual_Bots_Colom_1"));
        QCOMPARE(columns[43].key, QStringLiteral("Maps_Colom_6"));
    }

    void resetWritesEveryBuiltInWidth()
    {
        ColumnLayout layout;
        // A width other than the built-in 3000, so that reset has something to undo.
        layout.setWidth(SectionId::Server, 2, 99);
        layout.reset();
        SettingsStore store(ini());
        QVERIFY(layout.save(store));
        const QByteArray bytes = TestSupport::readBytes(ini());
        QVERIFY(bytes.startsWith("[ColumnHeaders]\r\nCommandLine_Colom_1=350\r\nServer_Colom_1=350\r\n"));
        // One line for the section and one for each of the 44 keys. A width of 0 has its line too.
        QCOMPARE(bytes.count("\r\n"), 45);
        QVERIFY(bytes.contains("\r\nServer_Colom_2=3000\r\n"));
        QVERIFY(bytes.contains("\r\nPB_Colom_4=0\r\n"));
        QVERIFY(bytes.contains("\r\nMaps_Colom_6=1000\r\n"));
    }

    void restoreKeepsWidthsItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<double>("width");
        QTest::newRow("number") << QByteArray("2000") << 2000.0;
        QTest::newRow("fraction") << QByteArray("1234.5") << 1234.5;
        // A value that is refused leaves the built-in width of this column, 3000.
        QTest::newRow("not a number") << QByteArray("wide") << 3000.0;
        QTest::newRow("negative") << QByteArray("-15") << 3000.0;
        QTest::newRow("empty") << QByteArray("") << 3000.0;
        // 1e300 is a finite number and is cut down to the largest width, while inf is refused like
        // a word.
        QTest::newRow("huge, capped") << QByteArray("1e300") << ColumnLayout::kMaxWidth;
        QTest::newRow("infinite") << QByteArray("inf") << 3000.0;
    }
    void restoreKeepsWidthsItCannotRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(double, width);
        TestSupport::writeBytes(ini(), "[ColumnHeaders]\r\nServer_Colom_2=" + stored + "\r\n");
        ColumnLayout layout;
        layout.restore(SettingsStore(ini()));
        QCOMPARE(layout.width(SectionId::Server, 2), width);
        // A key that is not in the file keeps its built-in width as well.
        QCOMPARE(layout.width(SectionId::Game, 2), 3000.0);
    }

    void cvarListsLikeTheCommandLine_data()
    {
        QTest::addColumn<double>("commandLine");
        QTest::addColumn<double>("result");
        // A tie goes to the even neighbour: 1234.5 becomes 1234 and 1235.5 becomes 1236. Rounding
        // halves up would give 1235 for the first.
        QTest::newRow("half down to even") << 1234.5 << 1234.0;
        QTest::newRow("half up to even") << 1235.5 << 1236.0;
        QTest::newRow("below half") << 1234.4 << 1234.0;
        QTest::newRow("whole") << 900.0 << 900.0;
    }
    void cvarListsLikeTheCommandLine()
    {
        QFETCH(double, commandLine);
        QFETCH(double, result);
        ColumnLayout layout;
        layout.setWidth(SectionId::CommandLine, 2, commandLine);
        layout.setWidth(SectionId::Maps, 2, 777);
        layout.makeCvarListsLikeCommandLine();
        // The command line is in this list too: its own width is rounded along with the copies.
        for (SectionId id : {SectionId::CommandLine, SectionId::Server, SectionId::pb, SectionId::Info,
                             SectionId::Bots_Settings})
            QCOMPARE(layout.width(id, 2), result);
        // Maps keeps the 777 set above and Manual_Bots its built-in 1000, as neither takes part in
        // the copying.
        QCOMPARE(layout.width(SectionId::Maps, 2), 777.0);
        QCOMPARE(layout.width(SectionId::Manual_Bots, 2), 1000.0);
    }

    void widthsAreWrittenAsSinglePrecisionNumbers()
    {
        QCOMPARE(ColumnLayout::format(1230), QStringLiteral("1230"));
        QCOMPARE(ColumnLayout::format(1234.5), QStringLiteral("1234.5"));
        QCOMPARE(ColumnLayout::format(0), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TstColumnLayout)
#include "tst_ColumnLayout.moc"
