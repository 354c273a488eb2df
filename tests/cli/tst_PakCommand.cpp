// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"
#include "maps/MapCatalogue.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace TestSupport;

namespace {
// The result of one command: its exit code and its two outputs, kept apart so that a test can tell
// a report from a complaint. The code has no initial value; run() sets it.
struct Run
{
    int code;
    QString out;
    QString err;
};

// The capitals in the long name matter: the inspection is expected to show it in lower case.
const QByteArray kArena = "{\nmap \"newmap\"\nlongname \"A New Map\"\ntype \"ffa tourney\"\n}\n";

// A pack as map makers ship them: the map, its arena entry and its levelshot.
ZipWriter cleanPack(const QByteArray &map = "newmap")
{
    // Renames the map inside the arena text too, so the entry still belongs to the .bsp. The long
    // name is left alone, because "New Map" does not match "newmap".
    QByteArray arena = kArena;
    arena.replace(QByteArrayLiteral("newmap"), map);
    return ZipWriter()
        .add("maps/" + map + ".bsp", "IBSP")
        .add("scripts/" + map + ".arena", arena)
        .add("levelshots/" + map + ".jpg", "JFIF")
        .add("textures/" + map + "/wall.tga", "TGA");
}
} // namespace

// Map packs looked at, installed and taken out on the command line, in a game
// folder of the temporary folder.
class TstPakCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    // Runs the command line inside this process on the home folder of the test. The context gets
    // an environment without variables, so the settings of the calling shell cannot change a
    // result.
    Run run(QStringList args) const
    {
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        CliContext context;
        context.environment = QProcessEnvironment();
        // Prepended back to front: the path first and the option second, which gives "--home
        // <path> pak ...".
        args.prepend(path("home"));
        args.prepend(QStringLiteral("--home"));
        r.code = runFragkitCli(args, out, err, context);
        // Flushed before r is handed back, so that text still held by the streams reaches its
        // strings.
        out.flush();
        err.flush();
        return r;
    }

    // Reads the stored scan from the home folder, so it shows what a command left on disk and not
    // what it printed.
    QStringList scannedMaps() const
    {
        QStringList names;
        const MapCatalogue::Choices choices = MapCatalogue::readChoices(path("home"));
        for (const auto &choice : choices.lists[MapCatalogue::ALL_Maps])
            names.append(choice.map_name);
        return names;
    }

