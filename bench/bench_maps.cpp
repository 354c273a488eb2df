// SPDX-License-Identifier: GPL-3.0-or-later
// The pak scanner, the map editor's lists and the TGA decoder, each against a
// baseline doing the bare minimum of the same work in the same run:
// - a maps scan of 300 archives, and of the real OpenArena paks where they are
//   installed, against unzip alone making the same calls and against a bare
//   loop of libzip reading the same members into memory; a scan again over
//   its own results, and for the 300 archives also a first scan;
// - reading a catalogue of 20,000 maps into the editor's lists against reading
//   the same file into one plain list;
// - LoadTGA against stb_image on the same pictures.
#include "BenchSupport.h"
#include "maps/LoadTGA.h"
#include "maps/MapCatalogue.h"
#include "maps/MapChoiceModel.h"
#include "maps/MapPack.h"
#include "maps/MapScanner.h"
#include "maps/PakArchive.h"
#include "platform/TextFile.h"
#include "platform/TimeZone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <stb_image.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <functional>

namespace {

// The CRC-32 that zip records carry, taken a byte at a time through a table built on the first
// call. Empty data gives 0, since the start value and the final inversion cancel; the members of
// benchPackInspection get that value.
quint32 crc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        // Each entry is what eight single-bit steps make of one byte value: the polynomial is
        // folded in whenever the bit shifted out is 1.
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : data)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Low byte first, as zip stores its numbers: 0x0102 becomes the bytes 02 01. put32 builds on this,
// low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark of a member.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// A stored (uncompressed) zip archive.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>> &members)
{
    QByteArray out;
    // The directory is gathered beside the members and appended after the last of them, because
    // each of its records repeats a member's sizes and checksum and says where that member begins.
    QByteArray central;
    for (const auto &[name, data] : members) {
        // Taken before the member's header is written, since the directory must point at the
        // header and not at the data.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        put32(out, 0x04034b50);
        // The version needed to extract, then no flags, then method 0, which means stored.
        put16(out, 10);
        put16(out, 0);
        put16(out, 0);
        // Time in the low half and date in the high half, fixed so that the same members give the
        // same bytes on each run.
        put32(out, 0x50210000);
        put32(out, crc);
        // Compressed and uncompressed size, in that order; they are equal because nothing is
        // compressed.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name).append(data);
        put32(central, 0x02014b50);
        // The directory record has one field more than the member's header, the version that made
        // the archive; from the next line on it repeats the header's values.
        put16(central, 20);
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0x50210000);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(name.size()));
        // Lengths of the extra field and the comment, the disk number and the internal attributes,
        // all zero; the external attributes follow as 32 bits. The record has a fixed layout, so
        // leaving one out would shift the offset behind them.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(name);
    }
    const quint32 start = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk and entries in all. Both fields have 16 bits, so this writer is limited
    // to 65,535 members; the largest archive built here has 20,000.
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(central.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

// unzip as the baseline calls it; what it says of patterns an archive lacks is no result.
void unzip(const QStringList &arguments)
{
    QProcess process;
    // Both streams go to the null device, so no output has to be collected in this process while
    // the baseline is timed.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("unzip"), arguments);
    // -1 waits without a limit; the default would give up after 30 seconds and cut a slow
    // extraction short.
    process.waitForFinished(-1);
}

// How long Cancel takes to end a scan that is reading: from cancel() to the
// end of the scan, its private folder removed.
double cancelLatency(const QString &game, const QString &work, int afterMs)
{
    MapScanner scanner(game, work);
    QElapsedTimer clock;
    bool ended = false;
    QObject::connect(&scanner, &MapScanner::finished, [&] { ended = true; });
    scanner.start(MapScanner::Kind::Maps);
    QElapsedTimer wait;
    wait.start();
    // Events are processed while waiting, so that the scan can go on and finished can be
    // delivered. The loop also ends early if the scan is done before afterMs has passed.
    while (wait.elapsed() < afterMs && !ended)
        QCoreApplication::processEvents();
    if (ended)
        return 0; // done before it could be cancelled
    // The clock starts just before cancel(), so the time the call itself takes is part of the
    // latency.
    clock.start();
    scanner.cancel();
    while (!ended)
        QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

// The bare minimum of reading the same members in this process: every archive
// of every folder opened with libzip, its levelshots and arena scripts read into memory.
void bareLibzip(const QString &game)
{
    for (const QString &folder : QDir(game).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // game must end in a slash, as the folder's name is appended to it directly.
        const QDir dir(game + folder);
        for (const QString &pak : dir.entryList({QStringLiteral("*.pk3")}, QDir::Files)) {
            int error = 0;
            // An archive libzip can't open is passed over and the loop goes on with the next one.
            zip_t *archive = zip_open(QFile::encodeName(dir.filePath(pak)).constData(), ZIP_RDONLY, &error);
            if (!archive)
                continue;
            const zip_int64_t count = zip_get_num_entries(archive, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                zip_stat_t st;
                if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
                    continue;
                // Lowered before the comparison, so that "Scripts/X.ARENA" matches too, as it does
                // for unzip called with -C.
                const QByteArray name = QByteArray(st.name).toLower();
                if (!(name.startsWith("levelshots/") || (name.startsWith("scripts/") && name.endsWith(".arena"))))
                    continue;
                // Left uninitialized because zip_fread is about to fill it; zeroing it first would
                // add work to the baseline.
                QByteArray data(qsizetype(st.size), Qt::Uninitialized);
                if (zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
                    zip_fread(file, data.data(), zip_uint64_t(data.size()));
                    zip_fclose(file);
                }
            }
            // Closes the archive without writing anything back, which suits one opened only for
            // reading.
            zip_discard(archive);
        }
    }
}

void benchScan()
{
    QTemporaryDir tmp;
    const QString game = tmp.filePath("game/");
    // Three folders of 100 archives make the 300 that the reports name.
    for (const char *folder : {"baseq3", "mod1", "mod2"}) {
        QDir().mkpath(game + QString::fromLatin1(folder));
        for (int i = 0; i < 100; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Two members the baselines pass over, the map and the texture, and two they read. The
            // folder is part of the levelshot's and the script's name, so baseq3_m0 and mod1_m0
            // don't overwrite each other when unzip puts everything into one folder. The pictures
            // are filler bytes, not real JPEG data.
            QList<std::pair<QByteArray, QByteArray>> members = {
                {"maps/m" + n + ".bsp", QByteArray(20000, 'b')},
                {"textures/t" + n + ".jpg", QByteArray(30000, 't')},
                {"levelshots/" + QByteArray(folder) + "_m" + n + ".jpg", QByteArray(8000, 'l')},
                {"scripts/" + QByteArray(folder) + "_m" + n + ".arena",
                 "{\r\nmap \"m" + n + "\"\r\nlongname \"Map " + n + "\"\r\ntype \"ffa team\"\r\n}\r\n"},
            };
            // The number is padded to three digits: pak000.pk3 to pak099.pk3.
            QFile f(game + QString::fromLatin1(folder) +
                    QStringLiteral("/pak%1.pk3").arg(i, 3, 10, QChar(u'0')));
            f.open(QIODevice::WriteOnly);
            f.write(zipOf(members));
        }
    }
    const QString work = tmp.filePath("work");
    QDir().mkpath(work);
    // One scanner and one work folder serve all three timed runs, so from the second run on it
    // scans over its own earlier results.
    MapScanner scanner(game, work);
    // The bare extraction: one unzip call a folder and pattern, everything into one folder.
    const double baseline = best(3, [&] {
        // Every run extracts into a folder that isn't there yet; removing the old one counts
        // towards the baseline's time.
        QDir(tmp.filePath("plain")).removeRecursively();
        // Six calls in all, three folders by two patterns. No shell is involved, so unzip itself
        // expands the *.pk3 in the archive's path.
        for (const char *folder : {"baseq3", "mod1", "mod2"}) {
            for (const char *members : {"levelshots/*.*", "scripts/*.arena"})
                unzip({QStringLiteral("-o"), QStringLiteral("-C"), QStringLiteral("-LL"), QStringLiteral("-qqq"),
                       game + QString::fromLatin1(folder) + QStringLiteral("/*.pk3"), QString::fromLatin1(members),
                       QStringLiteral("-d"), tmp.filePath("plain")});
        }
    });
    const double time = best(3, [&] { scanner.run(MapScanner::Kind::Maps); });
    const double bare = best(3, [&] { bareLibzip(game); });
    report("maps scan, 300 archives, against unzip alone", time, baseline);
    report("maps scan, 300 archives, against a bare libzip loop", time, bare);
    // The first scan, with no earlier results to keep: each into a new folder.
    int first = 0;
    // first counts up with each run, giving first0, first1 and first2, so no run finds what
    // another left behind.
    const double firstTime = best(3, [&] {
        MapScanner firstScanner(game, tmp.filePath(QStringLiteral("first%1").arg(first++)));
        firstScanner.run(MapScanner::Kind::Maps);
    });
    report("first maps scan, 300 archives, against unzip alone", firstTime, baseline);
    report("first maps scan, 300 archives, against a bare libzip loop", firstTime, bare);
    // Cancelled after a third of the best time: 90 ms gives a wait of 30 ms. It uses the same work
    // folder, so this too is a scan over earlier results.
    const double cancel = cancelLatency(game, work, int(time / 3));
    std::printf("%-52s %8.2f ms  (a third into a scan of %.2f ms; the target is 100 ms)\n",
                "Cancel of the scan of 300 archives, until it ended", cancel, time);
}

// The real OpenArena paks, where Debian's openarena-server is installed.
void benchRealScan()
{
    const QDir data(QStringLiteral("/usr/share/games/openarena/baseoa"));
    const QStringList paks = data.entryList({QStringLiteral("*.pk3")}, QDir::Files, QDir::Name);
    // Also empty when the folder doesn't exist, so a machine without the paks prints one line and
    // goes on to the next benchmark.
    if (paks.isEmpty()) {
        std::printf("maps scan of the real OpenArena paks: skipped (openarena-server is not installed)\n");
        return;
    }
    QTemporaryDir tmp;
    const QString game = tmp.filePath("game/");
    QDir().mkpath(game + QStringLiteral("baseoa"));
    // Links instead of copies: the game folder gets the layout the scanner is given elsewhere
    // without duplicating the paks.
    for (const QString &pak : paks)
        QFile::link(data.filePath(pak), game + QStringLiteral("baseoa/") + pak);
    const QString work = tmp.filePath("work");
    QDir().mkpath(work);
    MapScanner scanner(game, work);
    // The same extraction as in benchScan, with one folder and a third pattern for arenas.txt, so
    // three unzip calls a run.
    const double baseline = best(3, [&] {
        QDir(tmp.filePath("plain")).removeRecursively();
        for (const char *members : {"levelshots/*.*", "scripts/*.arena", "scripts/arenas.txt"})
            unzip({QStringLiteral("-o"), QStringLiteral("-C"), QStringLiteral("-LL"), QStringLiteral("-qqq"),
                   game + QStringLiteral("baseoa/*.pk3"), QString::fromLatin1(members), QStringLiteral("-d"),
                   tmp.filePath("plain")});
    });
    const double time = best(3, [&] { scanner.run(MapScanner::Kind::Maps); });
    report("maps scan, the real OpenArena paks, against unzip alone", time, baseline);
    report("maps scan, the real OpenArena paks, against a bare libzip loop", time,
           best(3, [&] { bareLibzip(game); }));
    const double cancel = cancelLatency(game, work, int(time / 2));
    std::printf("%-52s %8.2f ms  (halfway into a scan of %.2f ms; the target is 100 ms)\n",
                "Cancel of the scan of the real OpenArena paks", cancel, time);
}

void benchEditorLists()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("levelshots"));
    QFile catalogue(tmp.filePath("Maplist.dat"));
    catalogue.open(QIODevice::WriteOnly);
    {
        LineWriter w(&catalogue);
        // Taken in turn by i % 5; two of the five name two game types at once, so such a map
        // carries more than one type.
        const char *types[] = {"\"ffa tourney\"", "\"ctf\"", "\"team\"", "\"oneflag overload\"",
                               "\"harvester\""};
        // Six lines a map, the empty one included, so the baseline reads 120,000 lines.
        for (int i = 0; i < 20000; ++i) {
            const QString n = QString::number(i);
            w.writeLine(u"{");
            w.writeLine(QStringLiteral("map                    \"map") + n + u'"');
            w.writeLine(QStringLiteral("longname               \"The long name of map ") + n + u'"');
            w.writeLine(QStringLiteral("type                   ") + QString::fromLatin1(types[i % 5]));
            w.writeLine(u"}");
            w.writeLine(u"");
            // An empty file is enough to put the name into the folder; the temporary QFile closes
            // it at the end of the statement. Even numbers get .tga and odd ones .jpg.
            QFile(tmp.filePath(QStringLiteral("levelshots/map") + n +
                               QString::fromLatin1(i % 2 ? ".jpg" : ".tga")))
                .open(QIODevice::WriteOnly);
        }
    }
    // Closed before the timing, so that everything written is in the file when it is opened again
    // by name.
    catalogue.close();
    const double baseline = best(5, [&] {
        QFile f(tmp.filePath("Maplist.dat"));
        f.open(QIODevice::ReadOnly);
        LineReader r(&f);
        QStringList list;
        QString line;
        while (r.readLine(line))
            list.append(line);
    });
    // The models outlive the runs, so from the second run on setChoices replaces a filled list.
    std::array<MapChoiceModel, MapCatalogue::kChoiceLists> models;
    const double time = best(5, [&] {
        MapCatalogue::Choices c = MapCatalogue::readChoices(tmp.path());
        // The lists are moved out of c, which is local to the run and not used again.
        for (int i = 0; i < MapCatalogue::kChoiceLists; ++i)
            models[std::size_t(i)].setChoices(std::move(c.lists[std::size_t(i)]));
    });
    report("map editor lists, 20,000 maps and levelshots", time, baseline);
}

