// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/CvarCatalogue.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Writes a small file of names, loads it through CvarCatalogue and compares the entries with their
// sorted form, then tries a path that does not exist and the catalogue built into the program's
// resources.
class TstCvarCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsWithoutRegardToCaseKeepingEverything()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Cvars.dat");
        // A lone CR ends a line just as CRLF does, and the blank line counts: seven entries come
        // out. The closing CRLF adds no eighth.
        TestSupport::writeBytes(
            path, "sv_maxclients\r\nG_Gravity\r\n\r\nfraglimit\rg_gravity\r\nsv_maxclients\r\n b\r\n");
        const CvarCatalogue catalogue = CvarCatalogue::load(path);
        QCOMPARE(catalogue.entries().size(), 7);
        // Repeats and names that differ only in case stay separate entries.
        QCOMPARE(catalogue.sorted(), (QStringList{"", " b", "fraglimit", "G_Gravity", "g_gravity",
                                                  "sv_maxclients", "sv_maxclients"}));
    }

    void missingFileGivesAnEmptyCatalogue()
    {
        QVERIFY(CvarCatalogue::load("/nonexistent/Cvars.dat").entries().isEmpty());
    }

    void installedCatalogueHoldsRealNames()
    {
        const CvarCatalogue catalogue = CvarCatalogue::load(QStringLiteral(":/seed/Cvars.dat"));
        QVERIFY(catalogue.entries().size() > 300);
        for (const char *name : {"sv_hostname", "g_gametype", "bot_minplayers", "sv_pure", "rconPassword"})
            QVERIFY2(catalogue.entries().contains(QString::fromLatin1(name)), name);
    }
};

QTEST_GUILESS_MAIN(TstCvarCatalogue)
#include "tst_CvarCatalogue.moc"
