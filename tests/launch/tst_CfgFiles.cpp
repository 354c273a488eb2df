// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CfgFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Checks how typed names and mod tags turn into file names and paths, and which files of a folder
// are offered. The two table tests pass one string per row, and an empty result stands for
// refusal, so a row expecting "" is a name that must not reach the disk. The listing test needs
// real files and makes them in a temporary folder of its own.
class TstCfgFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void naming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "server"
                               << "server.cfg";
        QTest::newRow("own extension") << "server.txt"
                                       << "server.txt";
        QTest::newRow("already cfg") << "server.cfg"
                                     << "server.cfg";
        QTest::newRow("one letter") << "a"
                                    << "a.cfg";
        // A dot alone is not an extension: "a.b" still gets ".cfg", while "server.txt" above stays
        // as typed.
        QTest::newRow("three characters") << "a.b"
                                          << "a.b.cfg";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("up and out") << "../../x"
                                    << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("backslash") << "..\\x"
                                   << "";
        // Two dots are refused wherever they stand, even where they are no step up in a path.
        QTest::newRow("dots inside") << "a..b"
                                     << "";
        // Refused although typed without its extension, so the comparison has to hold for the
        // completed name, and in either letter case.
        QTest::newRow("the generated config") << "Fragkit"
                                              << "";
        QTest::newRow("the generated config in capitals") << "FRAGKIT.CFG"
                                                          << "";
    }
    void naming()
    {
        QFETCH(QString, typed);
        QTEST(CfgFiles::fileNameFor(typed), "name");
    }

    void listsOnlyCfgFiles()
    {
        QTemporaryDir dir;
        for (const char *name : {"server.cfg", "Binds.CFG", "notes.txt", "autoexec.cfg", "Fragkit.cfg", "fragkit.CFG"})
            TestSupport::writeBytes(dir.filePath(QString::fromLatin1(name)), "");
        // A folder whose name matches must not be offered as a file.
        QDir(dir.path()).mkpath("folder.cfg");
        // The order counts too: capitals sort before small letters, so Binds.CFG precedes
        // autoexec.cfg.
        QCOMPARE(CfgFiles::list(dir.path()), (QStringList{"Binds.CFG", "autoexec.cfg", "server.cfg"}));
        QCOMPARE(CfgFiles::list(dir.filePath("missing")), QStringList{});
        // QDir reads an empty path as the current folder, so this case needs an answer of its own.
        QCOMPARE(CfgFiles::list(QString()), QStringList{});
    }

    void modFolderIsNeverAPathOut_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "osp"
                               << "/games/q3/osp";
        QTest::newRow("dots inside a name") << "a..b"
                                            << "";
        QTest::newRow("up") << ".."
                            << "";
        QTest::newRow("separator") << "../../etc"
                                   << "";
        QTest::newRow("backslash") << "a\\b"
                                   << "";
        // "." would give the game folder itself rather than a folder inside it.
        QTest::newRow("itself") << "."
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void modFolderIsNeverAPathOut()
    {
        QFETCH(QString, tag);
        // The base ends in a slash, and the expected "/games/q3/osp" has just one between the
        // parts.
        QTEST(CfgFiles::modFolder("/games/q3/", tag), "folder");
    }
};

QTEST_GUILESS_MAIN(TstCfgFiles)
#include "tst_CfgFiles.moc"