QByteArray tgaBytes(int size, bool rle)
{
    // The 18-byte header, zeroed; the lines below set only the picture type, the size and the
    // depth.
    QByteArray f(18, '\0');
    // Type 10 is run-length encoded true colour, type 2 the same uncompressed.
    f[2] = char(rle ? 10 : 2);
    // Width, then height, low byte first: 1024 is stored as 00 04.
    f[12] = char(size & 0xFF);
    f[13] = char(size >> 8);
    f[14] = char(size & 0xFF);
    f[15] = char(size >> 8);
    f[16] = char(24);
    // A fixed seed, so each start of the program decodes the same pictures.
    QRandomGenerator random(5);
    const int pixels = size * size;
    if (!rle) {
        for (int i = 0; i < pixels * 3; ++i)
            f.append(char(random.bounded(256)));
        return f;
    }
    for (int done = 0; done < pixels;) {
        // Packets of 1 to 16 pixels, cut to what is left so that the last one ends exactly with
        // the picture. They are not cut at row ends, so a packet may run on into the next row.
        const int count = std::min(1 + int(random.bounded(16)), pixels - done);
        if (random.bounded(2)) {
            // The high bit marks a run and the low seven bits hold the count less one: five equal
            // pixels are 0x84 followed by a single three-byte pixel.
            f.append(char(0x80 | (count - 1)));
            for (int b = 0; b < 3; ++b)
                f.append(char(random.bounded(256)));
        } else {
            // Without the high bit the pixels follow one by one: five of them are 0x04 and then 15
            // bytes.
            f.append(char(count - 1));
            for (int b = 0; b < 3 * count; ++b)
                f.append(char(random.bounded(256)));
        }
        done += count;
    }
    return f;
}

