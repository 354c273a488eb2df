// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckTexts.h"
#include "check/ConfigCheck.h"
#include "document/ConfigDocument.h"
#include "remote/RemoteTexts.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace TestSupport;
using Severity = CheckFinding::Severity;

namespace {

// What a case changes in the clean setup, and what the check should then find.
struct Case
{
    // Also the tag of the test row, so it is what a failing case is reported by.
    const char *name;
    // Runs after the clean document and the input are filled in, so it may override both, the
    // folders included.
    std::function<void(ConfigDocument &, CheckInput &)> change;
    // Compared in this order and in full; an empty list means that the check must stay silent.
    QList<CheckFinding> expected;
};

// Changes the value of a cvar row through a copy that is put back. Rows count from 1 in the order
// fill() appends them, so Server row 1 is sv_hostname. std::get throws if the row is of another
// kind, such as a bot or a map.
void setValue(ConfigDocument &document, SectionId id, int row, const QString &value)
{
    auto item = std::get<CvarRow>(document.section(id)->rowAt(row));
    item.setField(CvarRow::Value, value);
    document.section(id)->replaceAt(row, item);
}

// Works on any kind of row: std::visit picks the type the row really holds. The field is a plain
// int because each row type has its own field enum, so the caller must take it from the enum that
// belongs to the section.
void setField(ConfigDocument &document, SectionId id, int row, int field, const QString &text)
{
    ConfigItem item = document.section(id)->rowAt(row);
    std::visit([&](auto &fields) { fields.setField(std::size_t(field), text); }, item);
    document.section(id)->replaceAt(row, item);
}

// A program folder without any scan results. Both objects are static because the folder is deleted
// when its QTemporaryDir goes, and the returned reference has to stay valid for the cases that use
// it.
const QString &unscanned()
{
    static QTemporaryDir empty;
    static const QString path = empty.path();
    return path;
}

// The table behind findsWhatIsWrong(). It is built once and stays in place, so the data function
// can hand out an index and the test can look up the same case by it. Expected messages mostly
// come from CheckTexts, so a new wording there needs no change here; those written out below pin
// the exact text.
const QList<Case> &cases()
{
    using namespace CheckTexts;
    static const QList<Case> list = {
        {"a clean setup", [](ConfigDocument &, CheckInput &) {}, {}},
        {"a map the scan does not know, with a near name",
         [](ConfigDocument &d, CheckInput &) { setField(d, SectionId::Maps, 1, MapRow::MapName, "q3dm2"); },
         {{Severity::Error, SectionId::Maps, 1, unknownMap("q3dm2", "q3dm1")}}},
        {"a map far from every known one",
         [](ConfigDocument &d, CheckInput &) { setField(d, SectionId::Maps, 1, MapRow::MapName, "zzzzzz"); },
         {{Severity::Error, SectionId::Maps, 1, unknownMap("zzzzzz", "")}}},
        {"map names in other letter case are the same map",
         [](ConfigDocument &d, CheckInput &) { setField(d, SectionId::Maps, 1, MapRow::MapName, "Q3DM1"); },
         {}},
        {"a gametype the arena does not list",
         [](ConfigDocument &d, CheckInput &) { setField(d, SectionId::Maps, 2, MapRow::Gametype, "FFA"); },
         {{Severity::Warning, SectionId::Maps, 2, gametypeNotInArena("q3ctf1", "FFA", "CTF")}}},
        {"a map whose arena lists no type takes any gametype",
         [](ConfigDocument &d, CheckInput &) {
             // Maplist.dat has "escaped" without a type line, so there is no list that Harvester
             // could be missing from.
             setField(d, SectionId::Maps, 2, MapRow::MapName, "escaped");
             setField(d, SectionId::Maps, 2, MapRow::Gametype, "Harvester");
         },
         {}},
        {"a map without limits",
         [](ConfigDocument &d, CheckInput &) {
             // Zero, empty and a word that is no number all count as no limit. The three must go
             // together: the clean maps each have one limit of 0 and give no finding.
             setField(d, SectionId::Maps, 1, MapRow::Timelimit, "0");
             setField(d, SectionId::Maps, 1, MapRow::Fraglimit, "");
             setField(d, SectionId::Maps, 1, MapRow::Capturelimit, "none");
         },
         {{Severity::Warning, SectionId::Maps, 1, neverEnds("q3dm1")}}},
        {"an empty rotation",
         [](ConfigDocument &d, CheckInput &) { d.section(SectionId::Maps)->clear(); },
         {{Severity::Error, SectionId::Maps, 0, kEmptyRotation}}},
        {"nothing scanned: the maps and bots are not checked, the cvar names against the built-in catalogue",
         [](ConfigDocument &d, CheckInput &input) {
             // Replaces the scanned home folder. The unknown map and bot below then give no errors
             // of their own, just one warning at row 0 of each tab, while the misspelt cvar is
             // still found.
             input.programFolder = unscanned();
             setField(d, SectionId::Maps, 1, MapRow::MapName, "anything");
             setField(d, SectionId::Manual_Bots, 1, BotRow::Model, "Anyone");
             setField(d, SectionId::Server, 1, CvarRow::Cvar, "sv_maxclient");
         },
         {{Severity::Warning, SectionId::Server, 1, unknownCvar("sv_maxclient", "sv_maxclients")},
          {Severity::Warning, SectionId::Manual_Bots, 0, kBotsNotScanned},
          {Severity::Warning, SectionId::Maps, 0, kMapsNotScanned}}},
        {"control characters in a value, a bot and a rotation entry",
         [](ConfigDocument &d, CheckInput &) {
             // QStringLiteral keeps the text behind the NUL. A plain literal would be converted up
             // to the NUL, giving "My", and the case would test nothing.
             setValue(d, SectionId::Server, 1, QStringLiteral("My\u0000Server"));
             setField(d, SectionId::Manual_Bots, 1, BotRow::Name, QStringLiteral("^1Sarge\u001b[2J"));
             setField(d, SectionId::Maps, 1, MapRow::Gametype, QStringLiteral("FFA\r"));
         },
         {{Severity::Error, SectionId::Server, 1,
           "The value of sv_hostname holds the control character \\x00 (a NUL byte), where the server stops "
           "reading its config. Remove it."},
          {Severity::Error, SectionId::Manual_Bots, 1,
           "The bot's name \"^1Sarge\\x1b[2J\" holds the control character \\x1b, which the server does not "
           "read as text: the server must not get it. Change it, or remove the row."},
          {Severity::Error, SectionId::Maps, 1,
           "The gametype holds the control character \\x0d, which the server does not read as text. Remove "
           "it."}}},
        {"names that would give the server a command of its own",
         [](ConfigDocument &d, CheckInput &) {
             // The blanks inside the name are kept in the message. A name like this gives two
             // findings for its row, first the ";" and then the unknown name, and it is too far
             // from any known map for a suggestion.
             setField(d, SectionId::Maps, 1, MapRow::MapName,
                      "q3dm1" + QString(20, u' ') + ";rconpassword x");
             setField(d, SectionId::Manual_Bots, 1, BotRow::Model, "Sarge;rconpassword y");
         },
         {{Severity::Error, SectionId::Manual_Bots, 1,
           "The bot's character \"Sarge;rconpassword y\" holds \";\", which would start another console "
           "command: the server must not get it. Change it, or remove the row."},
          {Severity::Error, SectionId::Manual_Bots, 1, unknownBot("Sarge;rconpassword y", "")},
          {Severity::Error, SectionId::Maps, 1,
           "The map name \"q3dm1                    ;rconpassword x\" holds \";\", which would start another "
           "console command: the server must not get it. Change it, or remove the row."},
          {Severity::Error, SectionId::Maps, 1, unknownMap("q3dm1                    ;rconpassword x", "")}}},
        {"a bot the game does not define",
         [](ConfigDocument &d, CheckInput &) {
             // The blanks around the name are dropped before the lookup, so the message has
             // "Grunty", which is one letter away from the scanned Grunt.
             setField(d, SectionId::Manual_Bots, 2, BotRow::Model, " Grunty ");
         },
         {{Severity::Error, SectionId::Manual_Bots, 2, unknownBot("Grunty", "Grunt")}}},
        {"bot names in other letter case are the same bot",
         [](ConfigDocument &d, CheckInput &) {
             // The scan has this bot as "Sarge"; just the letter case differs.
             setField(d, SectionId::Manual_Bots, 1, BotRow::Model, "sARGE");
         },
         {}},
        {"more bots than slots",
         [](ConfigDocument &d, CheckInput &) { setValue(d, SectionId::Server, 2, "1"); },
         {{Severity::Error, SectionId::Manual_Bots, 2, tooManyBots(2, 1)}}},
        {"a cvar the catalogue does not know",
         [](ConfigDocument &d, CheckInput &) {
             // Renaming this row also takes the slot count out of the setup. The two bots then
             // give no finding about slots: without a count there is nothing to exceed.
             setField(d, SectionId::Server, 2, CvarRow::Cvar, "sv_maxclient");
         },
         {{Severity::Warning, SectionId::Server, 2, unknownCvar("sv_maxclient", "sv_maxclients")}}},
        {"a MOD's own cvars are not looked up",
         [](ConfigDocument &d, CheckInput &) {
             // osp_mode is not in the Cvars.dat written for these tests, so in another cvar tab it
             // would be reported as unknown.
             d.section(SectionId::Q3Mod)->insertAt(1, CvarRow{"set", "osp_mode", "1", "", "", ""});
         },
         {}},
        {"the same cvar in two rows",
         [](ConfigDocument &d, CheckInput &) {
             // Names are compared without regard to letter case. The finding sits on the Server
             // row and points to the second place, with the name as it is spelt there.
             d.section(SectionId::Game)->insertAt(1, CvarRow{"seta", "SV_HOSTNAME", "Other", "", "", ""});
         },
         {{Severity::Warning, SectionId::Server, 1, setAgain("SV_HOSTNAME", "Game", 1)}}},
        {"a row switched off sets nothing",
         [](ConfigDocument &d, CheckInput &) {
             // The name is the same as in Server row 1; the "//" in place of a set command is what
             // spares it from the finding about a second row.
             d.section(SectionId::Game)->insertAt(1, CvarRow{"//", "sv_hostname", "Other", "", "", ""});
         },
         {}},
        {"a double quote in a value",
         [](ConfigDocument &d, CheckInput &) { setValue(d, SectionId::Server, 1, "My \"Server\""); },
         {{Severity::Error, SectionId::Server, 1,
           "The value of sv_hostname holds a double quote, which ends its quoted text early and breaks the "
           "generated line. Remove the double quote."}}},
        {"a port above 65535",
         [](ConfigDocument &d, CheckInput &) { setValue(d, SectionId::CommandLine, 2, "70000"); },
         {{Severity::Error, SectionId::CommandLine, 2, badPort("70000")}}},
        {"a port of 0",
         [](ConfigDocument &d, CheckInput &) { setValue(d, SectionId::CommandLine, 2, "0"); },
         {{Severity::Error, SectionId::CommandLine, 2, badPort("0")}}},
        {"an empty rcon password",
         [](ConfigDocument &d, CheckInput &) { setValue(d, SectionId::Server, 3, ""); },
         {{Severity::Warning, SectionId::Server, 3, kNoRconPassword}}},
        {"the rcon row switched off",
         [](ConfigDocument &d, CheckInput &) { setField(d, SectionId::Server, 3, CvarRow::SetType, "//"); },
         {{Severity::Warning, SectionId::Server, 3, kNoRconPassword}}},
        {"no rcon row at all",
         [](ConfigDocument &d, CheckInput &) { d.section(SectionId::Server)->removeAt(3); },
         {{Severity::Warning, SectionId::Server, 0, kNoRconPassword}}},
        {"the built-in rcon password",
         [](ConfigDocument &d, CheckInput &) {
             // Taken from the constant, so the case follows if the built-in password changes. It
             // is an error, where an empty password is a warning.
             setValue(d, SectionId::Server, 3, RemoteTexts::kDefaultPassword);
         },
         {{Severity::Error, SectionId::Server, 3, kDefaultRconPassword}}},
        {"a MOD directory the game folder lacks",
         [](ConfigDocument &, CheckInput &input) { input.modDir = "osp"; },
         {{Severity::Error, SectionId::CommandLine, 0, modMissing("osp")}}},
        {"findings in tab and row order",
         [](ConfigDocument &d, CheckInput &) {
             // The changes are made from the last tab to the first, the reverse of the expected
             // findings, so the order of the result cannot come from the order of the edits. The
             // port "x" is no number and is reported like one out of range.
             setField(d, SectionId::Maps, 2, MapRow::MapName, "q3ctf9");
             setValue(d, SectionId::Server, 3, "");
             setValue(d, SectionId::CommandLine, 2, "x");
         },
         {{Severity::Error, SectionId::CommandLine, 2, badPort("x")},
          {Severity::Warning, SectionId::Server, 3, kNoRconPassword},
          {Severity::Error, SectionId::Maps, 2, unknownMap("q3ctf9", "q3ctf1")}}},
    };
    return list;
}

} // namespace

