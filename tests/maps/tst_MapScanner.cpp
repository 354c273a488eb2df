// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotModels.h"
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "maps/PakArchive.h"
#include "platform/FileTree.h"
#include "platform/SettingsStore.h"
#include "support/FailingWrites.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Every file under a folder with its bytes, and every link: the state of a scan's results.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString key = path.mid(folder.size() + 1);
        if (key == u".scan.lock")
            continue;
        if (info.isSymLink())
            out.insert(key, "link to " + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            out.insert(key, readBytes(path));
        else
            out.insert(key + u'/', {});
    }
    return out;
}

QStringList linksUnder(const QString &folder)
{
    QStringList links;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            links.append(path);
    }
    return links;
}

QByteArray jpeg(int size)
{
    QByteArray picture("\xff\xd8 not really a picture ");
    picture.append(QByteArray(size, 'j'));
    return picture;
}

const QString kCli = QStringLiteral(FRAGKIT_CLI);

// Runs a program at a pseudo-terminal, as a user at a terminal would, and gives
// up after the time: its exit code and everything it wrote, or -1 when it hung.
std::pair<int, QByteArray> runAtTerminal(const QString &program, const QStringList &arguments, int timeoutMs)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    int code = -1;
    while (clock.elapsed() < timeoutMs) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(terminal, &set);
        timeval tick{0, 50 * 1000};
        if (select(terminal + 1, &set, nullptr, nullptr, &tick) > 0) {
            char buffer[4096];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, n);
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
    }
    if (code == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(terminal);
    return {code, output};
}

} // namespace

