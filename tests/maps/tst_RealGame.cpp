// SPDX-License-Identifier: GPL-3.0-or-later
// The pak scanner and the levelshot decoders on a real game install: Debian's
// OpenArena (package openarena-server or openarena-data). Skipped without it.
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kOpenArena = QStringLiteral("/usr/share/games/openarena/");
}

class TstRealGame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scansOpenArena()
    {
        if (!QFileInfo::exists(kOpenArena + QStringLiteral("baseoa/pak0.pk3")))
            QSKIP("OpenArena is not installed (Debian package openarena-data)");
        QTemporaryDir home;
        MapScanner scanner(kOpenArena, home.path());
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(MapScanner::Outcome::Status::Complete));
        // The catalogue the scan made as it read the archives is the one the
        // scripts it wrote give when read back from the folder.
        QFile made(QDir(home.path()).filePath(QStringLiteral("Maplist.dat")));
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray scanned = made.readAll();
        made.close();
        QVERIFY(MapCatalogue::BuildMapCatalogue(home.path()));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll(), scanned);
        const MapCatalogue::Choices choices = MapCatalogue::readChoices(home.path());
        QVERIFY(!choices.error && !choices.empty);
        QVERIFY2(choices.lists[MapCatalogue::FFA_Maps].size() > 20,
                 qPrintable(QString::number(choices.lists[MapCatalogue::FFA_Maps].size())));
        // Every levelshot of the game decodes, JPEG and TGA alike.
        int shown = 0;
        for (const MapCatalogue::MapChoice &choice : choices.lists[MapCatalogue::ALL_Maps]) {
            if (choice.levelshot.endsWith(QStringLiteral(".jpg")) ||
                choice.levelshot.endsWith(QStringLiteral(".tga"))) {
                QVERIFY2(!MapCatalogue::readLevelshot(home.path(), choice.levelshot).isNull(),
                         qPrintable(choice.levelshot));
                ++shown;
            }
        }
        QVERIFY(shown > 50);
    }

    // The scan takes, byte for byte, what Info-ZIP unzip extracts of the same
    // members (lower-cased, each archive after the one before it, as the game loads them).
    void takesWhatUnzipExtracts()
    {
        if (!QFileInfo::exists(kOpenArena + QStringLiteral("baseoa/pak0.pk3")))
            QSKIP("OpenArena is not installed (Debian package openarena-data)");
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("Info-ZIP unzip, the reference, is not installed");
        QTemporaryDir tmp;
        MapScanner scanner(kOpenArena, tmp.filePath(QStringLiteral("home")));
        QCOMPARE(int(scanner.run(MapScanner::Kind::Maps).status), int(MapScanner::Outcome::Status::Complete));
        const QDir base(kOpenArena + QStringLiteral("baseoa"));
        for (const QString &pak : base.entryList({QStringLiteral("*.pk3")}, QDir::Files, QDir::Name)) {
            QProcess unzip;
            unzip.setStandardInputFile(QProcess::nullDevice());
            unzip.start(QStringLiteral("unzip"),
                        {QStringLiteral("-o"), QStringLiteral("-C"), QStringLiteral("-LL"), QStringLiteral("-qqq"),
                         base.filePath(pak), QStringLiteral("levelshots/*.*"), QStringLiteral("scripts/*.arena"),
                         QStringLiteral("-d"), tmp.filePath(QStringLiteral("unzip"))});
            QVERIFY(unzip.waitForFinished(120000));
        }
        int compared = 0;
        for (const QString &folder : {QStringLiteral("levelshots"), QStringLiteral("scripts")}) {
            const QDir ours(tmp.filePath(QStringLiteral("home/") + folder));
            const QDir theirs(tmp.filePath(QStringLiteral("unzip/") + folder));
            for (const QString &file : theirs.entryList(QDir::Files, QDir::Name)) {
                if (folder == QStringLiteral("scripts") && !file.endsWith(QStringLiteral(".arena")))
                    continue;
                QFile a(ours.filePath(file));
                QFile b(theirs.filePath(file));
                QVERIFY2(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly), qPrintable(file));
                QVERIFY2(a.readAll() == b.readAll(), qPrintable(file));
                ++compared;
            }
        }
        QVERIFY2(compared > 50, qPrintable(QString::number(compared)));
    }
};

QTEST_GUILESS_MAIN(TstRealGame)
#include "tst_RealGame.moc"