// Runs the check on documents built in memory against folders written once for the whole class. A
// test fills its own document, so the changes of one case do not reach the next; the folders under
// m_tmp are shared and must stay as initTestCase() left them.
class TstConfigCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    // The clean setup: every finding of a case comes from its change alone.
    static void fill(ConfigDocument &d)
    {
        // Appends cvar rows to one section, each wrapped as the variant that the section stores.
        auto cvars = [&](SectionId id, const QList<CvarRow> &rows) {
            for (const CvarRow &row : rows)
                d.section(id)->appendLoaded(ConfigItem(row));
        };
        // The cases address these rows by number, here the port as row 2. A row added or moved in
        // this setup shifts the numbers in the table above.
        cvars(SectionId::CommandLine,
              {{"+set", "dedicated", "1", "", "", ""}, {"+set", "net_port", "27961", "", "", ""}});
        // rconPassword is spelt otherwise than in Cvars.dat, so the clean case also shows that
        // catalogue lookups ignore letter case. The last row is a switched-off separator without a
        // cvar name and must give no finding. Four slots are enough for the two bots below.
        cvars(SectionId::Server, {{"set", "sv_hostname", "Test", "", "", ""},
                                  {"set", "sv_maxclients", "4", "", "", ""},
                                  {"set", "rconPassword", "s3cret", "", "", ""},
                                  {"//", "", "-----", "-----", "", ""}});
        // This name is not in Cvars.dat either, and the clean case still expects silence about it.
        cvars(SectionId::pb, {{"set", "pb_sv_kicklen", "2", "", "", ""}});
        // The first field is the displayed name and may hold a colour code; the second, the
        // character, is what is looked up among the scanned bots.
        d.section(SectionId::Manual_Bots)->appendLoaded(BotRow{"^1Sarge", "Sarge", "Hardcore", "red", "0"});
        d.section(SectionId::Manual_Bots)->appendLoaded(BotRow{"Grunt", "Grunt", "Hardcore", "blue", "0"});
        // FFA is one of the two types that Maplist.dat gives for q3dm1, "ffa tourney", so a match
        // with one word of the list is enough, in either letter case.
        d.section(SectionId::Maps)->appendLoaded(MapRow{"q3dm1", "15", "20", "0", "FFA"});
        d.section(SectionId::Maps)->appendLoaded(MapRow{"q3ctf1", "10", "0", "8", "CTF"});
    }

