// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "launch/WriteServerConfig.h"
#include "platform/BuildInfo.h"
#include "platform/Cp1252.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Runs the config generator on small documents and compares what it leaves behind: the files byte
// for byte, the game's arguments, the map command and the error fields. Each test builds a
// ConfigDocument with add, wraps it with input and calls WriteServerConfig, which writes into a
// temporary folder shared by the tests and emptied before each run. The first tests cover the
// blocks and the map rotation, the later ones the characters a field may hold, the input that is
// refused, and output that cannot be written.
Q_DECLARE_METATYPE(ConfigItem)

namespace {

// Appends the row: insertAt counts from 1, so count() + 1 is the place after the last one. A
// failed QVERIFY leaves only this helper; the test is marked as failed, but its caller runs on.
void add(ConfigDocument &doc, SectionId id, const ConfigItem &item)
{
    SectionModel *s = doc.section(id);
    QVERIFY(s->insertAt(s->count() + 1, item));
}

// Description and help are the same for all rows made here, so a row is told apart by its set
// type, name and value.
CvarRow cvar(const QString &setType, const QString &name, const QString &value)
{
    return CvarRow{setType, name, value, QStringLiteral("description"), QStringLiteral("help"), QString()};
}

// A document that reaches every block of the generated config.
void fillEveryBlock(ConfigDocument &doc)
{
    using S = SectionId;
    add(doc, S::CommandLine, cvar("+set", "dedicated", "2"));
    // The set type "//" switches a row off, so sv_pure must be missing from the game's arguments.
    add(doc, S::CommandLine, cvar("//", "sv_pure", "0"));
    // The mixed case is wanted: the name comes out as sv_cheats, and its value 1 turns the map
    // command into devmap.
    add(doc, S::CommandLine, cvar("+set", "SV_Cheats", "1"));
    // This row switches Punk Buster on, without which the pb rows further down would not be
    // written to pbsv.cfg.
    add(doc, S::CommandLine, cvar("+set", "sv_punkBuster", "1"));
    // Single quotes are allowed inside a value and are kept as they are; a double quote would be
    // refused.
    add(doc, S::CommandLine, cvar("+set", "sv_hostname", "My 'Q3' Server"));
    add(doc, S::Server, cvar("set", "sv_maxClients", "16"));
    // A row without a name, with nothing but dashes for its value and description.
    add(doc, S::Server, CvarRow{"//", "", QString(40, u'-'), QString(55, u'-'), "", ""});
    add(doc, S::Server, cvar("seta", "g_motd", "Welcome ^1all"));
    add(doc, S::Game, cvar("//", "fraglimit", "20"));
    add(doc, S::Bots_Settings, cvar("set", "bot_minplayers", "4"));
    add(doc, S::Q3Mod, cvar("set", "server_ospauth", "1"));
    // The é is outside ASCII and takes one byte in Cp1252, so the golden file also pins the
    // encoding.
    add(doc, S::Info, cvar("sets", ".Admin", "Ren\u00E9"));
    add(doc, S::Maps, MapRow{"q3dm1", "20", "0", "0", "FFA"});
    // The fields after the map's name are the time, frag and capture limits, so here the frag
    // limit is left empty.
    add(doc, S::Maps, MapRow{"q3ctf1", "15", "", "8", "CTF"});
    add(doc, S::Maps, MapRow{"q3tourney2", "10", "10", "0", "Don't use in map rotation"});
    // Lower case on purpose, next to the FFA of the first map.
    add(doc, S::Maps, MapRow{"mymap", "5", "5", "0", "ffa"});
    // The blanks around the character's name are trimmed before it is written.
    add(doc, S::Manual_Bots, BotRow{"^1Killer", "  Sarge ", "Hardcore", "red", "0"});
    add(doc, S::Manual_Bots, BotRow{"Visor", "Visor", "Godlike", "blue", "20"});
    // The name ends in a blank and the last field is empty, two edge cases in one row.
    add(doc, S::Manual_Bots, BotRow{"^4A ^2B ", "Anarki", "I Can Win", "blue", ""});
    add(doc, S::pb, cvar("set", "pb_sv_KickLen", "2"));
    add(doc, S::pb, cvar("//", "pb_sv_x", "1"));
}

// Splits at CRLF only, so a lone line feed would stay inside its line and make a comparison fail.
// The last CRLF leaves one empty piece behind, which is dropped: "a", CRLF, "b", CRLF gives a and
// b. Just one piece goes, so a blank line at the end of a file still shows.
QStringList lines(const QByteArray &bytes)
{
    QStringList out = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

// The tests share m_tmp as their output folder. Nothing carries over from one to the next, because
// init empties it, so a test that needs an older file has to write it itself.
class TstWriteServerConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString out(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    // Keeps the address of the document, not a copy, so the document must outlive the input, and
    // rows added later are still seen by the run. The letter d is why the rotation variables below
    // are called d1, d2 and so on.
    ServerConfigInput input(const ConfigDocument &doc, const QString &mod = QStringLiteral("baseq3")) const
    {
        ServerConfigInput in;
        in.document = &doc;
        in.current_mod_dir = mod;
        in.rotation_letter = QStringLiteral("d");
        in.output_folder = m_tmp.path();
        return in;
    }

    // The rotation lines of a run, between the MAPS markers.
    QStringList rotationLines() const
    {
        // Reads the file of the last run, so WriteServerConfig must have written both markers
        // before this is called.
        const QStringList all = lines(readBytes(out("Fragkit.cfg")));
        const qsizetype begin =
            all.indexOf(QStringLiteral("//---[MAPS]------------------------------------------>>"));
        const qsizetype end =
            all.indexOf(QStringLiteral("//---[END MAPS]-------------------------------------->>"));
        return all.mid(begin + 1, end - begin - 1);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        // removeRecursively deletes the folder itself too, so it has to be made again.
        QDir().mkpath(m_tmp.path());
    }

    void everyBlockMatchesTheGoldenFiles_data()
    {
        QTest::addColumn<bool>("withCommandLine");
        QTest::addColumn<QString>("golden");
        QTest::newRow("for the game") << false << "launch/every_block.cfg";
        QTest::newRow("for viewing") << true << "launch/every_block.view.cfg";
    }
    void everyBlockMatchesTheGoldenFiles()
    {
        QFETCH(bool, withCommandLine);
        QFETCH(QString, golden);
        // Checked first, so that a build with another address fails here with a clear reason and
        // not in the byte comparison.
        QCOMPARE(homePageAddress(), QStringLiteral("https://fragkit.org/")); // the golden files' address
        ConfigDocument doc;
        fillEveryBlock(doc);
        ServerConfigInput in = input(doc, QStringLiteral("osp"));
        in.exec_cfg_files = QStringList{"server.cfg", "maps.cfg"};
        in.with_command_line_block = withCommandLine;
        const ServerConfigResult r = WriteServerConfig(in);
        QVERIFY2(r.ok, qPrintable(r.last_error_message));
        // The arguments follow the order of the rows, with names in lower case and values in
        // quotes. Each one ends in a blank, the last one too.
        QCOMPARE(r.game_arguments,
                 QStringLiteral("+set fs_game osp +set dedicated \"2\" +set sv_cheats \"1\" "
                                "+set sv_punkbuster \"1\" +set sv_hostname \"My 'Q3' Server\" "));
        QCOMPARE(r.map_command, QStringLiteral("devmap "));
        FRAGKIT_COMPARE_BYTES(readBytes(out("Fragkit.cfg")), readBytes(fixture(golden)));
        // Compared for both data rows: the block for viewing changes Fragkit.cfg but not this
        // file.
        FRAGKIT_COMPARE_BYTES(readBytes(out("pbsv.cfg")), readBytes(fixture("launch/every_block.pbsv.cfg")));
    }

    void fsGameArgument_data()
    {
        QTest::addColumn<QString>("mod");
        QTest::addColumn<QString>("arguments");
        // The argument stays, but with nothing after the variable's name.
        QTest::newRow("baseq3 has no value") << "baseq3"
                                             << "+set fs_game +set dedicated \"1\" ";
        QTest::newRow("a MOD") << "osp"
                               << "+set fs_game osp +set dedicated \"1\" ";
        // The comparison with baseq3 is exact, so another spelling counts as a MOD and is passed
        // on.
        QTest::newRow("case counts") << "BaseQ3"
                                     << "+set fs_game BaseQ3 +set dedicated \"1\" ";
    }
    void fsGameArgument()
    {
        QFETCH(QString, mod);
        ConfigDocument doc;
        add(doc, SectionId::CommandLine, cvar("+set", "dedicated", "1"));
        add(doc, SectionId::Maps, MapRow{"q3dm1", "1", "2", "3", ""});
        const ServerConfigResult r = WriteServerConfig(input(doc, mod));
        QVERIFY(r.ok);
        QTEST(r.game_arguments, "arguments");
    }

    void rotation_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("cheats"); // value of an sv_cheats row; "off" for a switched-off row
        QTest::addColumn<QStringList>("gametypes");
        QTest::addColumn<QStringList>("expected");
        // The only map names itself as the next one, so the server plays it again and again. The
        // last line starts the rotation.
        QTest::newRow("single map")
            << "d"
            << "" << QStringList{"Team"}
            << QStringList{
                   "set d1 \"set g_gametype 3 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "map m1 ; set nextmap vstr d1\"",
                   "vstr d1"};
        // The number is the gametype's place in the list, counted from 0: Tournament is 1, FFA 2
        // and Team 3.
        QTest::newRow("FFA is the list's position 2")
            << "d"
            << "" << QStringList{"FFA"}
            << QStringList{
                   "set d1 \"set g_gametype 2 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "map m1 ; set nextmap vstr d1\"",
                   "vstr d1"};
        // Without a letter the variables are bare numbers. Two maps show the ring: 1 leads to 2,
        // and the last one leads back to 1.
        QTest::newRow("empty letter")
            << ""
            << "" << QStringList{"Tournament", "One Flag CTF"}
            << QStringList{
                   "set 1 \"set g_gametype 1 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "map m1 ; set nextmap vstr 2\"",
                   "set 2 \"set g_gametype 5 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "map m2 ; set nextmap vstr 1\"",
                   "vstr 1"};
        // With sv_cheats at 1, each map is loaded by devmap in place of map.
        QTest::newRow("cheats on")
            << "x"
            << "1" << QStringList{"Overload"}
            << QStringList{
                   "set x1 \"set g_gametype 6 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "devmap m1 ; set nextmap vstr x1\"",
                   "vstr x1"};
        // The value must be exactly 1; it is not trimmed first, so the command stays map.
        QTest::newRow("cheats with a blank")
            << "d"
            << " 1" << QStringList{"Harvester"}
            << QStringList{
                   "set d1 \"set g_gametype 7 ; set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; "
                   "map m1 ; set nextmap vstr d1\"",
                   "vstr d1"};
        // A switched-off row does not count even though its value is 1. The empty gametype also
        // shows that g_gametype is then left out altogether.
        QTest::newRow("cheats switched off")
            << "d"
            << "off" << QStringList{""}
            << QStringList{"set d1 \"set capturelimit 3 ; set timelimit 1 ; set fraglimit 2 ; map m1 ; set "
                           "nextmap vstr d1\"",
                           "vstr d1"};
    }
    void rotation()
    {
        QFETCH(QString, letter);
        QFETCH(QString, cheats);
        QFETCH(QStringList, gametypes);
        ConfigDocument doc;
        // "off" is this test's own word for a row of set type "//" with the value 1; an empty text
        // adds no row at all.
        if (cheats == "off")
            add(doc, SectionId::CommandLine, cvar("//", "sv_cheats", "1"));
        else if (!cheats.isEmpty())
            add(doc, SectionId::CommandLine, cvar("+set", "sv_cheats", cheats));
        // The maps are called m1, m2 and so on. Their limits 1, 2 and 3 all differ, so a mix-up
        // would show: time is 1, frags 2 and captures 3, though the captures are written first.
        for (int i = 0; i < gametypes.size(); ++i)
            add(doc, SectionId::Maps, MapRow{QStringLiteral("m%1").arg(i + 1), "1", "2", "3", gametypes[i]});
        ServerConfigInput in = input(doc);
        in.rotation_letter = letter;
        QFETCH(QStringList, expected);
        QVERIFY(WriteServerConfig(in).ok);
        QCOMPARE(rotationLines(), expected);
    }

    void lastCheatsRowDecides()
    {
        // Both rows are switched on and disagree, so the answer depends on their order: the later
        // 0 beats the earlier 1.
        ConfigDocument doc;
        add(doc, SectionId::CommandLine, cvar("+set", "sv_cheats", "1"));
        add(doc, SectionId::CommandLine, cvar("+set", "sv_cheats", "0"));
        add(doc, SectionId::Maps, MapRow{"m1", "1", "2", "3", ""});
        const ServerConfigResult r = WriteServerConfig(input(doc));
        QCOMPARE(r.map_command, QStringLiteral("map "));
    }

    void emptyRotationStopsAtTheMapsMarker()
    {
        ConfigDocument doc;
        add(doc, SectionId::Server, cvar("set", "sv_hostname", "x"));
        const ServerConfigResult r = WriteServerConfig(input(doc));
        // needs_maps tells this stop apart from a refused name or a file that cannot be written.
        QVERIFY(!r.ok);
        QVERIFY(r.needs_maps);
        QCOMPARE(r.last_error_message, QStringLiteral("Please add maps first"));
        const QByteArray written = readBytes(out("Fragkit.cfg"));
        // The marker is the very end of the file: no closing marker and no later block follow it.
        QVERIFY(written.endsWith("//---[MAPS]------------------------------------------>>\r\n"));
        // What comes before the maps is already written, unlike a refused run, which leaves the
        // old file as it was.
        QVERIFY(written.contains("set sv_hostname \"x\" \r\n"));
    }

    void punkBusterConfigOnlyWhenSwitchedOn_data()
    {
        QTest::addColumn<QString>("setType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        QTest::newRow("on") << "+set"
                            << "1" << true;
        QTest::newRow("off") << "+set"
                             << "0" << false;
        // As with the cheats, a value of blank and 1 does not switch it on.
        QTest::newRow("leading blank") << "+set"
                                       << " 1" << false;
        QTest::newRow("switched off row") << "//"
                                          << "1" << false;
    }
    void punkBusterConfigOnlyWhenSwitchedOn()
    {
        QFETCH(QString, setType);
        QFETCH(QString, value);
        QFETCH(bool, written);
        // A file from an earlier run makes both results visible: it is replaced when Punk Buster
        // is on and left untouched when it is off.
        writeBytes(out("pbsv.cfg"), "earlier run\r\n");
        ConfigDocument doc;
        // Upper case, to show that the generator finds the row whatever the case of its name.
        add(doc, SectionId::CommandLine, cvar(setType, "SV_PUNKBUSTER", value));
        add(doc, SectionId::pb, cvar("set", "pb_sv_enable", ""));
        add(doc, SectionId::Maps, MapRow{"m1", "1", "2", "3", ""});
        QVERIFY(WriteServerConfig(input(doc)).ok);
        // An empty value is written as a pair of quotes, not left out.
        QCOMPARE(readBytes(out("pbsv.cfg")),
                 written ? QByteArray(";Generated by Fragkit\r\nset pb_sv_enable \"\" \r\n")
                         : QByteArray("earlier run\r\n"));
        // Holds for all rows: the pb section never ends up in the main config, on or off.
        QVERIFY(!readBytes(out("Fragkit.cfg")).contains("pb_sv_enable"));
    }

    void addbotSkillNumbers_data()
    {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QString>("number");
        QTest::newRow("I Can Win") << "I Can Win"
                                   << "1";
        QTest::newRow("Bring It On") << "Bring It On"
                                     << "2";
        QTest::newRow("Hurt Me Plenty") << "Hurt Me Plenty"
                                        << "3";
        QTest::newRow("Hardcore") << "Hardcore"
                                  << "4";
        QTest::newRow("Nightmare!") << "Nightmare!"
                                    << "5";
        // The skill names are matched with their exact case and the exclamation mark; text that
        // matches none is passed on as it is.
        QTest::newRow("any other text as it stands") << "nightmare"
                                                     << "nightmare";
    }
    void addbotSkillNumbers()
    {
        QFETCH(QString, skill);
        QFETCH(QString, number);
        ConfigDocument doc;
        add(doc, SectionId::Maps, MapRow{"m1", "1", "2", "3", ""});
        add(doc, SectionId::Manual_Bots, BotRow{"Name", "Sarge", skill, "red", "10"});
        QVERIFY(WriteServerConfig(input(doc)).ok);
        // The name is the row's first field but goes last in the command, in quotes. As lines
        // gives a list, contains looks for a whole line.
        QVERIFY(lines(readBytes(out("Fragkit.cfg"))).contains("addbot Sarge " + number + " red 10 \"Name\""));
    }

    // Each field the generator checks as it writes takes a character exactly
    // when the console rule does, wherever it stands in the field, and is
    // written as it is (a cvar's name in lower case).
    void everyCharacterIsCheckedAsTheRuleSays_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("a cvar's value") << 0;
        QTest::newRow("a cvar's name") << 1;
        QTest::newRow("a command-line cvar") << 2;
        QTest::newRow("a map name") << 3;
        QTest::newRow("a bot's name") << 4;
        QTest::newRow("a bot's character") << 5;
    }
    void everyCharacterIsCheckedAsTheRuleSays()
    {
        QFETCH(int, field);
        // All of ASCII, control characters included, and three beyond it: é and € have a byte in
        // Cp1252, U+0100 has none. That makes 131 characters at 7 places, so 917 runs for each
        // field.
        QList<char16_t> characters;
        for (char16_t c = 0; c < 0x80; ++c)
            characters.append(c);
        characters << u'\u00e9' << u'\u20ac' << u'\u0100';
        for (const char16_t c : characters) {
            // 0 and 16 are the two ends of the text; the others lie inside it, most of them next
            // to a multiple of eight.
            for (const qsizetype at : {0, 5, 7, 8, 9, 15, 16}) {
                // Capital letters, so that the lower case of a cvar's name can be seen in the line
                // written.
                QString text(17, u'Q');
                text[at] = QChar(c);
                // Indexed by field, so the order must match the numbers in the data function.
                const SectionId section = std::array{
                    SectionId::Server, SectionId::Server,      SectionId::CommandLine,
                    SectionId::Maps,   SectionId::Manual_Bots, SectionId::Manual_Bots}[std::size_t(field)];
                // Fields 1 and 2 build the same row; only the section it goes into differs.
                const ConfigItem row = field == 0   ? ConfigItem(cvar("set", "sv_x", text))
                                       : field <= 2 ? ConfigItem(cvar("set", text, "1"))
                                       : field == 3 ? ConfigItem(MapRow{text, "10", "20", "0", "FFA"})
                                       : field == 4
                                           ? ConfigItem(BotRow{text, "Sarge", "Hardcore", "red", "0"})
                                           : ConfigItem(BotRow{"Bot", text, "Hardcore", "red", "0"});
                ConfigDocument doc;
                // Without a map the run would fail for that reason alone. For field 3 the row
                // under test is the map, and so it becomes d1.
                if (section != SectionId::Maps)
                    add(doc, SectionId::Maps, MapRow{"q3dm1", "10", "20", "0", "FFA"});
                add(doc, section, row);
                const ServerConfigResult result = WriteServerConfig(input(doc));
                const QString where = QStringLiteral("U+%1 at %2").arg(int(c), 4, 16, QChar(u'0')).arg(at);
                // Fails in both directions: when the generator takes what the rule forbids, and
                // when it refuses what the rule allows.
                QVERIFY2(result.ok == ConsoleName::rowIsClean(section, row), qPrintable(where));
                // A refused row has no line to look for, and a command-line cvar goes into the
                // game's arguments.
                if (!result.ok || section == SectionId::CommandLine)
                    continue;
                // FFA gives gametype 2 and Hardcore gives skill 4. Only the bot's character is
                // trimmed, so a blank at place 0 or 16 disappears there but stays in a bot's name.
                const QString line =
                    field == 0   ? "set sv_x \"" + text + "\" "
                    : field == 1 ? "set " + text.toLower() + " \"1\" "
                    : field == 3 ? "set d1 \"set g_gametype 2 ; set capturelimit 0 ; set timelimit 10 ; "
                                   "set fraglimit 20 ; map " +
                                       text + " ; set nextmap vstr d1\""
                    : field == 4 ? "addbot Sarge 4 red 0 \"" + text + "\""
                                 : "addbot " + text.trimmed() + " 4 red 0 \"Bot\"";
                // The line breaks on both sides make this a match of a whole line, and the
                // encoding turns é into its single Cp1252 byte.
                QVERIFY2(readBytes(out("Fragkit.cfg")).contains("\r\n" + Cp1252::encode(line) + "\r\n"),
                         qPrintable(where));
            }
        }
    }

    // A name that would give the server a command of its own, or a value that
    // would break its line, stops the generator before it writes anything.
    void hostileNamesAreRefused_data()
    {
        QTest::addColumn<QString>("mod");
        QTest::addColumn<QStringList>("exec");
        QTest::addColumn<int>("section");
        // QFETCH can only carry a type that Qt's meta-type system knows, hence the
        // Q_DECLARE_METATYPE at the top.
        QTest::addColumn<ConfigItem>("row");
        QTest::addColumn<QString>("place");
        // Goes along with the cases where the MOD directory or a cfg file is at fault, so that the
        // row itself gives no cause for refusal.
        const ConfigItem fine = cvar("set", "sv_hostname", "fine");
        // 6 letters and 120 blanks put the semicolon at index 126, far behind the part of the name
        // one would see.
        const QString padded = "oa_dm1" + QString(120, u' ') + ";rconpassword pwned";
        auto row = [](SectionId id, const ConfigItem &item) { return std::pair(int(id), item); };
        // Rows are counted from 1 in the messages. The test puts one good row each into Command
        // Line, Server and Maps, so a bad one there is row 2; Bots, Info and Punk Buster start
        // empty, so there it is row 1.
        const struct
        {
            const char *name;
            QString mod;
            QStringList exec;
            std::pair<int, ConfigItem> row;
            const char *place;
        } cases[] = {
            {"a map name padded, then ;",
             "baseq3",
             {},
             row(SectionId::Maps, MapRow{padded, "10", "20", "0", "FFA"}),
             "Maps tab, row 2: The map name"},
            {"a bot character with ;",
             "baseq3",
             {},
             row(SectionId::Manual_Bots,
                 BotRow{"Sarge", "sarge;rconpassword pwned2", "Hardcore", "red", "0"}),
             "Bots tab, row 1: The bot's character"},
            {"a quote in a bot's name",
             "baseq3",
             {},
             row(SectionId::Manual_Bots, BotRow{"x\" ; quit ; \"", "Sarge", "Hardcore", "red", "0"}),
             "Bots tab, row 1: The bot's name"},
            {"a line break in a cvar",
             "baseq3",
             {},
             row(SectionId::Server, cvar("set", "g_x\nquit", "1")),
             "Server tab, row 2: The cvar"},
            {"a control character in a limit",
             "baseq3",
             {},
             row(SectionId::Maps, MapRow{"q3dm1", "1\u0007", "20", "0", "FFA"}),
             "Maps tab, row 2: The time limit"},
            {"a name of 200 characters",
             "baseq3",
             {},
             row(SectionId::Maps, MapRow{QString(200, u'm'), "10", "20", "0", "FFA"}),
             "Maps tab, row 2: The map name"},
            {"a quote in a value",
             "baseq3",
             {},
             row(SectionId::Server, cvar("set", "g_motd", "\" ; quit ; \"")),
             "Server tab, row 2: The value of g_motd holds a double quote"},
            {"a quote in a value of the last block",
             "baseq3",
             {},
             row(SectionId::Info, cvar("sets", ".Admin", "x\" ; quit ; \"")),
             "Info tab, row 1: The value of .Admin holds a double quote"},
            {"a Punk Buster cvar with ;",
             "baseq3",
             {},
             row(SectionId::pb, cvar("set", "pb_sv_x;quit", "1")),
             "Punk Buster tab, row 1: The cvar"},
            {"a command-line cvar with +",
             "baseq3",
             {},
             row(SectionId::CommandLine, cvar("+set", "sv_pure+exec", "0")),
             "Command Line tab, row 2: The cvar"},
            {"a backslash in a bot's name",
             "baseq3",
             {},
             row(SectionId::Manual_Bots, BotRow{"x\\y", "Sarge", "Hardcore", "red", "0"}),
             "Bots tab, row 1: The bot's name"},
            {"a bot's name of 100 characters",
             "baseq3",
             {},
             row(SectionId::Manual_Bots, BotRow{QString(100, u'n'), "Sarge", "Hardcore", "red", "0"}),
             "Bots tab, row 1: The bot's name"},
            {"a capture limit with ;",
             "baseq3",
             {},
             row(SectionId::Maps, MapRow{"q3dm1", "10", "20", "0;quit", "CTF"}),
             "Maps tab, row 2: The capture limit"},
            {"a quote in a gametype",
             "baseq3",
             {},
             row(SectionId::Maps, MapRow{"q3dm1", "10", "20", "0", "FFA\" ; quit"}),
             "Maps tab, row 2: The gametype holds a double quote"},
            {"a quote in a command-line value",
             "baseq3",
             {},
             row(SectionId::CommandLine, cvar("+set", "sv_hostname", "x\" +exec evil")),
             "Command Line tab, row 2: The value of sv_hostname holds a double quote"},
            {"a MOD directory with +",
             "osp+exec",
             {},
             row(SectionId::Server, fine),
             "Command Line tab: The MOD directory"},
            {"a cfg file with ;",
             "baseq3",
             {"server.cfg;quit"},
             row(SectionId::Server, fine),
             "Command Line tab: The cfg file"},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << c.mod << c.exec << c.row.first << c.row.second << QString(c.place);
    }
    void hostileNamesAreRefused()
    {
        QFETCH(QString, mod);
        QFETCH(QStringList, exec);
        QFETCH(int, section);
        QFETCH(ConfigItem, row);
        QFETCH(QString, place);
        ConfigDocument doc;
        // Punk Buster is on, so pbsv.cfg would be written if the run went on; only then does its
        // absence below prove something.
        add(doc, SectionId::CommandLine, cvar("+set", "sv_punkbuster", "1"));
        add(doc, SectionId::Server, cvar("set", "sv_hostname", "A server"));
        add(doc, SectionId::Maps, MapRow{"q3dm1", "10", "20", "0", "FFA"});
        add(doc, SectionId(section), row);
        // Stands for the config of an earlier run, which a refused run must leave as it is.
        QFile old(out("Fragkit.cfg"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the last config\r\n") > 0);
        old.close();

        ServerConfigInput in = input(doc, mod);
        in.exec_cfg_files = exec;
        const ServerConfigResult r = WriteServerConfig(in);
        QVERIFY(!r.ok);
        QVERIFY(r.refused);
        // Only the start is compared, as the message goes on with its reason after the place.
        QVERIFY2(r.last_error_message.startsWith("Fragkit.cfg is not written. " + place),
                 qPrintable(r.last_error_message));
        QCOMPARE(readBytes(out("Fragkit.cfg")), QByteArray("the last config\r\n"));
        QVERIFY(!QFile::exists(out("pbsv.cfg")));
        // Nothing of the config begun is left beside it.
        QCOMPARE(QDir(out("")).entryList(QDir::Files | QDir::Hidden), QStringList{"Fragkit.cfg"});
    }

    // A link someone left at Fragkit.cfg is replaced by the new file, never
    // written through; the file is for its owner alone.
    void aLinkAtTheConfigIsReplacedNotFollowed()
    {
        ConfigDocument doc;
        add(doc, SectionId::Maps, MapRow{"q3dm1", "10", "20", "0", "FFA"});
        const QString elsewhere = out("elsewhere.txt");
        QVERIFY(writeBytes(elsewhere, "someone else's file\n"));
        // On Unix this makes a symbolic link, so opening Fragkit.cfg for writing in place would
        // change elsewhere.txt.
        QVERIFY(QFile::link(elsewhere, out("Fragkit.cfg")));
        QVERIFY(WriteServerConfig(input(doc)).ok);
        QCOMPARE(readBytes(elsewhere), QByteArray("someone else's file\n"));
        const QFileInfo written(out("Fragkit.cfg"));
        QVERIFY(!written.isSymLink());
        QVERIFY(readBytes(out("Fragkit.cfg")).contains("map q3dm1"));
        // Qt reports the rights of the current user next to those of the owner, so the user's bits
        // are masked out. What remains must be exactly read and write for the owner, with nothing
        // for group or others.
        QCOMPARE(written.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void outputThatCannotBeWrittenIsAConfigfileError()
    {
        ConfigDocument doc;
        add(doc, SectionId::Maps, MapRow{"m1", "1", "2", "3", ""});
        ServerConfigInput in = input(doc);
        in.output_folder = out("missing");
        QCOMPARE(WriteServerConfig(in).last_error_message, QStringLiteral("Configfile Error"));
        // The missing folder is reported and not made on the way.
        QVERIFY(!QFile::exists(out("missing")));
        // A pbsv.cfg that cannot be written stops the run too.
        add(doc, SectionId::CommandLine, cvar("+set", "sv_punkbuster", "1"));
        // A folder of that name stands where the file should go, so it cannot be opened for
        // writing.
        QVERIFY(QDir().mkpath(out("pbsv.cfg")));
        in = input(doc);
        ServerConfigResult pb = WriteServerConfig(in);
        QVERIFY(!pb.ok);
        QCOMPARE(pb.last_error_message, QStringLiteral("Configfile Error"));
        // system_error may be empty, so it is tested before its component is read; the component
        // names the file that failed.
        QVERIFY(pb.system_error && pb.system_error->component.endsWith(QStringLiteral("pbsv.cfg")));
        in = input(doc);
        // Without a document the run must end in an ordinary error and not follow the null
        // pointer.
        in.document = nullptr;
        const ServerConfigResult r = WriteServerConfig(in);
        QVERIFY(!r.ok);
        QCOMPARE(r.last_error_message, QStringLiteral("Configfile Error"));
    }
};

// No window is opened here, so a plain core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TstWriteServerConfig)
#include "tst_WriteServerConfig.moc"
