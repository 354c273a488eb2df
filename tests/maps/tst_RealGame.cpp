// SPDX-License-Identifier: GPL-3.0-or-later
// The pak scanner and the levelshot decoders on a real game install: Debian's
// OpenArena (package openarena-server or openarena-data). Skipped without it.
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"

#include <QDir>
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
};

QTEST_GUILESS_MAIN(TstRealGame)
#include "tst_RealGame.moc"