private Q_SLOTS:
    // Runs once before the tests; if a step fails here, none of them runs.
    void initTestCase()
    {
        // What the scans and the seeding leave in a program folder.
        QVERIFY(QDir().mkpath(path("home/botnames")));
        QVERIFY(writeBytes(
            path("home/Maplist.dat"),
            crlf({"{", "map                    \"q3dm1\"", "type                   \"ffa tourney\"", "}", "",
                  "{", "map                    \"q3ctf1\"", "type                   \"ctf\"", "}", "", "{",
                  "map                    \"escaped\"", "}", ""})));
        // Two layouts on purpose: a quoted name in a block of several lines, and a bare name in a
        // block on one line. The clean setup uses both bots, so both must be read.
        QVERIFY(writeBytes(path("home/botnames/baseq3.txt"),
                           "{\n name \"Sarge\"\n model sarge\n}\n{ name Grunt }\n"));
        // Holds just the names that the Command Line and Server tabs of the clean setup use.
        QVERIFY(writeBytes(path("home/Cvars.dat"),
                           crlf({"dedicated", "net_port", "sv_hostname", "sv_maxclients", "rconpassword"})));
        QVERIFY(QDir().mkpath(path("game/baseq3")));
        // Without the game's archives each case would also report missing ones. No osp folder is
        // made, which the case of the missing MOD directory relies on.
        QVERIFY(writeGameArchives(path("game")));
    }

    // The game's own archives, in game folders made here: what is missing, and
    // an added pack that brings a map another archive has.
    void theGameArchives_data()
    {
        QTest::addColumn<QStringList>("archives"); // relative path, then its maps joined by ","
        QTest::addColumn<QStringList>("findings");
        // Entries come in pairs, an archive and its maps, so a cut with mid() has to fall on an
        // even index.
        const QStringList quake3{"baseq3/pak0.pk3", "q3dm1", "baseq3/pak1.pk3", "", "baseq3/pak2.pk3", "",
                                 "baseq3/pak3.pk3", "", "baseq3/pak4.pk3", "", "baseq3/pak5.pk3", "",
                                 "baseq3/pak6.pk3", "", "baseq3/pak7.pk3", "", "baseq3/pak8.pk3", ""};
        QTest::newRow("the whole game") << quake3 << QStringList{};
        // Dropping the first two entries takes out pak0 with its map. This is an error, while
        // missing patches are a warning.
        QTest::newRow("no pak0") << quake3.mid(2)
                                 << QStringList{"d.frk:Command Line:0: error: " +
                                                CheckTexts::baseArchiveMissing("baseq3/pak0.pk3")};
        // Four entries are pak0 and pak1. The seven others are named together in one warning, not
        // in one each.
        QTest::newRow("no point release") << quake3.mid(0, 4)
                                          << QStringList{"d.frk:Command Line:0: warning: " +
                                                         CheckTexts::patchArchivesMissing(
                                                             {"baseq3/pak2.pk3", "baseq3/pak3.pk3", "baseq3/pak4.pk3",
                                                              "baseq3/pak5.pk3", "baseq3/pak6.pk3", "baseq3/pak7.pk3",
                                                              "baseq3/pak8.pk3"},
                                                             false)};
        // The added pack has two maps, but remix is in no other archive, so q3dm1 alone is
        // reported.
        QTest::newRow("a pack with a map the game has")
            << quake3 + QStringList{"baseq3/zz-q3dm1-remix.pk3", "q3dm1,remix"}
            << QStringList{"d.frk:Maps:0: warning: " + CheckTexts::mapInTwoArchives("q3dm1", "baseq3/pak0.pk3",
                                                                                     "baseq3/zz-q3dm1-remix.pk3")};
        const QStringList openArena{"baseoa/pak0.pk3", "", "baseoa/pak1-maps.pk3", "oa_dm1",
                                    "baseoa/pak2-players.pk3", "", "baseoa/pak2-players-mature.pk3", "",
                                    "baseoa/pak4-textures.pk3", "", "baseoa/pak5-TA.pk3", "",
                                    "baseoa/pak6-misc.pk3", "", "baseoa/pak6-patch085.pk3", "oa_dm1",
                                    "baseoa/pak6-patch088.pk3", "oa_dm1"};
        // OpenArena's patches carry its maps again: that is the game itself.
        QTest::newRow("OpenArena") << openArena << QStringList{};
        // Fourteen entries are the first seven archives, up to pak6-misc, so exactly the two
        // patches are missing.
        QTest::newRow("OpenArena without its patches")
            << openArena.mid(0, 14)
            << QStringList{"d.frk:Command Line:0: warning: " +
                           CheckTexts::patchArchivesMissing({"baseoa/pak6-patch085.pk3", "baseoa/pak6-patch088.pk3"},
                                                            true)};
    }
    // Builds a game folder from the pairs, then checks the clean document against it. As the
    // document gives no findings of its own, whatever is found comes from the archives.
    void theGameArchives()
    {
        QFETCH(QStringList, archives);
        QFETCH(QStringList, findings);
        QTemporaryDir game;
        // Steps from pair to pair; the bound keeps archives[i + 1] inside the list.
        for (qsizetype i = 0; i + 1 < archives.size(); i += 2) {
            ZipWriter pak;
            // Without SkipEmptyParts an empty map list would split into one empty name and add a
            // "maps/.bsp".
            for (const QString &map : archives[i + 1].split(',', Qt::SkipEmptyParts))
                pak.add("maps/" + map.toLatin1() + ".bsp", "IBSP");
            // The folder has to be there before the archive is saved into it.
            QVERIFY(QDir().mkpath(QFileInfo(game.filePath(archives[i])).path()));
            QVERIFY(pak.save(game.filePath(archives[i])));
        }
        ConfigDocument document;
        fill(document);
        CheckInput input;
        input.document = &document;
        // The known maps come from this scan and not from the archives made above, so the rotation
        // stays valid even where q3ctf1 is in none of them.
        input.programFolder = path("home");
        input.gameFolder = game.path() + "/";
        // The mod directory follows from the archives just written: a baseoa folder exists only
        // for the OpenArena rows.
        input.modDir = QFileInfo::exists(game.filePath("baseoa")) ? "baseoa" : "baseq3";
        QStringList got;
        for (const CheckFinding &f : ConfigCheck(input))
            got.append(findingLine("d.frk", f));
        QCOMPARE(got, findings);
    }

    void findsWhatIsWrong_data()
    {
        QTest::addColumn<int>("index");
        // An index is a type the test table takes as it is, whereas a Case would have to be
        // registered as a metatype.
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }
    void findsWhatIsWrong()
    {
        QFETCH(int, index);
        const Case &c = cases()[index];
        ConfigDocument document;
        fill(document);
        CheckInput input;
        input.document = &document;
        input.programFolder = path("home");
        input.gameFolder = path("game") + "/";
        // Has to come last, since a case may replace the folders or the mod directory set above.
        c.change(document, input);
        const QList<CheckFinding> found = ConfigCheck(input);
        QStringList got;
        QStringList want;
        // Both sides are turned into lines, so a mismatch shows readable text, and one comparison
        // covers severity, tab, row and message.
        for (const CheckFinding &f : found)
            got.append(findingLine("d.frk", f));
        for (const CheckFinding &f : c.expected)
            want.append(findingLine("d.frk", f));
        QCOMPARE(got, want);
    }

    void linesAndExitCodes()
    {
        const CheckFinding warning{Severity::Warning, SectionId::Bots_Settings, 3, "m"};
        const CheckFinding error{Severity::Error, SectionId::CommandLine, 0, "n"};
        QCOMPARE(findingLine("Data/x.frk", warning), QStringLiteral("Data/x.frk:Bot Settings:3: warning: m"));
        QCOMPARE(findingLine("x.frk", error), QStringLiteral("x.frk:Command Line:0: error: n"));
        // The worst finding decides: 0 for none, 1 for warnings however many, 2 as soon as there
        // is an error.
        QCOMPARE(checkExitCode({}), 0);
        QCOMPARE(checkExitCode({warning, warning}), 1);
        QCOMPARE(checkExitCode({warning, error}), 2);
    }

    void nearestNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nearest");
        QTest::newRow("one letter missing") << "sv_maxclient"
                                            << "sv_maxclients";
        // One letter short as well as in capitals; the known name is returned in its own spelling.
        QTest::newRow("other case") << "SV_HOSTNAM"
                                    << "sv_hostname";
        // It begins with the known g_speed but is ten letters longer, so a shared start is not
        // enough.
        QTest::newRow("too far") << "g_speedy_gonzales"
                                 << "";
        // "xa" is two edits away: one letter changed and one dropped. That is too much for a name
        // of three letters.
        QTest::newRow("a short name needs a close match") << "xyz"
                                                          << "";
    }
    void nearestNames()
    {
        QFETCH(QString, name);
        QTEST(nearestName(name, {"sv_hostname", "sv_maxclients", "g_speed", "xa"}), "nearest");
    }
};

QTEST_GUILESS_MAIN(TstConfigCheck)
#include "tst_ConfigCheck.moc"
