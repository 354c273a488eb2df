// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GameFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each file gets the same content, so the cases differ only in name and in the owner's execute
// right. The rights are set as a whole, replacing what the umask left.
void makeFile(const QString &path, bool executable)
{
    TestSupport::writeBytes(path, "#!/bin/sh\n");
    QFile file(path);
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        p |= QFileDevice::ExeOwner;
    file.setPermissions(p);
}

// A game folder holding these files, executable or not; its text ends with a separator.
QString makeGame(const QTemporaryDir &game, const QStringList &executables, const QStringList &plainFiles)
{
    // Files are made in the order given, executables first, so a case can list names out of order
    // to show that the result is sorted.
    for (const QString &name : executables)
        makeFile(game.filePath(name), true);
    for (const QString &name : plainFiles)
        makeFile(game.filePath(name), false);
    return game.path() + u'/';
}

} // namespace

// Each case builds a throwaway folder and asks GameFolder about it: whether it holds a game, which
// files can be run and which one is preselected, and which mod folders it has.
class TstGameFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsGame_data()
    {
        // QFETCH and QTEST find a column by this name, and the type fetched must be the one
        // declared here.
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("plainFiles");
        QTest::addColumn<bool>("holds");
        // This name counts without the execute right; the names of the family below need it.
        QTest::newRow("Quake3.exe") << QStringList{} << QStringList{"Quake3.exe"} << true;
        QTest::newRow("ioq3ded alone, as Debian names it") << QStringList{"ioq3ded"} << QStringList{} << true;
        QTest::newRow("ioq3ded with its architecture")
            << QStringList{"ioq3ded.x86_64"} << QStringList{} << true;
        QTest::newRow("ioquake3") << QStringList{"ioquake3"} << QStringList{} << true;
        QTest::newRow("quake3") << QStringList{"quake3"} << QStringList{} << true;
        QTest::newRow("openarena") << QStringList{"openarena.i386"} << QStringList{} << true;
        QTest::newRow("openarena-server") << QStringList{"openarena-server"} << QStringList{} << true;
        QTest::newRow("a family name that is not executable")
            << QStringList{} << QStringList{"ioq3ded"} << false;
        QTest::newRow("an archive named like the game")
            << QStringList{} << QStringList{"quake3-1.32.zip"} << false;
        // Both files are executable, so the name alone must rule them out: a family name may be
        // followed by a dot and more, as in ioq3ded.x86_64, but here "-1.32.zip" and "icated"
        // follow it.
        QTest::newRow("an executable that only starts like one")
            << QStringList{"quake3-1.32.zip", "ioq3dedicated"} << QStringList{} << false;
        QTest::newRow("nothing") << QStringList{} << QStringList{"readme.txt"} << false;
    }
    void holdsGame()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, plainFiles);
        QTemporaryDir game;
        QTEST(GameFolder::holdsGame(makeGame(game, executables, plainFiles)), "holds");
        // The folder text must end with its separator: the rest is appended directly.
        QVERIFY(!GameFolder::holdsGame(game.path()));
    }

    void linksCountAsWhatTheyPointTo()
    {
        QTemporaryDir game;
        QTemporaryDir elsewhere;
        makeFile(elsewhere.filePath("ioq3ded.x86_64"), true);
        // The link's own name is matched, while the execute right is that of the file it points
        // to, in another folder.
        QVERIFY(QFile::link(elsewhere.filePath("ioq3ded.x86_64"), game.filePath("ioq3ded")));
        QVERIFY(GameFolder::holdsGame(game.path() + u'/'));
        // A link that points nowhere is no program.
        QTemporaryDir dangling;
        QVERIFY(QFile::link(dangling.filePath("missing"), dangling.filePath("ioquake3")));
        QVERIFY(!GameFolder::holdsGame(dangling.path() + u'/'));
    }

    void pickerListsExecutablesFirstAndPreselects_data()
    {
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("plainFiles");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("preselected");
        // Executables come first, then plain files ending in .exe or .bat. Quake3.exe is
        // preselected at index 2, although ioq3ded at index 0 is of the family too.
        QTest::newRow("Quake3.exe wins")
            << QStringList{"ioq3ded", "run.sh"} << QStringList{"Quake3.exe", "setup.bat"}
            << QStringList{"ioq3ded", "run.sh", "Quake3.exe", "setup.bat"} << 2;
        // The files are made with ioquake3 before ioq3ded but listed the other way round, as '3'
        // sorts before 'u'. aaa-tool keeps index 0 without being of the family, so the choice is
        // index 1.
        QTest::newRow("else the first of the family")
            << QStringList{"aaa-tool", "ioquake3", "ioq3ded"} << QStringList{}
            << QStringList{"aaa-tool", "ioq3ded", "ioquake3"} << 1;
        // notes.txt is neither executable nor a .exe or .bat, so it is not listed; -1 means that
        // no candidate is preselected.
        QTest::newRow("none of the family")
            << QStringList{"run.sh"} << QStringList{"notes.txt"} << QStringList{"run.sh"} << -1;
    }
    void pickerListsExecutablesFirstAndPreselects()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, plainFiles);
        QTemporaryDir game;
        const QStringList candidates = GameFolder::runFileCandidates(makeGame(game, executables, plainFiles));
        QTEST(candidates, "candidates");
        // The preselection is a position in the list passed in, so it must be used with that same
        // list in the same order.
        QTEST(GameFolder::preselectedRunFile(candidates), "preselected");
    }

    void modDirectoriesLeaveOutNamesTheTreeCannotHold()
    {
        QTemporaryDir game;
        QDir dir(game.path());
        // One literal is split in two because a hex escape takes every hex digit after it: written
        // together, the "b" would become part of the escape.
        for (const char *name : {"baseq3", "OSP", "pb", "Extras",
                                 "a\xc2\xa4"
                                 "b",
                                 "\xe6\x97\xa5"})
            dir.mkpath(QString::fromUtf8(name));
        // The whole list is compared, so this fixes the order and the lower-casing of OSP as well
        // as which names are left out.
        QCOMPARE(GameFolder::modDirectories(game.path() + u'/'), (QStringList{"baseq3", "osp"}));
    }
};

QTEST_GUILESS_MAIN(TstGameFolder)
#include "tst_GameFolder.moc"
