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

class TstLocalBotDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    void roundTripsByteForByte()
    {
        const QByteArray file = crlf({"^1Killer" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20",
                                      "Twin" + X + "Visor" + X + "Godlike" + X + "blue" + X + "",
                                      "Twin" + X + "Visor" + X + "Godlike" + X + "blue" + X + "",
                                      "Ren\u00E9" + X + "Anarki" + X + "I Can Win" + X + "red" + X + "0"});
        writeBytes(path("BotBase.dat"), file);
        LocalBotDatabase db;
        QAbstractItemModelTester tester(&db);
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
        const auto report = db.load(path("BotBase.dat"));
        QVERIFY(report);
        QCOMPARE(report->component, QStringLiteral("Fragkit"));
        QCOMPARE(report->number, 2);
        QCOMPARE(db.count(), 2); // the bots after the bad lines load too
        QVERIFY(db.save(path("BotBase.dat")));
        QCOMPARE(readBytes(path("BotBase.dat")), crlf({"a" + X + "b" + X + "c" + X + "d" + X + "e",
                                                       "z" + X + "y" + X + "x" + X + "w" + X + "v"}));
    }

    void missingFileIsAnEmptyList()
    {
        LocalBotDatabase db;
        QVERIFY(!db.load(path("none.dat")));
        QCOMPARE(db.count(), 0);
    }

    void aFailedSaveKeepsTheOldFile()
    {
        LocalBotDatabase db;
        for (int i = 0; i < 5000; ++i)
            db.append(BotEntry{QStringLiteral("Bot %1").arg(i), "Sarge", "Hardcore", "red", "20"});
        writeBytes(path("BotBase.dat"), "old\r\n");
        ErrorInfo error;
        {
            FileSizeLimit limit(1000);
            QVERIFY(!db.save(path("BotBase.dat"), &error));
        }
        QCOMPARE(error.component, QStringLiteral("Fragkit"));
        QVERIFY(error.description.contains(QStringLiteral("BotBase.dat")));
        QCOMPARE(readBytes(path("BotBase.dat")), QByteArray("old\r\n"));
        db.removeAt(0);
        QCOMPARE(db.count(), 4999);
    }
};

QTEST_GUILESS_MAIN(TstLocalBotDatabase)
#include "tst_LocalBotDatabase.moc"