void benchTga()
{
    for (int size : {256, 1024}) {
        for (bool rle : {false, true}) {
            const QByteArray bytes = tgaBytes(size, rle);
            // stb_image is asked for four channels, so it expands the 24-bit pixels to 32 bits;
            // allocating and freeing the picture are part of its time.
            const double baseline = best(9, [&] {
                int w, h, c;
                stbi_uc *p = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.constData()),
                                                   int(bytes.size()), &w, &h, &c, 4);
                stbi_image_free(p);
            });
            const double time = best(9, [&] {
                // A new decoder for each run, so nothing carries over from the run before.
                LoadTGA tga;
                tga.decode(bytes);
            });
            const QByteArray what = "LoadTGA " + QByteArray::number(size) + "x" + QByteArray::number(size) +
                                    (rle ? " RLE" : " raw") + " against stb_image";
            report(what.constData(), time, baseline);
        }
    }
}

// A pack of 20,000 maps inspected against a game that has them all already:
// every map of it clashes. Against listing the two archives.
void benchPackInspection()
{
    QTemporaryDir tmp;
    // The members are empty, so the archive is little more than names and directory records, and
    // the time goes into handling names rather than data.
    QList<std::pair<QByteArray, QByteArray>> members;
    for (int i = 0; i < 20000; ++i)
        members.append({"maps/m" + QByteArray::number(i) + ".bsp", QByteArray()});
    const QByteArray archive = zipOf(members);
    const QString game = tmp.filePath("game/");
    QDir().mkpath(game + "baseq3");
    QFile(game + "Quake3.exe").open(QIODevice::WriteOnly);
    const QString installed = game + "baseq3/zz-installed.pk3";
    const QString pack = tmp.filePath("pack.pk3");
    // Both files get the same bytes, which is what makes each map of the pack clash with an
    // installed one.
    for (const QString &path : {installed, pack}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(archive);
    }
    const double listing = best(3, [&] {
        for (const QString &path : {installed, pack}) {
            // read is tested in the loop's condition, so an archive that didn't open is simply not
            // listed.
            const auto read = PakArchive::open(path, nullptr, PakArchive::Checks::Directory);
            for (qint64 k = 0; read && k < read->count(); ++k)
                (void)read->member(k);
        }
    });
    const double inspection = best(3, [&] {
        // The local report hides the function of that name inside this lambda; the function is
        // called after it, where the name means the function again. inspect() has to come first,
        // as compare() works on its result.
        MapPack::Report report = MapPack::inspect(pack);
        MapPack::compare(report, game, QStringLiteral("baseq3"), QStringLiteral("pack.pk3"));
    });
    report("pak inspect, 20,000 maps the game has, against listing both", inspection, listing);
}

} // namespace

int main(int argc, char *argv[])
{
    // As the programs do: the scan and its baselines alike.
    TimeZone::settle();
    // Has to exist before the benchmarks, since cancelLatency processes events through it.
    QCoreApplication app(argc, argv);
    benchTga();
    benchEditorLists();
    benchScan();
    benchRealScan();
    benchPackInspection();
    return 0;
}