private Q_SLOTS:
    void init()
    {
        // Packs, links and scans of the previous test must not carry over. This deletes the
        // temporary folder itself; the mkpath() below makes it again together with home.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(path("home"));
        // Has to come before the pak0 below, which takes the place of the one written here; pak1
        // to pak8 stay as they are.
        QVERIFY(writeGameArchives(path("game")));
        // The game's own maps: q3dm1 in pak0, with its arena in the game's list.
        QVERIFY(ZipWriter()
                    .add("maps/q3dm1.bsp", "IBSP")
                    .add("scripts/arenas.txt", "{\nmap \"q3dm1\"\ntype \"ffa\"\n}\n")
                    .add("scripts/gfx.shader", "base")
                    .add("levelshots/q3dm1.jpg", "JFIF")
                    .save(path("game/baseq3/pak0.pk3")));
        // run() passes just the home folder, so this setting is how the commands find the game.
        QVERIFY(writeBytes(path("home/Fragkit.ini"),
                           "[Fragkit]\r\nQuake3Path=" + path("game").toUtf8() + "/\r\n"));
    }

    // Follows one pack through its life: inspected, installed, refused a second time, replaced,
    // listed and removed. Each step needs the files that the one before it left.
    void aCleanPackIsInspectedAndInstalled()
    {
        QVERIFY(QDir().mkpath(path("Download")));
        // The mixed letter case is intended: the pack is expected to arrive in the game folder as
        // newmap.pk3.
        QVERIFY(cleanPack().save(path("Download/NewMap.PK3")));
        const Run inspected = run({"pak", "inspect", path("Download/NewMap.PK3")});
        QCOMPARE(inspected.code, 0);
        QVERIFY2(inspected.out.startsWith("NewMap.PK3: 1 map(s), 0 bot file(s)\nMaps:\n"
                                          "  newmap  \"a new map\"  ffa tourney  levelshot\n"),
                 qPrintable(inspected.out));
        QVERIFY(inspected.out.contains("  textures    1\n"));
        const Run json = run({"pak", "inspect", path("Download/NewMap.PK3"), "--json"});
        QVERIFY(json.out.contains("\"longname\": \"a new map\""));
        QVERIFY(json.out.contains("\"exit\": 0"));

        const Run installed = run({"pak", "install", path("Download/NewMap.PK3")});
        QCOMPARE(installed.code, 0);
        QVERIFY2(installed.out.contains("installed " + path("game/baseq3/newmap.pk3")),
                 qPrintable(installed.out));
        // The new map is named at the end, so the maps are scanned again as part of the
        // installation.
        QVERIFY2(installed.out.endsWith("new map: newmap\n"), qPrintable(installed.out + installed.err));
        QCOMPARE(readBytes(path("game/baseq3/newmap.pk3")), readBytes(path("Download/NewMap.PK3")));
        // Other users need to read the pack too, for instance a server that runs under an account
        // of its own.
        QVERIFY(QFileInfo(path("game/baseq3/newmap.pk3")).permissions() & QFileDevice::ReadOther);
        QVERIFY(scannedMaps().contains("newmap"));
        // Nothing of the copy is left beside it.
        QCOMPARE(QDir(path("game/baseq3")).entryList(QDir::Files | QDir::Hidden).filter(".newmap"),
                 QStringList());

        // Again: the file is there, and only --replace replaces it.
        const Run again = run({"pak", "install", path("Download/NewMap.PK3")});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("is there already; --replace replaces it"), qPrintable(again.err));
        // The extra member makes this pack differ from the installed one. Otherwise the comparison
        // below would hold even if nothing had been replaced.
        QVERIFY(cleanPack().add("maps/newmap.aas", "AAS").save(path("Download/NewMap.PK3")));
        QCOMPARE(run({"pak", "install", path("Download/NewMap.PK3"), "--replace"}).code, 0);
        QCOMPARE(readBytes(path("game/baseq3/newmap.pk3")), readBytes(path("Download/NewMap.PK3")));

        const Run listed = run({"pak", "list"});
        QCOMPARE(listed.out, QStringLiteral("baseq3/newmap.pk3: maps newmap\nbaseq3/pak0.pk3: maps q3dm1\n"
                                            "baseq3/pak1.pk3: no maps\nbaseq3/pak2.pk3: no maps\n"
                                            "baseq3/pak3.pk3: no maps\nbaseq3/pak4.pk3: no maps\n"
                                            "baseq3/pak5.pk3: no maps\nbaseq3/pak6.pk3: no maps\n"
                                            "baseq3/pak7.pk3: no maps\nbaseq3/pak8.pk3: no maps\n"));

        // Taken out: moved aside, never deleted, and the scan forgets the map.
        const Run removed = run({"pak", "remove", "newmap.pk3"});
        QCOMPARE(removed.code, 0);
        QVERIFY(!QFileInfo::exists(path("game/baseq3/newmap.pk3")));
        QVERIFY(QFileInfo::exists(path("game/baseq3/disabled/newmap.pk3")));
        QVERIFY(!scannedMaps().contains("newmap"));
        // Shows that the new scan dropped one map and did not simply come out empty.
        QVERIFY(scannedMaps().contains("q3dm1"));
    }

    // The code is the exit code of the inspection, 1 for warnings and 2 for errors; the finding is
    // a part of its output. The test derives what an installation must do from the code alone.
    void warningsAndErrors_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("finding");
        QTest::newRow("game code") << cleanPack().add("vm/qagame.qvm", "QVM").bytes() << 1
                                   << "warning: The pack brings game code (vm/qagame.qvm)";
        // init() puts a file of the same name into pak0, which makes this the one file that is
        // overridden.
        QTest::newRow("overrides the game's file")
            << cleanPack().add("scripts/gfx.shader", "mine").bytes() << 1
            << "warning: The pack overrides 1 file(s) of baseq3/pak0.pk3 (an archive of the game itself): "
               "scripts/gfx.shader";
        QTest::newRow("a map the game has") << cleanPack("q3dm1").bytes() << 1
                                            << "warning: The game already has the map q3dm1, in "
                                               "baseq3/pak0.pk3; the pack's is loaded later and wins";
        QTest::newRow("no arena, no levelshot") << ZipWriter().add("maps/bare.bsp", "IBSP").bytes() << 1
                                                << "warning: The map bare has no arena entry, so no gametype";
        // A link in an archive keeps its target as its content, here a path outside the game
        // folder.
        QTest::newRow("a link") << cleanPack().add("textures/x.tga", "/etc/passwd", ZipWriter::link()).bytes()
                                << 2 << "error: The member textures/x.tga is a link or another special file";
        QTest::newRow("encrypted")
            << cleanPack().add("textures/y.tga", "secret", ZipWriter::encrypted()).bytes() << 2
            << "error: The member textures/y.tga is encrypted";
        // 200 MiB of zeros are 209715200 bytes. The clean pack adds 68: 57 for the arena text, 4
        // each for the map and the levelshot, and 3 for the texture. That makes the 209715268 of
        // the message, so a longer kArena changes the number.
        QTest::newRow("a bomb") << cleanPack().addZeros("textures/huge.tga", qint64(200) << 20).bytes() << 2
                                << "error: Its members declare 209715268 bytes, more than 100 times the "
                                   "pack's own size: a zip bomb";
        // Carries a bad bot name that would be reported if the scripts were read. The 200 arenas
        // of 1 MiB each then make the pack a bomb through its scripts alone.
        ZipWriter scriptBomb = cleanPack().add("scripts/evil.bot", "{\nname \"sarge;quit\"\n}\n");
        for (int i = 0; i < 200; ++i)
            scriptBomb.addZeros(QStringLiteral("scripts/s%1.arena").arg(i).toLatin1(), qint64(1) << 20);
        QTest::newRow("a bomb of scripts, none of them read")
            << scriptBomb.bytes() << 2 << "a zip bomb, not game data; its scripts are not read";
        QTest::newRow("a name out of the folder")
            << cleanPack().add("../../evil.cfg", "quit").bytes() << 2
            << "error: The name of the member ../../evil.cfg climbs out";
        // The bytes FF and FE cannot occur in UTF-8, so the message writes them in percent form.
        QTest::newRow("a name that is no text")
            << cleanPack().add("maps/\xff\xfe.bsp", "IBSP").bytes() << 2
            << "error: The name of the member maps/%FF%FE.bsp is no UTF-8 text";
        QTest::newRow("a map name the console would split")
            << cleanPack().add("scripts/evil.arena", "{\nmap \"newmap;rconpassword x\"\n}\n").bytes() << 2
            << "error: The arena of scripts/evil.arena names the map \"newmap;rconpassword x\", which holds "
               "\";\"";
        QTest::newRow("a bot name the console would split")
            << cleanPack().add("scripts/evil.bot", "{\nname \"sarge;quit\"\n}\n").bytes() << 2
            << "error: The bot \"sarge;quit\" of scripts/evil.bot holds \";\"";
        QTest::newRow("a damaged script")
            << cleanPack().add("scripts/x.arena", kArena, ZipWriter::listedAs(5)).bytes() << 2
            << "error: The member scripts/x.arena is damaged";
    }
    void warningsAndErrors()
    {
        QFETCH(QByteArray, pack);
        QFETCH(int, code);
        QFETCH(QString, finding);
        // The name sorts behind pak0.pk3, in line with the finding that the pack is loaded later
        // and wins.
        QVERIFY(writeBytes(path("zpack.pk3"), pack));
        const Run inspected = run({"pak", "inspect", path("zpack.pk3")});
        QCOMPARE(inspected.code, code);
        QVERIFY2(inspected.out.contains("zpack.pk3: ") && inspected.out.contains(finding),
                 qPrintable(inspected.out));
        // A bomb's scripts are not unpacked: the bad bot name among them is never seen.
        if (finding.contains("not read"))
            QVERIFY2(!inspected.out.contains("sarge;quit"), qPrintable(inspected.out));
        // Not installed without leave, and nothing of it is copied.
        const Run refused = run({"pak", "install", path("zpack.pk3")});
        // No row of the table is free of findings, so a plain installation must fail for each of
        // them.
        QCOMPARE(refused.code, code == 2 ? 2 : 1);
        QVERIFY(!QFileInfo::exists(path("game/baseq3/zpack.pk3")));
        // The option gives leave for warnings only: a pack with code 1 now goes in, and one with
        // code 2 is still refused and not copied.
        const Run accepted = run({"pak", "install", path("zpack.pk3"), "--accept-warnings"});
        QCOMPARE(accepted.code, code == 2 ? 2 : 0);
        QCOMPARE(QFileInfo::exists(path("game/baseq3/zpack.pk3")), code == 1);
    }

    void aLinkAtThePlaceIsReplacedNotWrittenThrough()
    {
        QVERIFY(writeBytes(path("elsewhere.txt"), "keep me"));
        // Stands where the pack will go and points to a file outside the game folder.
        QVERIFY(QFile::link(path("elsewhere.txt"), path("game/baseq3/newmap.pk3")));
        QVERIFY(cleanPack().save(path("newmap.pk3")));
        // A link counts as a file that is there already, so --replace is needed here as well.
        QCOMPARE(run({"pak", "install", path("newmap.pk3")}).code, 1);
        QCOMPARE(run({"pak", "install", path("newmap.pk3"), "--replace"}).code, 0);
        // Writing through the link would have put the pack into this file. The link itself must be
        // gone too, or the game would still load whatever it points to.
        QCOMPARE(readBytes(path("elsewhere.txt")), QByteArray("keep me"));
        QVERIFY(!QFileInfo(path("game/baseq3/newmap.pk3")).isSymLink());
    }

    // A pack's names and texts are its maker's: an escape sequence among them
    // is written out, never sent to the operator's terminal.
    void aPacksControlCharactersAreWrittenOut()
    {
        // Puts escape sequences into each text that gets printed: the long name, the type, the bot
        // name and the name of a member.
        const QByteArray pack =
            cleanPack()
                .add("scripts/odd.arena", "{\nmap \"odd\"\nlongname \"Long \x1b[2J name\"\n"
                                          "type \"ffa \x1b]0;title\x07\"\n}\n")
                .add("maps/odd.bsp", "IBSP")
                .add("scripts/odd.bot", "{\nname \"Bot\x1b[5m\"\n}\n")
                .add("maps/evil\x1b[31m.bsp", "IBSP")
                .bytes();
        QVERIFY(writeBytes(path("odd.pk3"), pack));
        const Run inspected = run({"pak", "inspect", path("odd.pk3")});
        QCOMPARE(inspected.code, 2);
        // The escape byte comes out as the four characters \x1b. The "J" of the sequence is a
        // small letter here because the long name is shown in lower case, while the bot name below
        // keeps its capital.
        QVERIFY2(inspected.out.contains(
                     "  odd     \"long \\x1b[2j name\"  ffa \\x1b]0;title\\x07  no levelshot\n"),
                 qPrintable(inspected.out));
        QVERIFY2(inspected.out.contains("  scripts/odd.bot: Bot\\x1b[5m\n"), qPrintable(inspected.out));
        QVERIFY2(inspected.out.contains("The name of the member maps/evil\\x1b[31m.bsp"),
                 qPrintable(inspected.out));
        // In the game folder, as a pack put there by hand.
        QVERIFY(writeBytes(path("game/baseq3/odd.pk3"), pack));
        const Run listed = run({"pak", "list"});
        QVERIFY2(listed.out.contains("baseq3/odd.pk3: maps newmap, odd; bots Bot\\x1b[5m; errors"),
                 qPrintable(listed.out));
        // Covers the error output as well, since a message there reaches the same terminal.
        for (const Run &r : {inspected, listed})
            QVERIFY2(!r.out.contains(u'\x1b') && !r.err.contains(u'\x1b'), qPrintable(r.out + r.err));
    }

    void aReadOnlyGameFolderSaysSo()
    {
        QVERIFY(cleanPack().save(path("newmap.pk3")));
        const QByteArray folder = QFile::encodeName(path("game/baseq3"));
        // Permission bits do not hold root back, so root needs a read-only mount for the writing
        // to fail.
        if (::geteuid() == 0) {
            // Two calls are needed: the first binds the folder onto itself, and the second makes
            // that mount read-only, because Linux ignores the read-only flag when a bind mount is
            // first made.
            if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                QSKIP("a read-only bind mount cannot be made here");
        } else {
            QVERIFY(QFile::setPermissions(path("game/baseq3"), QFile::ReadOwner | QFile::ExeOwner));
        }
        // Runs on each way out from here on, also when a check fails and returns early. A folder
        // left read-only could not be cleared away afterwards.
        const auto restore = qScopeGuard([&] {
            if (::geteuid() == 0)
                ::umount2(folder.constData(), MNT_DETACH);
            // Comes after the unmount, since permissions cannot be changed on a read-only mount.
            QFile::setPermissions(path("game/baseq3"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Taken with hidden files, so that a half-written copy left behind by the failed
        // installation would show in the comparison at the end.
        const QStringList before = QDir(path("game/baseq3")).entryList(QDir::AllEntries | QDir::Hidden);
        const Run r = run({"pak", "install", path("newmap.pk3")});
        QCOMPARE(r.code, 1);
        // The reason depends on the branch taken above: the mount gives the first text, the
        // missing write permission the second.
        QVERIFY2(r.err.contains("newmap.pk3 is not installed: ") &&
                     (r.err.contains("Read-only file system") || r.err.contains("Permission denied")),
                 qPrintable(r.err));
        QCOMPARE(QDir(path("game/baseq3")).entryList(QDir::AllEntries | QDir::Hidden), before);
    }
};

QTEST_GUILESS_MAIN(TstPakCommand)
#include "tst_PakCommand.moc"
