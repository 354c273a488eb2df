// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "support/FailingWrites.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using Status = MapScanner::Outcome::Status;

namespace {

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

class TstMapScanner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_game; // ends with a separator, and has brackets and blanks in it
    QString m_work;

    QString work(const QString &name) const { return QDir(m_work).filePath(name); }

private Q_SLOTS:
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        m_game = m_tmp.filePath("Quake III [backup]") + u'/';
        m_work = m_tmp.filePath("home");
        QDir().mkpath(m_work);
        copyFolder(fixture("maps/game"), m_game);
        QFile::remove("/tmp/fragkit-scan-escape.arena");
    }

    void callsReadEverySubfolderButExtras()
    {
        MapScanner scanner(m_game, m_work);
        const auto calls = scanner.calls(MapScanner::Kind::Maps, "/dest");
        QStringList subfolders;
        for (const auto &c : calls)
            subfolders.append(c.subfolder);
        QCOMPARE(subfolders, (QStringList{"baseq3", "osp", "baseq3", "osp", "baseq3"}));
        QCOMPARE(calls.first().arguments, (QStringList{"-o", "-C", "-LL", "-qqq", m_game + "baseq3/*.pk3",
                                                       "levelshots/*.*", "-d", "/dest"}));
        QCOMPARE(calls.last().arguments, (QStringList{"-o", "-C", "-LL", "-qqq", m_game + "baseq3/pak0.pk3",
                                                      "scripts/arenas.txt", "-d", "/dest"}));
        const auto bots = scanner.calls(MapScanner::Kind::Bots, "/dest");
        QCOMPARE(bots.size(), 6);
        QCOMPARE(bots[2].arguments.mid(5), (QStringList{"scripts/bots.txt", "-d", "/dest/botnames/baseq3"}));
        QCOMPARE(bots[4].arguments.mid(5),
                 (QStringList{"models/players/*/icon_default.tga", "-d", "/dest/portraits"}));
    }

    void mapsScanBuildsTheCatalogue()
    {
        QDir().mkpath(work("scripts"));
        writeBytes(work("scripts/old.bot"), "from an earlier scan");
        MapScanner scanner(m_game, m_work);
        QSignalSpy progress(&scanner, &MapScanner::progress);
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(outcome.message, MapsTexts::kSearchComplete);
        QCOMPARE(outcome.notices, QStringList{});
        QCOMPARE(progress.count(), 5);
        FRAGKIT_COMPARE_BYTES(readBytes(work("Maplist.dat")), readBytes(fixture("maps/Maplist.dat")));
        QVERIFY(!QFile::exists(work("Maplist.tmp")));
        // Names in lower case, links and names outside the folder left behind, extras never read.
        QCOMPARE(filesIn(work("levelshots")),
                 (QStringList{"oa_dm7.jpg", "oa_dm7.png", "ospdm1.jpg", "q3ctf1.tga", "q3dm1.jpg"}));
        QCOMPARE(filesIn(work("scripts")),
                 (QStringList{"arenas.arena", "escape.arena", "oneline.arena", "osp.arena"}));
        QVERIFY(!QFileInfo::exists("/tmp/fragkit-scan-escape.arena"));
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{"Maplist.dat", "levelshots", "scripts"}));
    }

    void openArenaKeepsItsArenaListInBaseoa()
    {
        const QString game = m_tmp.filePath("openarena") + u'/';
        copyFolder(fixture("maps/openarena"), game);
        MapScanner scanner(game, m_work);
        const auto calls = scanner.calls(MapScanner::Kind::Maps, "/dest");
        QCOMPARE(calls.size(), 6); // two folders twice, then the two archives of baseoa in name order
        QCOMPARE(calls[4].arguments[4], game + "baseoa/pak0.pk3");
        QCOMPARE(calls[5].arguments[4], game + "baseoa/pak6-patch088.pk3");
        QCOMPARE(int(scanner.run(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(readBytes(work("Maplist.dat")),
                 crlf({"{", "map                    \"oa_dm1\"", "type                   \"ffa\"", "}", "",
                       "{", "map                    \"oa_ctf2\"", "type                   \"ctf\"", "}", "",
                       "{", "map                    \"mpoa_ctf1\"", "type                   \"ctf oneflag\"",
                       "}", ""}));
    }

    void botsScanListsTheBotScripts()
    {
        MapScanner scanner(m_game, m_work);
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Bots);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(readBytes(work("BotList.dat")), QByteArray("grunt.bot\r\nvisor.bot\r\n"));
        // Each folder's bots.txt and the models' portraits go into folders of their own.
        QCOMPARE(filesIn(work("botnames")), QStringList{"osp.txt"});
        QVERIFY(readBytes(work("botnames/osp.txt")).contains("name\t\"Sarge\""));
        QCOMPARE(filesIn(work("portraits")), QStringList{"visor.tga"});
        // A maps scan leaves them alone.
        QCOMPARE(int(scanner.run(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(filesIn(work("portraits")), QStringList{"visor.tga"});
        // Without any .bot file the list is empty, and the scan is still complete.
        QDir(m_game + "osp").removeRecursively();
        QCOMPARE(int(scanner.run(MapScanner::Kind::Bots).status), int(Status::Complete));
        QCOMPARE(readBytes(work("BotList.dat")), QByteArray());
    }

    void aBotListCutShortKeepsTheOldOne()
    {
        QVERIFY(QDir().mkpath(work("scripts")));
        for (int i = 0; i < 40; ++i)
            QVERIFY(writeBytes(work(QStringLiteral("scripts/bot%1.bot").arg(i)), "{}"));
        QVERIFY(writeBytes(work("BotList.dat"), "old.bot\r\n"));
        ErrorInfo error;
        {
            FileSizeLimit limit(100);
            QVERIFY(!MapScanner::WriteBotModelList(m_work, &error));
        }
        QVERIFY(error.component.contains("BotList.dat"));
        QCOMPARE(readBytes(work("BotList.dat")), QByteArray("old.bot\r\n"));
    }

    void unzipThatCannotStartChangesNothing()
    {
        QDir().mkpath(work("levelshots"));
        writeBytes(work("levelshots/old.jpg"), "old");
        writeBytes(work("Maplist.dat"), "old catalogue\r\n");
        MapScanner scanner(m_game, m_work);
        scanner.setProgram(m_tmp.filePath("no-such-unzip"));
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::NotStarted));
        QVERIFY2(outcome.message.startsWith("The unzip program could not be started: "),
                 qPrintable(outcome.message));
        QCOMPARE(readBytes(work("Maplist.dat")), QByteArray("old catalogue\r\n"));
        QCOMPARE(filesIn(work("levelshots")), QStringList{"old.jpg"});
        QCOMPARE(QDir(m_work).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"levelshots"});
    }

    void cancelPutsNothingInPlace()
    {
        writeBytes(work("Maplist.dat"), "old catalogue\r\n");
        // A slow unzip: the scan is cancelled while it runs.
        const QString slow = m_tmp.filePath("slow-unzip");
        writeBytes(slow, "#!/bin/sh\nsleep 5\n");
        QFile(slow).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        MapScanner scanner(m_game, m_work);
        scanner.setProgram(slow);
        QSignalSpy finished(&scanner, &MapScanner::finished);
        scanner.start(MapScanner::Kind::Maps);
        QVERIFY(scanner.isRunning());
        scanner.cancel();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(finished.first().first().value<MapScanner::Outcome>().status), int(Status::Cancelled));
        QCOMPARE(readBytes(work("Maplist.dat")), QByteArray("old catalogue\r\n"));
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 QStringList{"Maplist.dat"});
    }
};

QTEST_GUILESS_MAIN(TstMapScanner)
#include "tst_MapScanner.moc"
