#include "launch/CfgFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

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
        QTest::newRow("dots inside") << "a..b"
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
        for (const char *name : {"server.cfg", "Binds.CFG", "notes.txt", "autoexec.cfg"})
            TestSupport::writeBytes(dir.filePath(QString::fromLatin1(name)), "");
        QDir(dir.path()).mkpath("folder.cfg");
        QCOMPARE(CfgFiles::list(dir.path()), (QStringList{"Binds.CFG", "autoexec.cfg", "server.cfg"}));
        QCOMPARE(CfgFiles::list(dir.filePath("missing")), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TstCfgFiles)
#include "tst_CfgFiles.moc"
