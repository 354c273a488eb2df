// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/LocalBotDatabase.h"
#include "support/FailingWrites.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {
const QString X = QStringLiteral("\u00A4");
}

// Checks loading and saving of the local bot collection without any window. The tests share one
// temporary folder and mostly the same file name, so those that load BotBase.dat write it first
// and do not depend on the order they run in. They cover an exact round trip, bad lines, a missing
// file and a save that runs out of room.
class TstLocalBotDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    void roundTripsByteForByte()
    {
        // Covers what a careless load or save would lose: colour codes, two equal bots, an empty
        // last field that still counts as the fifth, and a letter outside ASCII.
        const QByteArray file = crlf({"^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20",
                                      "Twin" + X + "Visor" + X + "Godlike" + X + "blue" + X + "",
                                      "Twin" + X + "Visor" + X + "Godlike" + X + "blue" + X + "",
                                      "Ren\u00E9" + X + "Anarki" + X + "I Can Win" + X + "red" + X + "0"});
        writeBytes(path("BotBase.dat"), file);
        LocalBotDatabase db;
        // Attached before the load, so it watches the model's signals while the rows come in.
        QAbstractItemModelTester tester(&db);
        // load() returns a report only when something was wrong, so an empty result means success.
        QVERIFY(!db.load(path("BotBase.dat")));
        QCOMPARE(db.count(), 4);
        QCOMPARE(db.bot(0), (BotEntry{"^1Killer", "Sarge", "Hardcore", "red", "20"}));
        QCOMPARE(db.data(db.index(3, 1)).toString(), QStringLiteral("Ren\u00E9"));
        QVERIFY(db.save(path("again.dat")));
        QCOMPARE(readBytes(path("again.dat")), file);
    }

    void shortLinesAreReportedOnceAndSkipped()
    {
        writeBytes(path("BotBase.dat"),
                   crlf({"a" + X + "b" + X + "c" + X + "d" + X + "e" + X + "f" + X + "g", "",
                         "short" + X + "line", "z" + X + "y" + X + "x" + X + "w" + X + "v"}));
        LocalBotDatabase db;
        // Two lines are bad, the empty and the short one, but there is one report for both. The
        // first line has seven fields and is accepted.
        const auto report = db.load(path("BotBase.dat"));
        QVERIFY(report);
        QCOMPARE(report->component, QStringLiteral("Fragkit"));
        QCOMPARE(report->number, 2);
        QCOMPARE(db.count(), 2); // the bots after the bad lines load too
        // Saving writes just what was loaded: the bad lines are gone, and the first bot is cut to
        // its five fields.
        QVERIFY(db.save(path("BotBase.dat")));
        QCOMPARE(readBytes(path("BotBase.dat")), crlf({"a" + X + "b" + X + "c" + X + "d" + X + "e",
                                                       "z" + X + "y" + X + "x" + X + "w" + X + "v"}));
    }

    void missingFileIsAnEmptyList()
    {
        LocalBotDatabase db;
        // No file yet is the normal first start, so nothing is reported.
        QVERIFY(!db.load(path("none.dat")));
        QCOMPARE(db.count(), 0);
    }

    // A disk that fills up, early in the write or only at its last flush: the old file stays whole.
    void aFailedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("bots");
        QTest::addColumn<int>("room");
        // A bot takes about 30 bytes. 5000 of them overflow the write buffer long before the end,
        // while 40 fit into it and fail only when it is flushed.
        QTest::newRow("refused while written") << 5000 << 1000;
        QTest::newRow("refused at the last flush") << 40 << 100;
    }
    void aFailedSaveKeepsTheOldFile()
    {
        QFETCH(int, bots);
        QFETCH(int, room);
        LocalBotDatabase old;
        for (int i = 0; i < bots; ++i)
            old.append(BotEntry{QStringLiteral("Old %1").arg(i), "Sarge", "Hardcore", "red", "20"});
        QVERIFY(old.save(path("BotBase.dat")));
        const QByteArray before = readBytes(path("BotBase.dat"));
        LocalBotDatabase db;
        // "Bot 7" and "Old 7" are equally long, so a wrongly replaced file would show in its bytes
        // and not in its size.
        for (int i = 0; i < bots; ++i)
            db.append(BotEntry{QStringLiteral("Bot %1").arg(i), "Sarge", "Hardcore", "red", "20"});
        ErrorInfo error;
        {
            // The limit ends with this block, so reading the file back and the test's own output
            // are not held to it.
            FileSizeLimit limit(room);
            QVERIFY(!db.save(path("BotBase.dat"), &error));
        }
        QCOMPARE(error.component, QStringLiteral("Fragkit"));
        QVERIFY(error.description.contains(QStringLiteral("BotBase.dat")));
        QCOMPARE(readBytes(path("BotBase.dat")), before);
        LocalBotDatabase reread;
        QVERIFY(!reread.load(path("BotBase.dat")));
        QCOMPARE(reread.count(), bots);
    }
};

// The database is a plain item model, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TstLocalBotDatabase)
#include "tst_LocalBotDatabase.moc"