class TstMapScanner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_game; // ends with a separator, and has brackets and blanks in it
    QString m_work;

    QString work(const QString &name) const { return QDir(m_work).filePath(name); }
    QString game(const QString &name) const { return m_game + name; }
    // The descriptors this process holds: a scan leaves none of its archives open.
    static qsizetype openDescriptors() { return QDir(QStringLiteral("/proc/self/fd")).count(); }

    MapScanner::Outcome scan(MapScanner::Kind kind) const
    {
        MapScanner scanner(m_game, m_work);
        return scanner.run(kind);
    }

    // A finished scan leaves its results and its (unlocked) lock file, nothing else.
    void verifyNothingLeftBehind() const
    {
        for (const QString &name :
             QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QVERIFY2(!name.startsWith(u'.') || name == u".scan.lock", qPrintable(name));
    }

private Q_SLOTS:
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        m_game = m_tmp.filePath("Quake III [backup]") + u'/';
        m_work = m_tmp.filePath("home");
        QDir().mkpath(m_work);
        copyFolder(fixture("maps/game"), m_game);
    }

    void jobsReadEveryArchiveButExtras()
    {
        // An archive is a file named ".pk3" in any case, as the listing always took it; nothing else.
        QVERIFY(QFile::copy(game("baseq3/pak1.pk3"), game("baseq3/pak9.PK3")));
        for (const char *other : {"baseq3/readme.txt", "baseq3/pak8.pk3.bak", "baseq3/pk3"})
            QVERIFY(writeBytes(game(other), "x"));
        QVERIFY(QDir().mkpath(game("baseq3/folder.pk3")));
        MapScanner scanner(m_game, m_work);
        const auto jobs = scanner.jobs(MapScanner::Kind::Maps);
        QStringList archives;
        for (const auto &job : jobs)
            archives.append(job.subfolder + u'/' + QFileInfo(job.archive).fileName());
        QCOMPARE(archives,
                 (QStringList{"baseq3/pak0.pk3", "baseq3/pak1.pk3", "baseq3/pak9.PK3", "osp/osp.pk3"}));
        QCOMPARE(jobs[0].patterns, (QStringList{"levelshots/*.*", "scripts/*.arena", "scripts/arenas.txt"}));
        QVERIFY(jobs[0].baseArenas);
        QCOMPARE(jobs[1].patterns, (QStringList{"levelshots/*.*", "scripts/*.arena"}));
        const auto bots = scanner.jobs(MapScanner::Kind::Bots);
        QCOMPARE(bots.size(), 4);
        QCOMPARE(bots[3].patterns,
                 (QStringList{"scripts/*.bot", "scripts/bots.txt", "models/players/*/icon_default.tga"}));
    }

    void mapsScanBuildsTheCatalogue()
    {
        QDir().mkpath(work("scripts"));
        writeBytes(work("scripts/old.bot"), "from an earlier scan");
        MapScanner scanner(m_game, m_work);
        QSignalSpy progress(&scanner, &MapScanner::progress);
        const qsizetype descriptors = openDescriptors();
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(openDescriptors(), descriptors);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(outcome.message, MapsTexts::kSearchComplete);
        QCOMPARE(outcome.notices, QStringList{});
        QCOMPARE(progress.count(), 3); // one for each archive
        QCOMPARE(progress.last().at(2).toInt(), 3);
        FRAGKIT_COMPARE_BYTES(readBytes(work("Maplist.dat")), readBytes(fixture("maps/Maplist.dat")));
        // Names in lower case, links and names outside the folder left behind, extras never read.
        QCOMPARE(filesIn(work("levelshots")),
                 (QStringList{"oa_dm7.jpg", "oa_dm7.png", "ospdm1.jpg", "q3ctf1.tga", "q3dm1.jpg"}));
        QCOMPARE(filesIn(work("scripts")),
                 (QStringList{"arenas.arena", "oneline.arena", "osp.arena"}));
        // "scripts/../escape.arena" is in no folder the scan reads, as the game's own file list passes it over.
        QVERIFY(!QFileInfo::exists("/tmp/fragkit-scan-escape.arena"));
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"Maplist.dat", "levelshots", "scripts"}));
        verifyNothingLeftBehind();
    }

    // Scripts that blow up into many lines (a brace pair is seven bytes of
    // them): past the bound of lines kept in memory, the catalogue is made from
    // the scripts written, and it is the same, left-out names and all.
    void catalogueLinesPastTheirBoundAreMadeFromTheScripts()
    {
        QByteArray braces;
        for (int i = 0; i < 50000; ++i)
            braces += "{}";
        QVERIFY(ZipWriter()
                    .add("scripts/braces.arena", braces)
                    .add("scripts/evil.arena", "{\nmap \"oa;quit\"\n}\n{\nmap \"goodmap\"\ntype \"ffa\"\n}\n")
                    .save(game("baseq3/zz-braces.pk3")));
        const MapScanner::Outcome kept = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(kept.status), int(Status::Complete));
        const QByteArray catalogue = readBytes(work("Maplist.dat"));
        QVERIFY(catalogue.size() > 300000 && catalogue.contains("goodmap") && !catalogue.contains("quit"));

        MapScanner scanner(m_game, m_work);
        scanner.setArenaMemory(1024);
        const MapScanner::Outcome readBack = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(readBack.status), int(Status::Complete));
        QCOMPARE(readBack.notices, kept.notices);
        QVERIFY(readBack.notices.join(u'\n').contains("zz-braces.pk3: scripts/evil.arena: the map"));
        FRAGKIT_COMPARE_BYTES(readBytes(work("Maplist.dat")), catalogue);
        verifyNothingLeftBehind();
    }

    void openArenaKeepsItsArenaListInBaseoa()
    {
        const QString openArena = m_tmp.filePath("openarena") + u'/';
        copyFolder(fixture("maps/openarena"), openArena);
        MapScanner scanner(openArena, m_work);
        const auto jobs = scanner.jobs(MapScanner::Kind::Maps);
        QCOMPARE(jobs.size(), 3); // the two archives of baseoa in name order, then missionpack's
        QVERIFY(jobs[0].baseArenas && jobs[1].baseArenas && !jobs[2].baseArenas);
        QCOMPARE(QFileInfo(jobs[1].archive).fileName(), "pak6-patch088.pk3");
        QCOMPARE(int(scanner.run(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(readBytes(work("Maplist.dat")),
                 crlf({"{", "map                    \"oa_dm1\"", "type                   \"ffa\"", "}", "",
                       "{", "map                    \"oa_ctf2\"", "type                   \"ctf\"", "}", "",
                       "{", "map                    \"mpoa_ctf1\"", "type                   \"ctf oneflag\"",
                       "}", ""}));
    }

    void withoutTheGamesArenaListTheScanSaysSo()
    {
        QFile::remove(game("baseq3/pak0.pk3"));
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(outcome.notices.size(), 1);
        QVERIFY2(outcome.notices[0].contains("scripts/arenas.txt"), qPrintable(outcome.notices[0]));
    }

    void botsScanListsTheBotScripts()
    {
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Bots);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(readBytes(work("BotList.dat")), QByteArray("grunt.bot\r\nvisor.bot\r\n"));
        // Each folder's bots.txt and the models' portraits go into folders of their own.
        QCOMPARE(filesIn(work("botnames")), QStringList{"osp.txt"});
        QVERIFY(readBytes(work("botnames/osp.txt")).contains("name\t\"Sarge\""));
        QCOMPARE(filesIn(work("portraits")), QStringList{"visor.tga"});
        // A maps scan leaves them alone.
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(filesIn(work("portraits")), QStringList{"visor.tga"});
        // Without any .bot file the list is empty, and the scan is still complete.
        QDir(m_game + "osp").removeRecursively();
        QCOMPARE(int(scan(MapScanner::Kind::Bots).status), int(Status::Complete));
        QCOMPARE(readBytes(work("BotList.dat")), QByteArray());
        verifyNothingLeftBehind();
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

    // The archives are read in this process: no program is started, whatever the PATH holds.
    void aScanStartsNoProgram()
    {
        const QString bin = m_tmp.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        const QString marker = m_tmp.filePath("started");
        for (const char *name : {"unzip", "unzip.exe", "sh", "7z"})
            QVERIFY(writeProgram(bin + '/' + name, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
        const QByteArray path0 = qgetenv("PATH");
        const auto restore = qScopeGuard([path0] { qputenv("PATH", path0); });
        qputenv("PATH", bin.toUtf8());
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(int(scan(MapScanner::Kind::Bots).status), int(Status::Complete));
        QVERIFY(!QFileInfo::exists(marker));
        FRAGKIT_COMPARE_BYTES(readBytes(work("Maplist.dat")), readBytes(fixture("maps/Maplist.dat")));
    }

    void cancelPutsNothingInPlace()
    {
        writeBytes(work("Maplist.dat"), "old catalogue\r\n");
        // Cancelled between two archives, as the window's Cancel does.
        MapScanner scanner(m_game, m_work);
        QSignalSpy finished(&scanner, &MapScanner::finished);
        scanner.start(MapScanner::Kind::Maps);
        QVERIFY(scanner.isRunning());
        scanner.cancel();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(finished.first().first().value<MapScanner::Outcome>().status), int(Status::Cancelled));
        QCOMPARE(readBytes(work("Maplist.dat")), QByteArray("old catalogue\r\n"));
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList{"Maplist.dat"});
        verifyNothingLeftBehind();
    }

    // An archive makes a link to a folder, another one (later in name order)
    // writes through it, for each member pattern with a "*" (a "*" matches "/"
    // too): in one game subfolder and across two. (A link to a file is replaced
    // by unzip, not written through: aLinkToAnExistingFileIsNotTaken holds those.)
    // A map or bot name that would give the server a command of its own is left
    // out of what the scan gives, and the archive, the file and the reason are said.
    void namesThatWouldCommandTheServerAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("name"); // as the script writes it
        QTest::addColumn<QString>("reason");
        QTest::newRow("; and a command") << QByteArray("\"oa_dm1;rconpassword pwned\"") << "\";\"";
        QTest::newRow("padding blanks, then ;") << "\"oa_dm1" + QByteArray(120, ' ') + ";rconpassword pwned\""
                                                << "\";\"";
        QTest::newRow("a quote") << QByteArray("evil\"name") << "double quote";
        QTest::newRow("a line break") << QByteArray("\"q3dm1\nrconpassword x\"") << "";
        QTest::newRow("a control character") << QByteArray("\"q3\x1b[2Jdm1\"") << "\\x1b";
        QTest::newRow("200 characters") << "\"" + QByteArray(200, 'm') + '"' << "200 characters";
    }
    void namesThatWouldCommandTheServerAreLeftOut()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        QVERIFY(ZipWriter()
                    .add("scripts/evil.arena", "{\nmap " + name +
                                                   "\nlongname \"Evil\"\ntype \"ffa\"\n}\n"
                                                   "{\nmap \"goodmap\"\ntype \"ffa\"\n}\n")
                    .add("scripts/evil.bot", "{\nname " + name + "\nmodel sarge\n}\n{\nname Goodbot\n}\n")
                    .save(game("baseq3/zz-evil.pk3")));

        MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(outcome.notices.size(), 1);
        QVERIFY2(outcome.notices[0].startsWith(MapsTexts::kLeftOutNames +
                                               "\nbaseq3/zz-evil.pk3: scripts/evil.arena: "
                                               "the map \""),
                 qPrintable(outcome.notices[0]));
        QVERIFY2(outcome.notices[0].contains(reason), qPrintable(outcome.notices[0]));
        // The map is in no list of the editor; the good one beside it is.
        const MapCatalogue::Choices choices = MapCatalogue::readChoices(m_work);
        QStringList all;
        for (const QList<MapCatalogue::MapChoice> &list : choices.lists)
            for (const MapCatalogue::MapChoice &choice : list)
                all.append(choice.map_name);
        QVERIFY(all.contains("goodmap"));
        QVERIFY(!readBytes(work("Maplist.dat")).contains("rconpassword"));
        QVERIFY(!readBytes(work("Maplist.dat")).contains("evil"));
        QVERIFY(!readBytes(work("Maplist.dat")).contains("mmmmmmmmmm"));

        outcome = scan(MapScanner::Kind::Bots);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QCOMPARE(outcome.notices.size(), 1);
        QVERIFY2(outcome.notices[0].startsWith(MapsTexts::kLeftOutNames +
                                               "\nbaseq3/zz-evil.pk3: scripts/evil.bot: "
                                               "the bot \""),
                 qPrintable(outcome.notices[0]));
        QVERIFY2(outcome.notices[0].contains(reason), qPrintable(outcome.notices[0]));
        // Scanned again, the scripts stay where they are and are read there.
        const QByteArray botList = readBytes(work("BotList.dat"));
        QCOMPARE(scan(MapScanner::Kind::Bots).notices, outcome.notices);
        QCOMPARE(readBytes(work("BotList.dat")), botList);
        const QStringList bots = BotModels::scannedNames(m_work);
        QVERIFY(bots.contains("Goodbot"));
        for (const QString &bot : bots)
            QVERIFY2(bot.size() < 40 && !bot.contains(u';') && !bot.contains(u'"'), qPrintable(bot));
        const BotModels::ModelList models =
            BotModels::modelList(BotModels::fromBotList(readBytes(work("BotList.dat"))), bots);
        QVERIFY(models.known.contains("Goodbot"));
        QVERIFY(!models.known.join(u' ').contains(u';'));
    }

    void aLinkOfOneArchiveIsNeverWrittenThrough_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("link");   // the link member, to the victim folder
        QTest::addColumn<QByteArray>("writer"); // the member that would write through it
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("acrossFolders");
        const int maps = int(MapScanner::Kind::Maps);
        const int bots = int(MapScanner::Kind::Bots);
        struct Row
        {
            const char *name;
            int kind;
            QByteArray link;
            QByteArray writer;
            const char *pattern;
        };
        const Row rows[] = {
            {"levelshots", maps, "levelshots/h.d", "levelshots/h.d/.bashrc", "levelshots/*.*"},
            // The listing shows this name as "h^A.d", and unzip writes it as "h.d": it
            // cannot be left out by name, so only the folder of its own keeps it harmless.
            {"levelshots, a link name unzip changes", maps, "levelshots/h\x01.d", "levelshots/h.d/.bashrc",
             "levelshots/*.*"},
            {"arena scripts", maps, "scripts/h.arena", "scripts/h.arena/authorized_keys.arena",
             "scripts/*.arena"},
            {"bot scripts", bots, "scripts/h.bot", "scripts/h.bot/.profile.bot", "scripts/*.bot"},
            {"portraits", bots, "models/players/m/icon_default.tga",
             "models/players/m/icon_default.tga/x/icon_default.tga", "models/players/*/icon_default.tga"},
        };
        for (const Row &row : rows) {
            for (const bool across : {false, true})
                QTest::addRow("%s, %s", row.name, across ? "across two folders" : "one folder")
                    << row.kind << row.link << row.writer << QString::fromLatin1(row.pattern) << across;
        }
    }
    void aLinkOfOneArchiveIsNeverWrittenThrough()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, writer);
        QFETCH(QString, pattern);
        QFETCH(bool, acrossFolders);
        const QString victim = m_tmp.filePath("victim");
        QVERIFY(QDir().mkpath(victim));
        const QString linkFolder = acrossFolders ? "aaa" : "baseq3";
        QDir().mkpath(game(linkFolder));
        // With a member of its own to extract, so that the archive is extracted at all.
        QVERIFY(ZipWriter()
                    .add(link, victim.toUtf8(), ZipWriter::link())
                    .add("levelshots/decoy.jpg", jpeg(10))
                    .add("scripts/decoy.arena", "{\n}\n")
                    .add("scripts/decoy.bot", "{\n}\n")
                    .save(game(linkFolder + "/a.pk3")));
        QVERIFY(ZipWriter().add(writer, "written by the attacker\n").save(game("baseq3/zzz.pk3")));

        // The attack is real: the two archives extracted by one unzip call, as
        // a scan once did, write into the victim folder (where unzip is there to show it).
        if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
            QVERIFY(QDir().mkpath(m_tmp.filePath("proof")));
            QVERIFY(QFile::copy(game(linkFolder + "/a.pk3"), m_tmp.filePath("proof/a.pk3")));
            QVERIFY(QFile::copy(game("baseq3/zzz.pk3"), m_tmp.filePath("proof/b.pk3")));
            QProcess unzip;
            unzip.setStandardInputFile(QProcess::nullDevice());
            unzip.start("unzip", {"-o", "-C", "-LL", "-qqq", m_tmp.filePath("proof/*.pk3"), pattern, "-d",
                                  m_tmp.filePath("proof/out")});
            QVERIFY(unzip.waitForFinished());
            QVERIFY2(!QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
                     "the fixture does not reach the guard");
            QVERIFY(QDir(victim).removeRecursively() && QDir().mkpath(victim));
        }

        const MapScanner::Outcome outcome = scan(MapScanner::Kind(kind));
        QVERIFY2(outcome.status == Status::Complete || outcome.status == Status::Damaged,
                 qPrintable(outcome.message));
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(linksUnder(m_work), QStringList());
        verifyNothingLeftBehind();
    }

    // A link to an existing file, for every place a scan takes files from: never
    // taken, so nothing the program reads later leads out of its folder.
    void aLinkToAnExistingFileIsNotTaken()
    {
        const QString secret = m_tmp.filePath("secret.txt");
        QVERIFY(writeBytes(secret, "{\nmap \"secret\"\n}\n"));
        QVERIFY(ZipWriter()
                    .add("levelshots/passwd.jpg", "/etc/passwd", ZipWriter::link())
                    // Listed as "levelshots/\xff/evil.jpg", written by unzip as "levelshots/evil.jpg".
                    .add("levelshots/\xff/evil.jpg", secret.toUtf8(), ZipWriter::link())
                    .add("scripts/secret.arena", secret.toUtf8(), ZipWriter::link())
                    .add("scripts/secret.bot", secret.toUtf8(), ZipWriter::link())
                    .add("scripts/bots.txt", secret.toUtf8(), ZipWriter::link())
                    .add("models/players/m/icon_default.tga", secret.toUtf8(), ZipWriter::link())
                    .add("levelshots/decoy.jpg", jpeg(10))
                    .add("scripts/decoy.bot", "{\n}\n")
                    .save(game("baseq3/links.pk3")));
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        QCOMPARE(int(scan(MapScanner::Kind::Bots).status), int(Status::Complete));
        QVERIFY(!QFileInfo::exists(work("levelshots/passwd.jpg")));
        QVERIFY(!QFileInfo::exists(work("levelshots/evil.jpg")));
        QVERIFY(!QFileInfo::exists(work("scripts/secret.bot")));
        QVERIFY(!readBytes(work("Maplist.dat")).contains("secret"));
        QCOMPARE(filesIn(work("botnames")), QStringList{"osp.txt"});
        QCOMPARE(filesIn(work("portraits")), QStringList{"visor.tga"});
        QCOMPARE(linksUnder(m_work), QStringList());
    }

    void namesThatLeadOutsideStayInside()
    {
        const QString outside = m_tmp.filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QByteArray up;
        for (int i = 0; i < 20; ++i)
            up += "../";
        QVERIFY(ZipWriter()
                    .add("levelshots/" + up + outside.mid(1).toUtf8() + "/dotdot.jpg", "up")
                    .add(outside.toUtf8() + "/levelshots/absolute.jpg", "absolute")
                    .add("scripts/" + up + outside.mid(1).toUtf8() + "/dotdot.arena", "{\nmap \"up\"\n}\n")
                    .save(game("baseq3/escape.pk3")));
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QVERIFY2(outcome.status == Status::Complete || outcome.status == Status::Damaged,
                 qPrintable(outcome.message));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        verifyNothingLeftBehind();
    }

    void damagedArchivesChangeNothing_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QByteArray>("bytes"); // empty: pak0 cut in half
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a zip archive")
            << "baseq3/zz_damaged.pk3" << QByteArray("PK\x03\x04 no archive") << "not a zip archive";
        QTest::newRow("an empty file") << "baseq3/empty.pk3" << QByteArray("") << "not a zip archive";
        QTest::newRow("pak0 cut short") << "baseq3/pak0.pk3" << QByteArray() << "not a zip archive";
    }
    void damagedArchivesChangeNothing()
    {
        QFETCH(QString, archive);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        if (archive.endsWith("pak0.pk3")) {
            QFile pak(game(archive));
            QVERIFY(pak.resize(pak.size() / 2));
        } else {
            QVERIFY(writeBytes(game(archive), bytes));
        }
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QCOMPARE(outcome.message, MapsTexts::kDamagedPaks);
        QCOMPARE(outcome.damaged.size(), 1);
        QCOMPARE(outcome.damaged[0].archive, archive);
        QVERIFY2(outcome.damaged[0].reason.contains(reason), qPrintable(outcome.damaged[0].reason));
        QVERIFY(snapshot(m_work) == before);
        verifyNothingLeftBehind();
    }

    // An archive changed between the listing and the reading: what was checked
    // is not what would be read, so nothing of it is taken.
    void anArchiveSwappedBetweenThePasses_data()
    {
        QTest::addColumn<QByteArray>("swapped"); // the archive's bytes once listed
        ZipWriter renamed;
        renamed.add("levelshots/zz1.jpg", jpeg(10)).add("levelshots/../../../evil.jpg", jpeg(10));
        ZipWriter grown;
        grown.add("levelshots/zz1.jpg", jpeg(10)).add("levelshots/zz2.jpg", jpeg(5000));
        ZipWriter fewer;
        fewer.add("levelshots/zz1.jpg", jpeg(10));
        QTest::newRow("a member renamed") << renamed.bytes();
        QTest::newRow("a member grown") << grown.bytes();
        QTest::newRow("a member less") << fewer.bytes();
    }
    void anArchiveSwappedBetweenThePasses()
    {
        QFETCH(QByteArray, swapped);
        // Larger than an archive read whole in the listing: the data pass opens it again.
        QVERIFY(ZipWriter()
                    .add("levelshots/zz1.jpg", jpeg(10))
                    .add("levelshots/zz2.jpg", jpeg(10))
                    .add("maps/zz.bsp", QByteArray(PakArchive::kSmall, 'm'))
                    .save(game("baseq3/zz_pack.pk3")));
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        MapScanner scanner(m_game, m_work);
        bool called = false;
        scanner.setBetweenPasses([&] {
            called = true;
            QVERIFY(writeBytes(game("baseq3/zz_pack.pk3"), swapped));
        });
        const qsizetype descriptors = openDescriptors();
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(openDescriptors(), descriptors);
        QVERIFY(called);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QCOMPARE(outcome.damaged.size(), 1);
        QCOMPARE(outcome.damaged[0].archive, QStringLiteral("baseq3/zz_pack.pk3"));
        QCOMPARE(outcome.damaged[0].reason, QStringLiteral("the archive changed while it was read"));
        QVERIFY(snapshot(m_work) == before);
        QVERIFY(!QFileInfo::exists(m_tmp.filePath("evil.jpg")));
        verifyNothingLeftBehind();
    }

    // A small archive is read in the listing's own opening: one swapped in
    // before the data pass is never read, and the scan gives what was listed.
    void aSmallArchiveIsReadOnce()
    {
        ZipWriter renamed;
        renamed.add("levelshots/zz1.jpg", jpeg(20)).add("levelshots/../../../evil.jpg", jpeg(20));
        QVERIFY(ZipWriter()
                    .add("levelshots/zz1.jpg", jpeg(10))
                    .add("levelshots/zz2.jpg", jpeg(10))
                    .save(game("baseq3/zz_pack.pk3")));
        MapScanner scanner(m_game, m_work);
        bool called = false;
        scanner.setBetweenPasses([&] {
            called = true;
            QVERIFY(writeBytes(game("baseq3/zz_pack.pk3"), renamed.bytes()));
        });
        const qsizetype descriptors = openDescriptors();
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(openDescriptors(), descriptors);
        QVERIFY(called);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        FRAGKIT_COMPARE_BYTES(readBytes(work("levelshots/zz1.jpg")), jpeg(10));
        FRAGKIT_COMPARE_BYTES(readBytes(work("levelshots/zz2.jpg")), jpeg(10));
        QVERIFY(!QFileInfo::exists(m_tmp.filePath("evil.jpg")));
        verifyNothingLeftBehind();
    }

    // An archive cut short after it was opened: what is gone is no data, in a
    // member read a block at a time and in one read straight through.
    void anArchiveCutShortWhileOpenGivesNoData_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("a small member") << 1000;
        QTest::newRow("a large member") << 100 * 1024;
    }
    void anArchiveCutShortWhileOpenGivesNoData()
    {
        QFETCH(int, size);
        const QString path = game("baseq3/zz_cut.pk3");
        // Members around it keep it out of the blocks the opening reads.
        ZipWriter zip;
        zip.add("levelshots/first.jpg", jpeg(10))
            .add("maps/before.bsp", QByteArray(70 * 1024, 'b'))
            .add("levelshots/cut.jpg", jpeg(size))
            .add("maps/after.bsp", QByteArray(70 * 1024, 'a'));
        const QByteArray bytes = zip.bytes();
        QVERIFY(writeBytes(path, bytes));
        // Its data follows its name in its local header, the first place the name is.
        const qsizetype cutAt = bytes.indexOf("levelshots/cut.jpg") + 18 + size / 2;
        PakArchive::OpenError error;
        const std::unique_ptr<PakArchive> archive = PakArchive::open(path, &error);
        QVERIFY2(archive, qPrintable(error.reason));
        QCOMPARE(archive->count(), qint64(4));
        QFile file(path);
        QVERIFY(file.resize(cutAt));
        QString reason;
        QCOMPARE(archive->read(0, &reason), std::optional<QByteArray>(jpeg(10)));
        QCOMPARE(archive->read(2, &reason), std::nullopt);
        QVERIFY(!reason.isEmpty());
    }

    void anEmptyGameFolderIsAFailure()
    {
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        QDir(m_game).removeRecursively();
        QDir().mkpath(m_game);
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Failed));
        QCOMPARE(outcome.message, MapsTexts::noArchives(m_game));
        QVERIFY(snapshot(m_work) == before);
    }

    void anUnreadableArchiveIsNotCalledDamaged()
    {
        if (geteuid() == 0)
            QSKIP("the superuser reads any file: run the suite as a plain user for this case");
        QVERIFY(QFile::setPermissions(game("osp/osp.pk3"), QFileDevice::WriteOwner));
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QFile::setPermissions(game("osp/osp.pk3"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(int(outcome.status), int(Status::Failed));
        QVERIFY(!outcome.message.contains(MapsTexts::kDamagedPaks));
        QVERIFY2(outcome.message.contains("osp.pk3: Permission denied"), qPrintable(outcome.message));
    }

    void aFolderInPlaceOfTheCatalogueIsAFailedWrite()
    {
        QVERIFY(QDir().mkpath(work("Maplist.dat/kept")));
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QCOMPARE(outcome.message, MapsTexts::kDamagedPaks);
        QVERIFY(outcome.systemError);
        QVERIFY2(outcome.systemError->component.endsWith("Maplist.dat"),
                 qPrintable(outcome.systemError->component));
        QVERIFY(QFileInfo(work("Maplist.dat/kept")).isDir());
        QVERIFY(!QFileInfo::exists(work("levelshots")));
        verifyNothingLeftBehind();
    }

    void encryptedMembersAreNeverAskedFor()
    {
        QVERIFY(ZipWriter()
                    .add("levelshots/secret.jpg", jpeg(10), ZipWriter::encrypted())
                    .save(game("baseq3/encrypted.pk3")));
        // The fixture reaches the prompt: unzip itself, at a terminal, asks for a password and waits.
        if (QFileInfo::exists("/usr/bin/unzip")) {
            const auto [asked, prompt] = runAtTerminal(
                "/usr/bin/unzip", {"-o", game("baseq3/encrypted.pk3"), "-d", m_tmp.filePath("x")}, 1500);
            QCOMPARE(asked, -1);
            QVERIFY2(prompt.contains("password"), prompt.constData());
        }

        writeBytes(work("Maplist.dat"), "old catalogue\r\n");
        const auto [code, output] =
            runAtTerminal(kCli, {"--home", m_work, "scan", "maps", "--game", m_game}, 20000);
        QCOMPARE(code, 1);
        QVERIFY2(output.contains("encrypted.pk3: the member levelshots/secret.jpg is encrypted"),
                 output.constData());
        QVERIFY2(output.contains(MapsTexts::kDamagedPaks.toUtf8()), output.constData());
        QCOMPARE(readBytes(work("Maplist.dat")), QByteArray("old catalogue\r\n"));
    }

    void membersTooLargeAreNeverExtracted()
    {
        // 2 GiB of levelshot in an archive of about 2 MB, listed honestly: left out with a note.
        QVERIFY(ZipWriter()
                    .addZeros("levelshots/huge.tga", qint64(2) * 1024 * 1024 * 1024)
                    .add("levelshots/fine.jpg", jpeg(100))
                    .save(game("baseq3/bomb.pk3")));
        QVERIFY(QFileInfo(game("baseq3/bomb.pk3")).size() < 4 * 1024 * 1024);
        QElapsedTimer clock;
        clock.start();
        MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QVERIFY2(outcome.notices.size() == 1 && outcome.notices[0].contains("levelshots/huge.tga (2.0 GiB"),
                 qPrintable(outcome.notices.join('\n')));
        QVERIFY(QFileInfo::exists(work("levelshots/fine.jpg")));
        QVERIFY(!QFileInfo::exists(work("levelshots/huge.tga")));

        // The same member listed as 1000 bytes: reading stops at the declared size, and the rest makes it damaged.
        QVERIFY(
            ZipWriter()
                .addZeros("levelshots/huge.tga", qint64(2) * 1024 * 1024 * 1024, ZipWriter::listedAs(1000))
                .save(game("baseq3/bomb.pk3")));
        const auto before = snapshot(m_work);
        outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QVERIFY2(outcome.damaged.value(0).reason.contains("larger than"),
                 qPrintable(outcome.damaged.value(0).reason));
        QVERIFY(snapshot(m_work) == before);
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        verifyNothingLeftBehind();

        // A script of more than a mebibyte is no arena list.
        QFile::remove(game("baseq3/bomb.pk3"));
        QVERIFY(ZipWriter()
                    .add("scripts/long.arena", QByteArray(2 * 1024 * 1024, 'x'))
                    .save(game("baseq3/long.pk3")));
        outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Complete));
        QVERIFY(!QFileInfo::exists(work("scripts/long.arena")));
    }

    // Archives made to cost disk, time or memory, or to confuse a reader: each
    // is bounded, named when it is damaged, and leaves nothing behind.
    void archivesMadeToCostOrConfuse_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason"); // in the damaged archive's reason; empty when complete
        QTest::addColumn<QString>("taken");  // a levelshot the scan takes; empty for none
        const int complete = int(Status::Complete);
        const int damaged = int(Status::Damaged);

        ZipWriter bomb; // 40 members of just under 16 MiB each, in well under a megabyte
        for (int i = 0; i < 40; ++i)
            bomb.addZeros(QStringLiteral("levelshots/bomb%1.tga").arg(i).toUtf8(), 16 * 1024 * 1024 - 1);
        QTest::newRow("40 members of 16 MiB") << bomb.bytes() << damaged << "100 times" << "";

        QByteArray deep = "levelshots/";
        for (int i = 0; i < 300; ++i)
            deep += "d/";
        QTest::newRow("a member 300 folders deep")
            << ZipWriter().add(deep + "x.jpg", jpeg(10)).add("levelshots/fine.jpg", jpeg(10)).bytes() << complete
            << "" << "fine.jpg";

        ZipWriter links;
        for (int i = 0; i < 60000; ++i)
            links.add(QStringLiteral("levelshots/l%1.jpg").arg(i).toUtf8(), "/etc/passwd", ZipWriter::link());
        links.add("levelshots/fine.jpg", jpeg(10));
        QTest::newRow("60,000 link members") << links.bytes() << complete << "" << "fine.jpg";

        // The local header names another member than the central directory does.
        QByteArray disagreeing = ZipWriter().add("levelshots/fine.jpg", jpeg(10)).bytes();
        disagreeing.replace(30, 19, "levelshots/evil.jpg");
        QTest::newRow("a local header that disagrees with the directory") << disagreeing << damaged << "" << "";

        QTest::newRow("a zip64 archive") << ZipWriter().zip64().add("levelshots/z64.jpg", jpeg(10)).bytes()
                                         << complete << "" << "z64.jpg";

        ZipWriter many;
        for (int i = 0; i < 100000; ++i)
            many.add(QStringLiteral("maps/m%1.bsp").arg(i).toUtf8(), "x");
        many.add("levelshots/last.jpg", jpeg(10));
        QTest::newRow("100,000 members") << many.bytes() << complete << "" << "last.jpg";
    }
    void archivesMadeToCostOrConfuse()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, taken);
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        QVERIFY(writeBytes(game("baseq3/zz-made.pk3"), archive));
        QElapsedTimer clock;
        clock.start();
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed()))); // it ends
        QCOMPARE(int(outcome.status), status);
        if (status == int(Status::Damaged)) {
            QCOMPARE(outcome.damaged.size(), 1);
            QCOMPARE(outcome.damaged[0].archive, QStringLiteral("baseq3/zz-made.pk3"));
            QVERIFY2(outcome.damaged[0].reason.contains(reason), qPrintable(outcome.damaged[0].reason));
            QVERIFY(snapshot(m_work) == before);
        } else {
            QVERIFY(QFileInfo::exists(work("levelshots/" + taken)));
            QCOMPARE(linksUnder(m_work), QStringList());
        }
        verifyNothingLeftBehind();
    }

    // What one scan may write in all is bounded: over it, nothing changes.
    void aScanOverItsBudgetChangesNothing()
    {
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        QVERIFY(ZipWriter().add("levelshots/big.jpg", QByteArray(4096, 'j')).save(game("baseq3/zz-big.pk3")));
        MapScanner scanner(m_game, m_work);
        scanner.setScanBudget(4000);
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QVERIFY2(outcome.damaged.value(0).reason.contains("the scan would write more than"),
                 qPrintable(outcome.damaged.value(0).reason));
        QVERIFY(snapshot(m_work) == before);
        verifyNothingLeftBehind();
    }

    // The archives are read side by side; the game's order alone says whose
    // file stands: the last archive's, in the last folder, every time. A big
    // archive early in the order makes the first worker the last to finish.
    void theGamesOrderDecidesWhateverFinishesFirst()
    {
        ZipWriter slow;
        for (int i = 0; i < 200; ++i)
            slow.add(QStringLiteral("levelshots/slow%1.jpg").arg(i).toUtf8(), jpeg(2000));
        slow.add("levelshots/same.jpg", "from the first archive");
        QVERIFY(slow.save(game("baseq3/aa-first.pk3")));
        for (int i = 0; i < 12; ++i) {
            for (const char *folder : {"baseq3", "osp"}) {
                QVERIFY(ZipWriter()
                            .add("levelshots/same.jpg", QStringLiteral("%1 %2").arg(folder).arg(i).toUtf8())
                            .save(game(QStringLiteral("%1/zz%2.pk3").arg(folder).arg(i, 2, 10, QChar(u'0')))));
            }
        }
        for (int run = 0; run < 5; ++run) {
            QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
            QCOMPARE(readBytes(work("levelshots/same.jpg")), QByteArray("osp 11"));
        }
        // A damaged member is found in an archive whose file another one replaces.
        QByteArray bad = ZipWriter().add("levelshots/same.jpg", "soon replaced").bytes();
        bad[bad.indexOf("soon replaced")] = 'S'; // the checksum no longer matches
        QVERIFY(writeBytes(game("baseq3/ab-bad.pk3"), bad));
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QCOMPARE(outcome.damaged.value(0).archive, QDir::toNativeSeparators("baseq3/ab-bad.pk3"));
        verifyNothingLeftBehind();
    }

    // The operator sets the budget in Fragkit.ini, in megabytes; a text that is no
    // such number leaves the default and is said.
    void theBudgetIsASetting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("1 MiB") << "ScanBudget=1" << int(Status::Damaged) << "";
        QTest::newRow("4 MiB") << "ScanBudget=4" << int(Status::Complete) << "";
        QTest::newRow("none") << "" << int(Status::Complete) << "";
        QTest::newRow("no number") << "ScanBudget=lots" << int(Status::Complete)
                                   << "The ScanBudget setting of %1, \"lots\", is no number of megabytes: a "
                                      "scan writes at most 2.0 GiB.";
        QTest::newRow("nothing at all") << "ScanBudget=0" << int(Status::Complete) << "\"0\"";
    }
    void theBudgetIsASetting()
    {
        QFETCH(QString, line);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString ini = m_tmp.filePath("Fragkit.ini");
        QVERIFY(writeBytes(ini, ("[Fragkit]\r\n" + line + "\r\n").toLatin1()));
        QVERIFY(ZipWriter().add("levelshots/big.jpg", jpeg(2 * 1024 * 1024)).save(game("baseq3/zz-big.pk3")));
        MapScanner scanner(m_game, m_work);
        scanner.readScanBudget(SettingsStore(ini));
        const MapScanner::Outcome outcome = scanner.run(MapScanner::Kind::Maps);
        QCOMPARE(int(outcome.status), status);
        if (status == int(Status::Damaged))
            QCOMPARE(outcome.damaged.value(0).reason, QStringLiteral("the scan would write more than 1.0 MiB"));
        const QString note = outcome.notices.filter("ScanBudget").value(0);
        if (said.isEmpty())
            QCOMPARE(note, QString());
        else
            QVERIFY2(note.contains(said.contains("%1") ? said.arg(ini) : said), qPrintable(note));
    }

    void namesThatAreNotTextAreLeftOutAndCleanedUp()
    {
        QVERIFY(ZipWriter()
                    .add("levelshots/\xff\xfe.jpg", jpeg(10))
                    .add("levelshots/caf\xe9.jpg", jpeg(10))
                    .add("levelshots/plain.jpg", jpeg(10))
                    .save(game("baseq3/names.pk3")));
        // Three scans: no staging folder that cannot be removed piles up.
        for (int i = 0; i < 3; ++i) {
            const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
            QCOMPARE(int(outcome.status), int(Status::Complete));
            QVERIFY2(outcome.notices.join('\n').contains("not plain text"),
                     qPrintable(outcome.notices.join('\n')));
        }
        QVERIFY(QFileInfo::exists(work("levelshots/plain.jpg")));
        for (const FileTree::Entry &entry : FileTree::entries(work("levelshots")))
            QVERIFY2(!entry.name.isEmpty(), entry.rawName.toPercentEncoding().constData());
        verifyNothingLeftBehind();
    }

    void aFullDiskEndsTheScanAndKeepsTheOldOne()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system for the program folder needs the superuser");
        const QString small = m_tmp.filePath("small");
        QDir().mkpath(small);
        if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " + QString::fromLocal8Bit(strerror(errno))));
        const auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(small).constData(), MNT_DETACH); });
        m_work = small;
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto before = snapshot(m_work);
        ZipWriter big;
        for (int i = 0; i < 4; ++i)
            big.add(QStringLiteral("levelshots/big%1.jpg").arg(i).toUtf8(), jpeg(200 * 1024));
        QVERIFY(big.save(game("baseq3/big.pk3")));
        QElapsedTimer clock;
        clock.start();
        const MapScanner::Outcome outcome = scan(MapScanner::Kind::Maps);
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(int(outcome.status), int(Status::Damaged));
        QCOMPARE(outcome.message, MapsTexts::kDamagedPaks);
        QVERIFY(snapshot(m_work) == before);
        verifyNothingLeftBehind();
    }

    // A scan stopped between its commit note and the last rename is finished by the next start.
    void recoverFinishesAnInterruptedCommit()
    {
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto oldScan = snapshot(m_work);
        // The stage of a newer scan, stopped after it moved the old levelshots aside.
        const QString stage = work(".scan-abc123");
        QVERIFY(QDir().mkpath(stage + "/new/levelshots"));
        QVERIFY(QDir().mkpath(stage + "/new/scripts"));
        QVERIFY(QDir().mkpath(stage + "/old"));
        QVERIFY(writeBytes(stage + "/new/levelshots/new.jpg", "new"));
        QVERIFY(writeBytes(stage + "/new/Maplist.dat", "new catalogue\r\n"));
        QVERIFY(writeBytes(stage + "/commit", "levelshots/\nscripts/\nMaplist.dat"));
        QVERIFY(QDir(m_work).rename("levelshots", stage + "/old/levelshots"));
        QVERIFY(QDir(m_work).rename(stage + "/new/levelshots", "levelshots"));
        // A stage without its note is a scan that never finished.
        QVERIFY(QDir().mkpath(work(".scan-unfinished/new/levelshots")));
        QVERIFY(MapScanner::recover(m_work));
        QCOMPARE(filesIn(work("levelshots")), QStringList{"new.jpg"});
        QCOMPARE(filesIn(work("scripts")), QStringList());
        QCOMPARE(readBytes(work("Maplist.dat")), QByteArray("new catalogue\r\n"));
        verifyNothingLeftBehind();
        Q_UNUSED(oldScan);
    }

    // What a scan takes from the archives is for others to read, never to change,
    // whatever the umask and whatever mode the archive gives its members.
    // A scan again over unchanged archives keeps each old result that holds
    // the very bytes: the same file, linked into the new results, not written
    // again. A result changed since, one others may write, one known by a
    // second name and a link in place of one are written anew, and what the
    // second name and the link lead to stays as it was.
    void anUnchangedResultIsKeptNotWrittenAgain()
    {
        ZipWriter pack;
        const QList<QByteArray> names = {"same", "edited", "widened", "linked", "named"};
        for (qsizetype i = 0; i < names.size(); ++i)
            pack.add("levelshots/r_" + names[i] + ".jpg", jpeg(200 + int(i)));
        QVERIFY(pack.save(game("baseq3/reused.pk3")));
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        const auto shot = [this](const QByteArray &name) { return work("levelshots/r_" + name + ".jpg"); };
        const auto inode = [](const QString &path) {
            struct stat st
            {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        QHash<QByteArray, QByteArray> first;
        for (const QByteArray &name : names)
            first.insert(name, readBytes(shot(name)));
        const ino_t same = inode(shot("same"));
        const ino_t edited = inode(shot("edited"));
        QVERIFY(writeBytes(shot("edited"), QByteArray(first["edited"].size(), 'x')));
        QVERIFY(QFile::setPermissions(shot("widened"), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadOther | QFile::WriteOther));
        const QString outside = m_tmp.filePath("outside.jpg");
        QVERIFY(QFile::copy(shot("linked"), outside));
        QVERIFY(QFile::remove(shot("linked")));
        QVERIFY(QFile::link(outside, shot("linked")));
        const QString second = m_tmp.filePath("second.jpg");
        QCOMPARE(::link(QFile::encodeName(shot("named")).constData(), QFile::encodeName(second).constData()),
                 0);

        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        for (const QByteArray &name : names)
            FRAGKIT_COMPARE_BYTES(readBytes(shot(name)), first[name]);
        QCOMPARE(inode(shot("same")), same);
        QVERIFY(inode(shot("edited")) != edited);
        QCOMPARE(int(QFileInfo(shot("widened")).permissions() & (QFile::WriteGroup | QFile::WriteOther)), 0);
        QVERIFY(!QFileInfo(shot("linked")).isSymLink());
        QVERIFY(inode(shot("linked")) != inode(outside));
        QVERIFY(inode(shot("named")) != inode(second));
        FRAGKIT_COMPARE_BYTES(readBytes(outside), first["linked"]);
        FRAGKIT_COMPARE_BYTES(readBytes(second), first["named"]);
        verifyNothingLeftBehind();
    }

    // A scan that finds nothing new leaves every result as it is, to its
    // inode; a results folder holding what no archive brings is made anew.
    void aScanThatFindsNothingNewChangesNothing_data()
    {
        QTest::addColumn<MapScanner::Kind>("kind");
        QTest::addColumn<QString>("stray");
        QTest::newRow("maps") << MapScanner::Kind::Maps << "levelshots/stray.jpg";
        QTest::newRow("bots") << MapScanner::Kind::Bots << "scripts/stray.bot";
    }

    void aScanThatFindsNothingNewChangesNothing()
    {
        QFETCH(MapScanner::Kind, kind);
        QFETCH(QString, stray);
        const auto inodes = [this] {
            QMap<QString, quint64> out;
            QDirIterator it(m_work, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                struct stat st
                {};
                if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                    out.insert(path.mid(m_work.size() + 1), quint64(st.st_ino));
            }
            return out;
        };
        const MapScanner::Outcome first = scan(kind);
        QCOMPARE(int(first.status), int(Status::Complete));
        const auto wanted = snapshot(m_work);
        const auto before = inodes();
        const MapScanner::Outcome again = scan(kind);
        QCOMPARE(int(again.status), int(Status::Complete));
        QCOMPARE(again.notices, first.notices);
        QVERIFY(snapshot(m_work) == wanted);
        QCOMPARE(inodes(), before);
        verifyNothingLeftBehind();

        QVERIFY(writeBytes(work(stray), "stray"));
        QCOMPARE(int(scan(kind).status), int(Status::Complete));
        QVERIFY(snapshot(m_work) == wanted);
        const QString folder = stray.section(u'/', 0, 0);
        const auto after = inodes();
        QVERIFY(after[folder] != before[folder]);
        // Its files are the same ones, under new names.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().startsWith(folder + u'/'))
                QCOMPARE(after[it.key()], it.value());
        }
        verifyNothingLeftBehind();
    }

    void takenFilesAreReadOnlyForOthers()
    {
        const mode_t old = ::umask(0);
        const auto restore = qScopeGuard([old] { ::umask(old); });
        QCOMPARE(int(scan(MapScanner::Kind::Maps).status), int(Status::Complete));
        for (const QString &folder : {QStringLiteral("levelshots"), QStringLiteral("scripts")}) {
            for (const QString &file : filesIn(work(folder))) {
                struct stat st
                {};
                QCOMPARE(::stat(QFile::encodeName(work(folder + '/' + file)).constData(), &st), 0);
                QCOMPARE(int(st.st_mode & 0777), 0644);
            }
        }
    }

    // Killed at its first rename out of the working folder (the old levelshots
    // moved aside, nothing new in place yet): the next start finishes the new scan.
    void aScanKilledAtItsFirstRenameIsFinishedByTheNextStart()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("a preloaded module cannot come before the AddressSanitizer's runtime");
#endif
        {
            QProcess cli;
            cli.start(kCli, {"--home", m_work, "scan", "maps", "--game", m_game});
            QVERIFY(cli.waitForFinished());
            QCOMPARE(cli.exitCode(), 0);
        }
        const auto wanted = snapshot(m_work);
        QVERIFY(writeBytes(work("levelshots/old.jpg"), "old"));
        QVERIFY(writeBytes(work("Maplist.dat"), "old catalogue\r\n"));
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", DIE_AT_RENAME);
        cli.setProcessEnvironment(environment);
        cli.start(kCli, {"--home", m_work, "scan", "maps", "--game", m_game});
        QVERIFY(cli.waitForFinished());
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit); // the fixture reaches the moment
        QVERIFY(!QFileInfo::exists(work("levelshots"))); // moved aside, the new one not yet in place
        QVERIFY(MapScanner::recover(m_work));
        QVERIFY(snapshot(m_work) == wanted);
        verifyNothingLeftBehind();
    }

    // fragkit-cli scan killed at many moments: the program then finds the old scan or the new one.
    void aKilledScanLeavesTheOldOrTheNew()
    {
        // A game of many archives, so that the scan takes a while.
        const QString big = m_tmp.filePath("big") + u'/';
        for (int a = 0; a < 24; ++a) {
            ZipWriter pak;
            for (int i = 0; i < 10; ++i)
                pak.add(QStringLiteral("levelshots/map%1_%2.jpg").arg(a).arg(i).toUtf8(), jpeg(2000));
            pak.add(QStringLiteral("scripts/pak%1.arena").arg(a).toUtf8(),
                    QStringLiteral("{\nmap \"map%1_0\"\ntype \"ffa\"\n}\n").arg(a).toUtf8());
            QDir().mkpath(big + "baseq3");
            QVERIFY(pak.save(big + QStringLiteral("baseq3/pak%1.pk3").arg(a, 2, 10, QChar(u'0'))));
        }
        // The old scan and the new one, each as a whole.
        {
            QProcess cli;
            cli.start(kCli, {"--home", m_work, "scan", "maps", "--game", m_game});
            QVERIFY(cli.waitForFinished());
            QCOMPARE(cli.exitCode(), 0);
        }
        const auto oldScan = snapshot(m_work);
        QElapsedTimer clock;
        clock.start();
        {
            QProcess cli;
            cli.start(kCli, {"--home", m_work, "scan", "maps", "--game", big});
            QVERIFY(cli.waitForFinished());
            QCOMPARE(cli.exitCode(), 0);
        }
        const qint64 whole = clock.elapsed();
        const auto newScan = snapshot(m_work);
        QVERIFY(oldScan != newScan);

        int sawOld = 0;
        int sawNew = 0;
        constexpr int kKills = 16;
        for (int k = 0; k < kKills; ++k) {
            // Back to the old scan, then a new one killed a little later each time.
            QDir(m_work).removeRecursively();
            QDir().mkpath(m_work);
            for (auto it = oldScan.cbegin(); it != oldScan.cend(); ++it) {
                if (it.key().endsWith(u'/'))
                    QDir().mkpath(work(it.key()));
                else
                    writeBytes(work(it.key()), it.value());
            }
            QProcess cli;
            cli.start(kCli, {"--home", m_work, "scan", "maps", "--game", big});
            QVERIFY(cli.waitForStarted());
            QTest::qSleep(int(whole * (k + 1) / kKills));
            TestSupport::signalProcess(cli.processId(), SIGKILL);
            QVERIFY(cli.waitForFinished());
            // What the program sees once it opens the folder again. An unzip
            // started just then may hold the lock until it has gone.
            QTRY_VERIFY_WITH_TIMEOUT(MapScanner::recover(m_work), 5000);
            const auto now = snapshot(m_work);
            if (now == oldScan)
                ++sawOld;
            else if (now == newScan)
                ++sawNew;
            else
                QFAIL(qPrintable(QStringLiteral("a mix after a kill at %1 of %2 ms: %3")
                                     .arg(whole * (k + 1) / kKills)
                                     .arg(whole)
                                     .arg(QStringList(now.keys()).join(u' '))));
        }
        qInfo("killed %d times: %d left the old scan, %d the new one", kKills, sawOld, sawNew);
        QVERIFY(sawOld > 0);
    }
};

QTEST_GUILESS_MAIN(TstMapScanner)
#include "tst_MapScanner.moc"
