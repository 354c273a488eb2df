// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace TestSupport;

namespace {
// Drives the Fragkit command line in process, through runFragkitCli(), over a program folder
// inside a temporary folder, and checks the exit code, both output texts and the files left on
// disk. init() empties that folder before a test function or data row runs, so the cases do not
// depend on each other's files. A typical case creates a setup with make(), changes it with run(),
// and reads the document back with cvarRow(), rowsOf() or dump(), which load it through the
// document library instead of trusting what the command printed. The functions ending in _data
// fill a table of rows, and the test of the same name runs once per row, fetching its columns by
// name.
struct Run
{
    // The exit status. The cases below expect 0 for success, 1 for input or a state that is
    // refused, 2 for a wrong option value or a name that fits several setups, and 3 when the
    // argument leads to no setup or to a file that is no document.
    int code;
    QString out;
    QString err;
};
} // namespace

// The life of a setup on the command line: new, list, show, set, map, bot,
// export and import, over a program folder of the temporary folder.
class TstSetupCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // QDir::filePath() hands an absolute name back unchanged, so only relative names land in the
    // temporary folder.
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }
    // The program folder that run() passes as --home. It holds Menu.dat, the documents under Data
    // and the template under configs.
    QString home() const { return path("home"); }

    // Takes the arguments by value because it puts --home in front of them. The call happens in
    // this process, so changes to process state, such as the current folder, stay in force for
    // later calls.
    Run run(QStringList args) const
    {
        // Declared before the two streams, which keep pointers to its strings and so must not
        // outlive it. The code has no value until runFragkitCli() returns.
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        CliContext context;
        // An empty environment, so that the variables of the shell that starts the tests cannot
        // reach the command through the context and change a result.
        context.environment = QProcessEnvironment();
        // Prepending twice reverses the order: the folder goes in first and the option then lands
        // before it, so {"list"} becomes {"--home", "<folder>/home", "list"}.
        args.prepend(home());
        args.prepend(QStringLiteral("--home"));
        r.code = runFragkitCli(args, out, err, context);
        // The streams are destroyed only after the return value is formed, so whatever they still
        // hold has to be in the strings before that.
        out.flush();
        err.flush();
        return r;
    }

    // A new setup of that name; its document's path.
    QString make(const QString &name, const QStringList &options = {})
    {
        // A failure is only logged here, not turned into a test failure, since the QCOMPARE macros
        // cannot return out of the calling test from a helper that returns a value. The caller's
        // own checks then fail, with the reason already in the log.
        const Run r = run(QStringList{"new", name} + options);
        if (r.code != 0)
            qWarning() << r.err;
        // The command prints the path of the new document on a line of its own. Trimming removes
        // the line end so that the result can be used as a file name and compared.
        return r.out.trimmed();
    }

    // Finds the first row of the section whose cvar has exactly this spelling; the comparison
    // heeds case, unlike the command line. A file that cannot be loaded and a cvar that is not
    // there both give a default row, so tests for absence check that cvar() is empty. The row is
    // returned as a copy because the document ends with the function.
    static CvarRow cvarRow(const QString &file, SectionId id, const QString &cvar)
    {
        ConfigDocument document;
        QString error;
        if (!LoadConfigDocument(document, file, error))
            return {};
        const SectionModel &section = *document.section(id);
        // Rows of a section are numbered from 1 to count() inclusive. std::get throws when the row
        // is of another kind, so this helper is for sections of cvars, not for Maps or
        // Manual_Bots.
        for (int p = 1; p <= section.count(); ++p) {
            const auto &row = std::get<CvarRow>(section.rowAt(p));
            if (row.cvar() == cvar)
                return row;
        }
        return {};
    }

    // The rows of a section in document order, as variants to be unpacked with std::get. The
    // result of the load is not looked at, so callers compare the row count before they take
    // first(), last() or an index; a wrong count then ends the test instead of reading past the
    // list.
    static QList<ConfigItem> rowsOf(const QString &file, SectionId id)
    {
        ConfigDocument document;
        QString error;
        LoadConfigDocument(document, file, error);
        return document.section(id)->rows();
    }

private Q_SLOTS:
    // QtTest calls this slot before each test function and, for those with a table, before each
    // data row.
    void init()
    {
        // This deletes the temporary folder itself along with its contents. mkpath() creates it
        // again together with home, and the QTemporaryDir object goes on pointing at the same
        // path.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(home());
    }

    // Covers where a new setup goes, what it is copied from and how the list shows it. The program
    // folder starts empty, so the first run also has to provide the template and the tree file
    // that the checks read.
    void aNewSetupIsMadeFromTheTemplateAndListed()
    {
        const QString doc = make("My server");
        QVERIFY(QFileInfo(doc).isFile());
        QCOMPARE(QFileInfo(doc).absolutePath(), QDir(home()).filePath("Data"));
        // In the check of Menu.dat that follows, the separator is the single byte A4. The literal
        // is split before the 1 because a hex escape in C++ takes as many hex digits as follow, so
        // "\xa41" would be read as one character.
        QCOMPARE(readBytes(doc), readBytes(path("home/configs/Default.frk")));
        // Under the first MOD of baseq3, as the tree file says.
        QVERIFY(readBytes(path("home/Menu.dat"))
                    .contains("My server\xa4" + QFileInfo(doc).fileName().toLatin1() +
                              "\xa4"
                              "1"));

        const QString ctf = make("Flags", {"--mod", "Capture the Flag"});
        // --from names an existing setup whose document is copied. The source lies under another
        // MOD than the one the new setup goes to.
        const QString osp = make("Tourney", {"--mod", "osp", "--from", "My server"});
        QCOMPARE(readBytes(osp), readBytes(doc));
        // The list prints one heading per MOD, its menu name with the game folder in parentheses,
        // and below it the setups, indented by two blanks, with name and path. endsWith() also
        // pins osp as the last group.
        const Run listed = run({"list"});
        QCOMPARE(listed.code, 0);
        QVERIFY2(listed.out.contains("Tournament (baseq3)\n  My server  " + doc + "\n"),
                 qPrintable(listed.out));
        QVERIFY(listed.out.contains("Capture the Flag (baseq3)\n  Flags  " + ctf + "\n"));
        QVERIFY(listed.out.endsWith("osp (osp)\n  Tourney  " + osp + "\n"));
        const Run json = run({"list", "--json"});
        QVERIFY(json.out.contains("\"directory\": \"osp\""));
        QVERIFY(json.out.contains("\"path\": \"" + osp + "\""));

        // A name the MOD already has is refused, and nothing is made.
        const QByteArray menu = readBytes(path("home/Menu.dat"));
        // The name has to be unique only within its MOD: badInputIsRefusedAndWritesNothing()
        // creates "Twice" under two of them. Here the second "My server" would fall under the same
        // one, so the command ends with 1, the tree file keeps its bytes, and Data still holds the
        // three documents made above.
        const Run again = run({"new", "My server"});
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains("already has a setup called \"My server\""));
        QCOMPARE(readBytes(path("home/Menu.dat")), menu);
        QCOMPARE(QDir(path("home/Data")).entryList(QDir::Files).size(), 3);
    }

    // A set that changes nothing must not write the file at all. Equal bytes alone would not prove
    // that, so the modification time is checked as well.
    void setChangesOnceAndThenLeavesTheFileAlone()
    {
        const QString doc = make("S");
        // The cvar is given in capitals although the template spells it in small letters. The
        // later lookup through cvarRow() heeds case, so it finds the row only if the stored
        // spelling was left as it was.
        const Run first = run({"set", "S", "SV_HOSTNAME", "Frag zone"});
        QCOMPARE(first.code, 0);
        QCOMPARE(first.out, QStringLiteral("changed\n"));
        // The row's own spelling stays; the game compares names without case.
        QCOMPARE(cvarRow(doc, SectionId::Server, "sv_hostname").value(), QStringLiteral("Frag zone"));

        const QByteArray bytes = readBytes(doc);
        // Three days back is far enough that a rewrite in the second run would show as a new time,
        // however coarse the clock of the file system is.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        {
            // The inner scope closes the file before the command opens it. ReadWrite keeps the
            // contents, where WriteOnly alone would empty the file.
            QFile file(doc);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // The same setup addressed by the path of its document instead of its name; both forms
        // lead to the same row.
        const Run second = run({"set", doc, "sv_hostname", "Frag zone"});
        QCOMPARE(second.code, 0);
        QCOMPARE(second.out, QStringLiteral("unchanged\n"));
        QCOMPARE(readBytes(doc), bytes);
        // Compared in whole seconds, because a file system may store the time with less precision
        // than QDateTime holds.
        QCOMPARE(QFileInfo(doc).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }

    // Each row gives the arguments after "set S", the section where the cvar must turn up and its
    // fields there. With no --section the template decides, and a cvar it does not know goes to
    // Server with its own name as description.
    void aNewCvarGoesWhereTheTemplateHasIt_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SectionId>("section");
        QTest::addColumn<QString>("row"); // type, cvar, value, description joined by "|"
        QTest::newRow("unknown: Server, named after itself")
            << QStringList{"g_newthing", "5"} << SectionId::Server << "set|g_newthing|5|g_newthing";
        // The template lists this cvar under Bots_Settings as "Silent bots". The test removes the
        // row first, so that section and description have to come from the template and not from
        // the document.
        QTest::newRow("the template's section and description")
            << QStringList{"bot_nochat", "0"} << SectionId::Bots_Settings << "set|bot_nochat|0|Silent bots";
        QTest::newRow("the section given") << QStringList{"g_newthing", "1", "--section", "MOD"}
                                           << SectionId::Q3Mod << "set|g_newthing|1|g_newthing";
        // Rows of the CommandLine section have the type "+set", the form in which a cvar is passed
        // when the server is started, so the type follows from the section.
        QTest::newRow("the command line takes +set")
            << QStringList{"fs_basepath", "/srv", "--section", "CommandLine"} << SectionId::CommandLine
            << "+set|fs_basepath|/srv|fs_basepath";
        // A row that is switched off has the type "//". It keeps its value, so switching it on
        // later does not lose anything.
        QTest::newRow("added switched off")
            << QStringList{"g_newthing", "2", "--off"} << SectionId::Server << "//|g_newthing|2|g_newthing";
        // No value is given, only --on. The row's empty value stays empty and its type changes
        // from "//" to "set".
        QTest::newRow("switched on with the template's type")
            << QStringList{"rconPassword", "--on"} << SectionId::Server
            << "set|rconPassword||Remote control password";
        QTest::newRow("switched off")
            << QStringList{"sv_pure", "--off"} << SectionId::Server << "//|sv_pure|1|Pure server";
    }
    void aNewCvarGoesWhereTheTemplateHasIt()
    {
        QFETCH(QStringList, args);
        QFETCH(SectionId, section);
        QFETCH(QString, row);
        const QString doc = make("S");
        // With the row still there, set would edit it where it stands and the case would not
        // exercise adding. Expecting "changed" also proves that the template had the row.
        if (args.first() == "bot_nochat")
            QCOMPARE(run({"unset", "S", "bot_nochat"}).out, QStringLiteral("changed\n"));
        const Run r = run(QStringList{"set", "S"} + args);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("changed\n"));
        // The first argument is the cvar in each row of the table. If the command put it in
        // another section, this gives an empty row and the comparison below shows "|||".
        const CvarRow made = cvarRow(doc, section, args.first());
        QCOMPARE(QStringList({made.set_type(), made.cvar(), made.value(), made.description()}).join('|'),
                 row);
    }

    // The template already has g_motd in Server, and --section Info adds a second row instead of
    // changing the first. One unset, in another case, must remove both. cvarRow() looks only at
    // Server; that Info is rid of it too is shown by the second unset, which finds nothing left
    // and answers "unchanged".
    void unsetRemovesEveryRowOfTheCvar()
    {
        const QString doc = make("S");
        QCOMPARE(run({"set", "S", "g_motd", "again", "--section", "Info"}).out, QStringLiteral("changed\n"));
        QCOMPARE(run({"unset", "S", "G_MOTD"}).out, QStringLiteral("changed\n"));
        QCOMPARE(cvarRow(doc, SectionId::Server, "g_motd").cvar(), QString());
        QCOMPARE(run({"unset", "S", "g_motd"}).out, QStringLiteral("unchanged\n"));
    }

    void theRotationAsTheMapEditorMakesIt()
    {
        const QString doc = make("S");
        // Stands in for the result of an earlier maps scan. The add command checks map names
        // against it and takes its suggestions from it.
        QVERIFY(QFile::copy(fixture("maps/Maplist.dat"), path("home/Maplist.dat")));
        // --at 1 puts the map before the present first row. Without --at, as with oa_dm8 next, it
        // goes to the end.
        Run r = run({"map", "add", "S", "q3ctf1", "--gametype", "ctf", "--capturelimit", "8", "--at", "1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // A map the scan did not find is still added and the exit code stays 0, with a warning on
        // standard error. An unknown bot character, by contrast, is refused.
        r = run({"map", "add", "S", "oa_dm8"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("warning: the last maps scan did not find oa_dm8; did you mean oa_dm7?"),
                 qPrintable(r.err));
        QList<ConfigItem> maps = rowsOf(doc, SectionId::Maps);
        // The three maps of the template plus the two added here.
        QCOMPARE(maps.size(), 5);
        // The fields are map, time limit, frag limit, capture limit and gametype. Limits that were
        // not given are stored as "0", "ctf" is stored as the list's "CTF", and a map added
        // without a gametype gets "FFA".
        QCOMPARE(std::get<MapRow>(maps.first()).joined(), MapRow("q3ctf1", "0", "0", "8", "CTF").joined());
        QCOMPARE(std::get<MapRow>(maps.last()).joined(), MapRow("oa_dm8", "0", "0", "0", "FFA").joined());

        r = run({"map", "list", "S"});
        QVERIFY(r.out.startsWith("1  q3ctf1      CTF         timelimit 0   fraglimit 0   capturelimit 8\n"));
        // A map can be removed by name in any case or by its position counted from 1. After Q3DM17
        // is gone, position 1 is still q3ctf1, so the two calls take five rows down to three and
        // leave q3dm6 first. Removing a name that is no longer there is no error, only
        // "unchanged".
        QCOMPARE(run({"map", "remove", "S", "Q3DM17"}).out, QStringLiteral("changed\n"));
        QCOMPARE(run({"map", "remove", "S", "1"}).out, QStringLiteral("changed\n"));
        QCOMPARE(run({"map", "remove", "S", "q3dm17"}).out, QStringLiteral("unchanged\n"));
        maps = rowsOf(doc, SectionId::Maps);
        QCOMPARE(maps.size(), 3);
        QCOMPARE(std::get<MapRow>(maps.first()).map_name(), QStringLiteral("q3dm6"));
    }

    // Adding a bot turns the short forms of the command line into the fields of a row: name,
    // character, skill, team and delay.
    void botsAsTheBotEditorMakesThem()
    {
        const QString doc = make("S");
        // The character is found without regard to case and stored in its proper spelling. Left to
        // the defaults, the bot is named after its character and gets the skill "Hurt Me Plenty",
        // the team blue and a delay of 20.
        QCOMPARE(run({"bot", "add", "S", "anarki"}).code, 0);
        QCOMPARE(run({"bot", "add", "S", "Sarge", "--name", "^1Boss", "--skill", "5", "--team", "free",
                      "--delay", "0"})
                     .code,
                 0);
        QList<ConfigItem> bots = rowsOf(doc, SectionId::Manual_Bots);
        QCOMPARE(bots.size(), 5);
        // The list index counts from 0 and the template brings three bots, so 3 and 4 are the two
        // just added, in that order. Skill 5, the highest number taken, is stored as "Nightmare!".
        QCOMPARE(std::get<BotRow>(bots[3]).joined(),
                 BotRow("Anarki", "Anarki", "Hurt Me Plenty", "blue", "20").joined());
        QCOMPARE(std::get<BotRow>(bots[4]).joined(),
                 BotRow("^1Boss", "Sarge", "Nightmare!", "free", "0").joined());
        // A character that does not exist ends the command with 1, even when a close name can be
        // suggested.
        const Run unknown = run({"bot", "add", "S", "sarg"});
        QCOMPARE(unknown.code, 1);
        QVERIFY(unknown.err.contains("there is no bot character sarg; did you mean Sarge?"));
        // By the name as players read it, without its colours.
        QCOMPARE(run({"bot", "remove", "S", "boss"}).out, QStringLiteral("changed\n"));
        // Position 1 is a bot of the template. With Boss already gone, three of the five rows
        // remain and ^4Visor has moved up to the front, which the listing below confirms.
        QCOMPARE(run({"bot", "remove", "S", "1"}).out, QStringLiteral("changed\n"));
        bots = rowsOf(doc, SectionId::Manual_Bots);
        QCOMPARE(bots.size(), 3);
        QCOMPARE(std::get<BotRow>(bots.first()).name(), QStringLiteral("^4Visor"));
        QVERIFY(
            run({"bot", "list", "S"}).out.startsWith("1  ^4Visor  Visor   Bring It On     blue  delay 20\n"));
    }

    // show masks the password both as a table and as JSON, while export writes it out, because a
    // setup imported from that JSON has to come back complete. Output of export therefore has to
    // be handled like the document itself.
    void showHidesPasswords()
    {
        make("S");
        // The template has this row switched off, so --on is needed for it to count as set as well
        // as to carry the value.
        QCOMPARE(run({"set", "S", "rconPassword", "hunter2", "--on"}).code, 0);
        const Run table = run({"show", "S", "--section", "Server"});
        QCOMPARE(table.code, 0);
        QVERIFY2(table.out.startsWith("Server\n  set  sv_hostname "), qPrintable(table.out));
        QVERIFY(table.out.contains("rconPassword       ********"));
        QVERIFY(!table.out.contains("hunter2"));
        QVERIFY(!run({"show", "S", "--json"}).out.contains("hunter2"));
        QVERIFY(run({"export", "S"}).out.contains("\"value\": \"hunter2\""));
    }

    // Whatever a document holds comes back from its JSON byte for byte.
    void exportThenImportGivesTheSameBytes_data()
    {
        // The source is exported and imported again. An empty "expected" means that the result
        // must equal the source itself; otherwise it names the file holding the bytes to expect.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every section") << fixture("document/every_section.saved.frk") << QString();
        QTest::newRow("the template")
            << QStringLiteral(FRAGKIT_SOURCE_DIR "/resources/seed/configs/Default.frk") << QString();
        // Comments and extra fields are no part of a setup: the JSON holds it as it is saved.
        QTest::newRow("lines that are no rows")
            << fixture("document/every_section.frk") << fixture("document/every_section.saved.frk");
    }
    void exportThenImportGivesTheSameBytes()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const Run exported = run({"export", source, "--json"});
        QCOMPARE(exported.code, 0);
        // Both sides are booleans: standard error must be empty exactly when the source is
        // expected back unchanged. If lines are left out of the JSON, the command has to say so.
        QCOMPARE(exported.err.isEmpty(), expected.isEmpty());
        // The output was collected as a QString, so it is encoded as UTF-8 again before import
        // reads it as a file.
        QVERIFY(writeBytes(path("setup.json"), exported.out.toUtf8()));
        const Run imported = run({"import", path("setup.json"), "--out", path("back.frk")});
        QCOMPARE(imported.code, 0);
        QCOMPARE(readBytes(path("back.frk")), readBytes(expected.isEmpty() ? source : expected));
    }

    // The layout the README documents, byte for byte.
    void theJsonLayout()
    {
        // A round trip alone would not notice a change in key order, indentation or field names,
        // since export and import could change together. Comparing with a stored file does, and
        // shows that export writes JSON without --json too.
        const Run exported = run({"export", fixture("document/every_section.saved.frk")});
        QCOMPARE(exported.out.toUtf8(), readBytes(fixture("document/every_section.json")));
    }

    void editedSetupsComeBackFromTheirJson()
    {
        const QString doc = make("S");
        // Mixes an accented letter, the euro sign, which Latin-1 lacks, a tab, which JSON has to
        // escape, and a colour code, so that encoding and escaping are both put to the test.
        run({"set", "S", "sv_hostname", "René's \u20ac server\tof ^1red"});
        run({"map", "add", "S", "q3dm7"});
        run({"bot", "add", "S", "sarge"});
        QVERIFY(writeBytes(path("s.json"), run({"export", "S"}).out.toUtf8()));
        QCOMPARE(run({"import", path("s.json"), "--out", path("back.frk")}).code, 0);
        QCOMPARE(readBytes(path("back.frk")), readBytes(doc));
        // Into the setup itself, by its name.
        QCOMPARE(run({"set", "S", "sv_hostname", "other"}).code, 0);
        // --out also takes the name of a setup and then replaces its document. The host name was
        // set to "other" just before, so the comparison passes only if the import really wrote.
        QCOMPARE(run({"import", path("s.json"), "--out", "S"}).code, 0);
        QCOMPARE(readBytes(doc), readBytes(path("back.frk")));
    }

    // Hand-made JSON may be looser than what export writes: numbers for text fields, a boolean for
    // bold, fields left out and sections in any order.
    void jsonAsATemplateEngineWritesIt()
    {
        QVERIFY(writeBytes(path("t.json"), R"({"fragkit_document": 6, "sections": {
            "Maps": [{"map": "q3dm17", "timelimit": 15, "fraglimit": 30, "gametype": "FFA"}],
            "Server": [{"type": "set", "cvar": "sv_hostname", "value": "Templated", "bold": true}]}})"));
        const Run r = run({"import", path("t.json"), "--out", path("t.frk")});
        QCOMPARE(r.code, 0);
        // Maps comes first in the JSON, but the document has section 0002 before 0008. The missing
        // capture limit stays an empty field, so 30 is followed by two separators before FFA, and
        // true becomes the word "bold". The separator is the UTF-8 pair C2 A4 here, and the
        // literals are split where a following digit or a letter from A to F would be taken into
        // the hex escape.
        QCOMPARE(readBytes(path("t.frk")),
                 crlf({"[Fragkit_6]",
                       "0002\xc2\xa4set\xc2\xa4sv_hostname\xc2\xa4Templated\xc2\xa4\xc2\xa4\xc2\xa4"
                       "bold",
                       "0008\xc2\xa4q3dm17\xc2\xa4"
                       "15\xc2\xa4"
                       "30\xc2\xa4\xc2\xa4"
                       "FFA"}));
    }

    // The error column is a fragment to be found in standard error. The rows go from text that
    // does not parse, through a missing version and unknown names, to values of the wrong kind.
    void badJsonWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{\"fragkit_document\": 6,")
                                  << "the JSON cannot be read at byte";
        QTest::newRow("no version") << QByteArray("{\"sections\": {}}") << "needs \"fragkit_document\": 6";
        QTest::newRow("unknown section")
            << QByteArray(R"({"fragkit_document": 6, "sections": {"Sever": []}})")
            << "the JSON has the section \"Sever\"";
        QTest::newRow("unknown field")
            << QByteArray(R"({"fragkit_document": 6, "sections": {"Maps": [{"map": "a", "limit": 5}]}})")
            << "row 1 of the section \"Maps\": a row has the field \"limit\"";
        QTest::newRow("a field that is no text")
            << QByteArray(R"({"fragkit_document": 6, "sections": {"Server": [{"cvar": ["a"]}]}})")
            << "the field \"cvar\" of a row is no text";
        // The row separator inside a value would split it into two fields when the document is
        // read again, so it is refused on import. The literal breaks before the b because b is a
        // hex digit.
        QTest::newRow("a separator in a field")
            << QByteArray("{\"fragkit_document\": 6, \"sections\": {\"Server\": [{\"cvar\": \"a\xc2\xa4"
                          "b\"}]}}")
            << "the field \"cvar\" of a row holds a character a setup cannot keep";
    }
    void badJsonWritesNothing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QVERIFY(writeBytes(path("bad.json"), json));
        // The target exists beforehand as a minimal document. A failed import must leave it as it
        // was, so the JSON has to be checked as a whole before the target is touched.
        QVERIFY(writeBytes(path("kept.frk"), "[Fragkit_6]\r\n"));
        const Run r = run({"import", path("bad.json"), "--out", path("kept.frk")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QCOMPARE(readBytes(path("kept.frk")), QByteArray("[Fragkit_6]\r\n"));
    }

    // The commands run against the state the test builds: a setup S as the template makes it, two
    // setups called Twice, and a text file. The position errors rely on the template having three
    // maps.
    void badInputIsRefusedAndWritesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown setup") << QStringList{"set", "Nobody", "a", "1"} << 3
                                       << "\"Nobody\" is neither a file nor the name of a setup";
        // The message lists the candidates with their MOD, since the name alone cannot tell them
        // apart. A guess could change the wrong setup.
        QTest::newRow("two setups of one name")
            << QStringList{"set", "Twice", "a", "1"} << 2
            << "2 setups are named \"Twice\"; give the path of the one meant:\n  Tournament: ";
        QTest::newRow("two setups of one name, shown") << QStringList{"show", "Twice"} << 2 << "2 setups are named";
        QTest::newRow("unknown setup, listed") << QStringList{"map", "list", "Nobody"} << 3 << "is neither a file";
        // In a config a value stands between double quotes and a semicolon separates commands. A
        // value such as hi" ; quit would close the quotes early and leave quit as a command of its
        // own.
        QTest::newRow("a quote in a value") << QStringList{"set", "S", "g_motd", "hi\" ; quit"} << 1
                                            << "The value of g_motd holds a double quote";
        // A line break ends a command in a config and a row in the document, so it cannot be kept
        // inside a value.
        QTest::newRow("a line break in a value")
            << QStringList{"set", "S", "g_motd", "hi\nquit"} << 1 << "holds a character a setup cannot keep";
        QTest::newRow("; in a cvar") << QStringList{"set", "S", "g_motd;quit", "1"} << 1 << "holds \";\"";
        QTest::newRow("a blank in a cvar")
            << QStringList{"set", "S", "g motd", "1"} << 1 << "The cvar \"g motd\"";
        QTest::newRow("; in a map") << QStringList{"map", "add", "S", "q3dm1;quit"} << 1
                                    << "The map name \"q3dm1;quit\"";
        QTest::newRow("; in a bot's name") << QStringList{"bot", "add", "S", "sarge", "--name", "a;quit"} << 1
                                           << "The bot's name \"a;quit\"";
        // The lists count from 1, so with three maps 4 is the first position too many, and the
        // next row shows that 0 is refused for --at.
        QTest::newRow("a map position out of range")
            << QStringList{"map", "remove", "S", "4"} << 1
            << "Position 4 is out of range: the Maps list has 3 rows";
        QTest::newRow("an insert position out of range")
            << QStringList{"map", "add", "S", "q3dm1", "--at", "0"} << 1 << "Position 0 is out of range";
        QTest::newRow("a bot position out of range")
            << QStringList{"bot", "remove", "S", "9"} << 1 << "Position 9 is out of range";
        // The name is relative, so this case depends on the test making the temporary folder
        // current. Without that, notes.txt would be taken for an unknown setup and the message
        // would differ.
        QTest::newRow("no document") << QStringList{"set", "notes.txt", "a", "1"} << 3
                                     << "is not a Fragkit document";
        QTest::newRow("an unknown gametype") << QStringList{"map", "add", "S", "q3dm1", "--gametype", "duel"}
                                             << 2 << "there is no gametype \"duel\"";
        QTest::newRow("a skill out of range") << QStringList{"bot", "add", "S", "sarge", "--skill", "6"} << 2
                                              << "--skill takes a number from 1 to 5";
    }
    void badInputIsRefusedAndWritesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, error);
        const QString doc = make("S");
        make("Twice");
        // The same name is accepted here because it goes under another MOD.
        make("Twice", {"--mod", "osp"});
        QVERIFY(writeBytes(path("notes.txt"), "just some notes\n"));
        // Holds for the whole process and is not set back, so tests that run later must not count
        // on the folder they were started in.
        QDir::setCurrent(m_tmp.path());
        // Read after the three setups are made, because each of them changes Menu.dat. From here
        // on only the command under test could alter these files.
        const QByteArray before = readBytes(doc);
        const QByteArray menu = readBytes(path("home/Menu.dat"));
        const Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // Errors belong on standard error alone; standard output stays empty, so a script reading
        // it gets no half result.
        QCOMPARE(r.out, QString());
        QCOMPARE(readBytes(doc), before);
        QCOMPARE(readBytes(path("home/Menu.dat")), menu);
        QCOMPARE(readBytes(path("notes.txt")), QByteArray("just some notes\n"));
    }

    void aReadOnlyProgramFolderSaysSoAndKeepsTheSetup()
    {
        const QString doc = make("S");
        const QByteArray before = readBytes(doc);
        const QByteArray data = QFile::encodeName(path("home"));
        // A bind mount of the folder on itself makes it a mount of its own, which can then be made
        // read-only without touching the rest of the file system. It takes two calls because the
        // kernel ignores the read-only flag when the bind is first made and heeds it on the
        // remount.
        if (::geteuid() == 0) {
            // The superuser writes through permissions: a read-only mount stops it.
            if (::mount(data.constData(), data.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, data.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                QSKIP("a read-only bind mount cannot be made here");
        } else {
            // Without the write bit no entry can be created, renamed or removed in these folders;
            // the execute bit stays so that the files in them can still be reached. The document's
            // own permissions are not changed.
            QVERIFY(QFile::setPermissions(path("home/Data"), QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(QFile::setPermissions(path("home"), QFile::ReadOwner | QFile::ExeOwner));
        }
        // Runs on every way out from here, including a failed check, which returns early.
        // Otherwise init() could not empty the folder for the next test. The mount has to go
        // first, since permissions cannot be changed on a read-only one, and MNT_DETACH takes it
        // away even while something still uses it.
        const auto restore = qScopeGuard([&] {
            if (::geteuid() == 0)
                ::umount2(data.constData(), MNT_DETACH);
            QFile::setPermissions(path("home/Data"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(path("home"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        Run r = run({"set", "S", "sv_hostname", "x"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("nothing was written"), qPrintable(r.err));
        r = run({"new", "T"});
        QCOMPARE(r.code, 1);
        QCOMPARE(readBytes(doc), before);
        // Only the document of S is there: the refused new left neither a document nor a temporary
        // file behind.
        QCOMPARE(QDir(path("home/Data")).entryList(QDir::Files).size(), 1);
    }

    // Every row of a document as "Section: field|field|...", in order; some sections only when given.
    static QStringList dump(const QString &file, const QList<SectionId> &leaveOut = {})
    {
        // Turns a document into plain lines, so that two of them can be compared with one QCOMPARE
        // whose message names the row that differs.
        ConfigDocument document;
        QString error;
        // The error text takes the place of the rows, so a document that fails to load shows its
        // reason in the failed comparison.
        if (!LoadConfigDocument(document, file, error))
            return {error};
        QStringList lines;
        for (const SectionInfo &s : allSections()) {
            if (leaveOut.contains(s.id))
                continue;
            for (const ConfigItem &item : document.section(s.id)->rows()) {
                // Map and bot rows are used as they join themselves, with the document's
                // separator, which becomes "|" at the end. A map with only a gametype thus reads
                // "Maps: q3dm17||||Team". Cvar rows are built anew from five fields, and their
                // last "|" is followed by the bold field, often empty.
                QString text = std::visit([](const auto &row) { return row.joined(); }, item);
                // A cvar's help is the template's long text: left out.
                if (const auto *cvar = std::get_if<CvarRow>(&item))
                    text = QStringList{cvar->set_type(), cvar->cvar(), cvar->value(), cvar->description(),
                                       cvar->bold()}
                               .join(u'|');
                lines.append(QString(s.listName) + ": " + text.replace(u'\u00A4', u'|'));
            }
        }
        return lines;
    }

    void importCfgPlacesWhatItCanAndKeepsTheRest_data()
    {
        QTest::addColumn<QStringList>("files"); // name, content, name, content...; the first is imported
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("told"); // standard error, line by line
        // The later g_motd replaces both type and value of the earlier one, and the map takes its
        // gametype from the g_gametype in force, 3 for Team. In addbot, skill 4 becomes
        // "Hardcore", while a bare "addbot grunt" gets "Hurt Me Plenty", free and 0. What has no
        // place in a setup is not dropped: it becomes a switched-off row in Info with its file and
        // line, and is told on standard error.
        QTest::newRow("as an operator writes it")
            << QStringList{"server.cfg", "// my server\r\n"
                                         "seta sv_hostname \"^1Frag ^7Zone\"   // the name\r\n"
                                         "\tset sv_maxclients 16; seta g_motd Welcome\r\n"
                                         "set g_motd \"Hello; have fun\"\r\n"
                                         "seta bot_enable 1\r\n"
                                         "sets .Admin \"Me\" /* who */\r\n"
                                         "bind x \"say hi\"\r\n"
                                         "set g_gametype 3\r\n"
                                         "addbot sarge 4 red 10 \"^1Boss\"\r\n"
                                         "addbot grunt\r\n"
                                         "map q3dm17\r\n"
                                         "kick allbots\r\n"}
            << QStringList{"Server: seta|sv_hostname|^1Frag ^7Zone|Server name|",
                           "Server: set|sv_maxclients|16|Maximum players|",
                           "Server: set|g_motd|Hello; have fun|Message of the day|",
                           "Q3Mod: set|g_gametype|3|Example MOD setting|",
                           "Manual_Bots: ^1Boss|sarge|Hardcore|red|10",
                           "Manual_Bots: grunt|grunt|Hurt Me Plenty|free|0",
                           "Bots_Settings: seta|bot_enable|1|Bots enabled|",
                           "Maps: q3dm17||||Team",
                           "Info: sets|.Admin|Me|Administrator|",
                           "Info: //|bind|x \"say hi\"|server.cfg line 7: a key binding: a server has no "
                           "keys|",
                           "Info: //|kick|allbots|server.cfg line 12: a command Fragkit does not keep|"}
            << QStringList{"server.cfg:7: kept switched off in Info: bind x \"say hi\" (a key binding: a "
                           "server has no keys)",
                           "server.cfg:12: kept switched off in Info: kick allbots (a command Fragkit does "
                           "not keep)"};
        // m1 and m2 name each other as nextmap, which makes them a rotation, one map row for each.
        // The limits are per map: the 15 minutes of m1 do not carry over to m2, whose time limit
        // stays empty. The variable called loose leads to a name that is not defined, so it and
        // its vstr are kept as switched-off rows.
        QTest::newRow("a rotation in an executed file")
            << QStringList{"server.cfg", "set sv_hostname Rotating\nexec maps\nvstr m1\n", "maps.cfg",
                           "set m1 \"set g_gametype 4 ; set timelimit 15 ; set capturelimit 8 ; map q3ctf1 ; "
                           "set nextmap vstr m2\"\n"
                           "set m2 \"set g_gametype 0 ; set fraglimit 30 ; map q3dm6 ; set nextmap vstr "
                           "m1\"\n"
                           "set loose \"map q3dm1 ; set nextmap vstr nowhere\"\nvstr loose\n"}
            << QStringList{"Server: set|sv_hostname|Rotating|Server name|", "Maps: q3ctf1|15||8|CTF",
                           "Maps: q3dm6||30||FFA",
                           "Info: //|set|loose \"map q3dm1 ; set nextmap vstr nowhere\"|maps.cfg line 3: a "
                           "variable of "
                           "commands for vstr that is no map rotation|",
                           "Info: //|vstr|loose|maps.cfg line 4: a vstr of a variable that is no map "
                           "rotation|"}
            << QStringList{"maps.cfg:3: kept switched off in Info: set loose \"map q3dm1 ; set nextmap vstr "
                           "nowhere\" (a "
                           "variable of commands for vstr that is no map rotation)",
                           "maps.cfg:4: kept switched off in Info: vstr loose (a vstr of a variable that is "
                           "no map rotation)"};
        QTest::newRow("configs that execute each other")
            << QStringList{"a.cfg", "set a 1\nexec b.cfg\nexec ../c.cfg\n", "b.cfg",
                           "set b 2 ; exec a\nmap q3dm1\n"}
            << QStringList{"Server: set|a|1|a|", "Server: set|b|2|b|",
                           "Maps: q3dm1||||Don't use in map rotation",
                           "Info: //|exec|a|b.cfg line 1: a.cfg was read already (the configs execute each "
                           "other in a loop)|",
                           "Info: //|exec|../c.cfg|a.cfg line 3: the file is not beside the config|"}
            << QStringList{
                   "b.cfg:1: kept switched off in Info: exec a (a.cfg was read already (the configs execute "
                   "each "
                   "other in a loop))",
                   "a.cfg:3: kept switched off in Info: exec ../c.cfg (the file is not beside the config)"};
        // Only the faulty step of the rotation is put aside; q3dm2 is still taken although its
        // nextmap leads back to the refused one. The bot's name holds the document's own
        // separator, which is shown as "?" in the stored row but as written in the message.
        QTest::newRow("names the console would not take")
            << QStringList{"server.cfg", "set d1 \"set timelimit 5% ; map q3dm1 ; set nextmap vstr d2\"\n"
                                         "set d2 \"map q3dm2 ; set nextmap vstr d1\"\nvstr d1\n"
                                         "addbot sarge 3 red 0 \"a\u00a4b\"\n"}
            << QStringList{"Maps: q3dm2||||Don't use in map rotation",
                           "Info: //|set|d1 \"set timelimit 5% ; map q3dm1 ; set nextmap vstr d2\"|server.cfg line 1: The time "
                           "limit \"5%\" holds \"%\", which the game's names do not use: the server must not get it. "
                           "Change it, or remove the row.|",
                           "Info: //|addbot|sarge 3 red 0 \"a?b\"|server.cfg line 4: the bot holds a character a setup "
                           "cannot keep|"}
            << QStringList{"server.cfg:1: kept switched off in Info: set d1 \"set timelimit 5% ; map q3dm1 ; set nextmap "
                           "vstr d2\" (The time limit \"5%\" holds \"%\", which the game's names do not use: the server "
                           "must not get it. Change it, or remove the row.)",
                           "server.cfg:4: kept switched off in Info: addbot sarge 3 red 0 \"a\u00a4b\" (the bot holds a "
                           "character a setup cannot keep)"};
        // The second host name hits the row of the first, so one row with the value "Second"
        // remains. The variables differ in the case of an accented letter too, and must still be
        // linked into one rotation.
        QTest::newRow("names in any case, as the game compares them")
            << QStringList{"server.cfg", "set sv_hostname First\nset SV_HostName Second\n"
                                         "set D1 \"map q3dm1 ; set nextmap vstr d\u00c92\"\n"
                                         "set d\u00e92 \"map q3dm2 ; set nextmap vstr d1\"\nvstr d1\n"}
            << QStringList{"Server: set|sv_hostname|Second|Server name|",
                           "Maps: q3dm1||||Don't use in map rotation",
                           "Maps: q3dm2||||Don't use in map rotation"}
            << QStringList{};
        // The file is read as Latin-1 and the test writes it with toLatin1(), which gives back the
        // same bytes one for one.
        QTest::newRow("what Fragkit generated")
            << QStringList{"Fragkit.cfg", QString::fromLatin1(readBytes(fixture("launch/every_block.cfg")))}
            << QStringList{"CommandLine: +set|sv_cheats|1|Cheats|",
                           "Server: set|sv_maxclients|16|Maximum players|",
                           "Server: seta|g_motd|Welcome ^1all|Message of the day|",
                           "Server: set|server_ospauth|1|server_ospauth|",
                           "Manual_Bots: ^1Killer|Sarge|Hardcore|red|0",
                           "Manual_Bots: Visor|Visor|Godlike|blue|20",
                           "Bots_Settings: set|bot_minplayers|4|Minimum players|",
                           "Maps: q3dm1|20|0|0|FFA",
                           "Maps: q3ctf1|15||8|CTF",
                           "Maps: q3tourney2|10|10|0|Don't use in map rotation",
                           "Maps: mymap|5|5|0|Don't use in map rotation",
                           "Info: sets|.admin|Ren\u00e9|Administrator|"}
            << QStringList{};
    }
    void importCfgPlacesWhatItCanAndKeepsTheRest()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, told);
        QDir().mkpath(path("cfg"));
        // The list alternates between name and content, so it is walked in pairs. The files lie in
        // one folder because exec only finds what is beside the config.
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            QVERIFY(writeBytes(path("cfg/" + files[i]), files[i + 1].toLatin1()));
        const Run r = run({"import-cfg", path("cfg/" + files.first()), "--out", path("in.frk")});
        QCOMPARE(r.code, 0);
        QStringList stderrLines = r.err.split('\n', Qt::SkipEmptyParts);
        if (QTest::currentDataTag() == QByteArray("what Fragkit generated")) {
            // Its banner and the files it executes are no setting.
            QVERIFY(!stderrLines.isEmpty());
            // The messages are checked by kind here instead of word for word: each must be a
            // command that is not kept, a file that is not beside the config, or the one bot whose
            // delay is refused.
            for (const QString &line : stderrLines)
                QVERIFY2(line.contains("(a command Fragkit does not keep)") ||
                             line.contains("beside the config") ||
                             line.contains("addbot Anarki 1 blue  \"^4A ^2B \" (The bot's delay"),
                         qPrintable(line));
        } else {
            QCOMPARE(stderrLines, told);
        }
        QStringList placed = dump(path("in.frk"));
        // The matching switched-off rows are left out as well. Other Info rows, such as the sets
        // of .admin, remain in the comparison.
        if (QTest::currentDataTag() == QByteArray("what Fragkit generated"))
            placed.removeIf([](const QString &row) { return row.startsWith("Info: //"); });
        QCOMPARE(placed, rows);

        // The config generated from it sets the same cvars to the same values,
        // plays the same rotation and adds the same bots.
        QDir().mkpath(path("gen"));
        // Closes the circle: the document is generated into a config, that config is imported, and
        // the two documents are compared without CommandLine and Info. A limit that was empty must
        // come back empty and not as 0.
        QCOMPARE(run({"generate", path("in.frk"), "--out", path("gen")}).code, 0);
        QCOMPARE(run({"import-cfg", path("gen/Fragkit.cfg"), "--out", path("again.frk")}).code, 0);
        const QList<SectionId> notInTheConfig{SectionId::CommandLine, SectionId::Info};
        QCOMPARE(dump(path("again.frk"), notInTheConfig), dump(path("in.frk"), notInTheConfig));
    }

    // A config that executes a link is not let read through it.
    void importCfgFollowsNoLink()
    {
        QVERIFY(QDir().mkpath(path("cfg")));
        QVERIFY(writeBytes(path("secret.txt"), "set stolen 1\n"));
        // The link has the very name that exec looks for and lies beside the config, so the rule
        // about the folder would let it pass. Only a check of the file itself notices that its
        // content comes from elsewhere.
        QVERIFY(QFile::link(path("secret.txt"), path("cfg/maps.cfg")));
        QVERIFY(writeBytes(path("cfg/server.cfg"), "exec maps\nmap q3dm1\n"));
        const Run r = run({"import-cfg", path("cfg/server.cfg"), "--out", path("in.frk")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("server.cfg:1: kept switched off in Info: exec maps (maps.cfg is a link, which is not followed)"),
                 qPrintable(r.err));
        // Searches the whole dump, so the linked content may turn up neither as a cvar nor in the
        // text of a kept row.
        QVERIFY(!dump(path("in.frk")).join('\n').contains("stolen"));
    }

    void importCfgMakesOrReplacesASetup()
    {
        QVERIFY(writeBytes(path("server.cfg"), "set sv_hostname Imported\nmap q3dm17\n"));
        // No setup of that name exists yet, so --out makes one, under the MOD given, and prints
        // the path of its document as new does.
        Run r = run({"import-cfg", path("server.cfg"), "--out", "From my cfg", "--mod", "osp"});
        QCOMPARE(r.code, 0);
        const QString doc = r.out.trimmed();
        QVERIFY(run({"list"}).out.contains("osp (osp)\n  From my cfg  " + doc + "\n"));
        QCOMPARE(cvarRow(doc, SectionId::Server, "sv_hostname").value(), QStringLiteral("Imported"));
        QVERIFY(writeBytes(path("server.cfg"), "set sv_hostname Again\nmap q3dm17\n"));
        // The same name now leads to the existing setup, with no --mod needed. The document is
        // replaced in place: the path printed is the same and the value is the new one.
        r = run({"import-cfg", path("server.cfg"), "--out", "From my cfg"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), doc);
        QCOMPARE(cvarRow(doc, SectionId::Server, "sv_hostname").value(), QStringLiteral("Again"));
        // A file that is no config, or none at all, writes nothing.
        r = run({"import-cfg", path("nothing.cfg"), "--out", path("x.frk")});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFileInfo::exists(path("x.frk")));
    }

    // What a log or a config brings is written out to the terminal, its
    // control characters as "\x1b": a player's name is anyone's to choose.
    void outsideTextReachesNoTerminal()
    {
        // The escape character starts terminal sequences that change colours, clear the screen or
        // set the window title. They are placed in a map name, a player's name, a means of death
        // and an exit reason, so each of these has to be escaped where it is printed.
        QVERIFY(writeBytes(path("games.log"), "  0:00 InitGame: \\g_gametype\\0\\mapname\\dm\x1b[31m\n"
                                              "  0:01 ClientUserinfoChanged: 0 n\\A\x1b]0;pwned\x07\\t\\0\n"
                                              "  0:01 ClientUserinfoChanged: 1 n\\B\\t\\0\n"
                                              "  0:05 Kill: 0 1 7: A killed B by MOD_\x1b[2J\n"
                                              "  0:09 Exit: Fraglimit\x1b[5m hit.\n  0:09 ShutdownGame:\n"));
        const Run stats = run({"stats", path("games.log")});
        QCOMPARE(stats.code, 0);
        // The doubled backslash stands for the four visible characters \x1b. Column widths follow
        // the escaped text, so the numbers still line up after it.
        QVERIFY2(
            stats.out.contains("  A\\x1b]0;pwned\\x07  1      0       1      0         MOD_\\x1b[2J  1\n"),
            qPrintable(stats.out));
        QVERIFY2(stats.out.contains(
                     "  dm\\x1b[31m  Free For All  won by A\\x1b]0;pwned\\x07  Fraglimit\\x1b[5m hit.\n"),
                 qPrintable(stats.out));
        // The host name is accepted with its control characters, so show has to escape it when
        // printing. The map name is refused, so there the escaping is needed in the message on
        // standard error.
        QVERIFY(writeBytes(path("odd.cfg"), "set sv_hostname \"a\x1b[2Jb\"\nmap q3dm\x1b[31m1\n"));
        const Run imported = run({"import-cfg", path("odd.cfg"), "--out", "Odd"});
        QCOMPARE(imported.code, 0);
        QVERIFY2(imported.err.contains("odd.cfg:2: kept switched off in Info: map q3dm\\x1b[31m1 ("),
                 qPrintable(imported.err));
        const Run shown = run({"show", "Odd"});
        QVERIFY2(shown.out.contains("sv_hostname \"a\\x1b[2Jb\""), qPrintable(shown.out));
        // The raw character must be missing from both outputs of the three runs, whatever the
        // particular checks above looked at.
        for (const Run &r : {stats, imported, shown})
            QVERIFY2(!r.out.contains(u'\x1b') && !r.err.contains(u'\x1b'), qPrintable(r.out + r.err));
    }

    // The log of a setup's server, found where the game writes it, rotated copies first.
    void statsOfASetupsServer()
    {
        const QString doc = make("S");
        // The log is looked for under fs_homepath, in the game folder of the setup's MOD, here
        // baseq3. That is how the command finds it from the name of the setup alone.
        QCOMPARE(run({"set", "S", "fs_homepath", path("server"), "--section", "CommandLine"}).code, 0);
        // One game with a single kill. MAP is replaced in a copy for each file, so that the two
        // logs differ only in the map and show which was read first.
        const QByteArray game = "  0:00 InitGame: \\g_gametype\\0\\mapname\\MAP\n"
                                "  0:01 ClientUserinfoChanged: 0 n\\^1Sarge\\t\\0\\skill\\3\n"
                                "  0:01 ClientUserinfoChanged: 1 n\\Grunt\\t\\0\n"
                                "  0:05 Kill: 0 1 7: ^1Sarge killed Grunt by MOD_ROCKET\n"
                                "  0:09 ShutdownGame:\n";
        QVERIFY(QDir().mkpath(path("server/baseq3")));
        QVERIFY(writeBytes(path("server/baseq3/games.log.1"), QByteArray(game).replace("MAP", "oa_dm1")));
        QVERIFY(writeBytes(path("server/baseq3/games.log"), QByteArray(game).replace("MAP", "oa_dm2")));
        Run r = run({"stats", "S"});
        QCOMPARE(r.code, 0);
        // One kill in each of the two logs adds up to 2 frags in 2 games. With no deaths to divide
        // by, the ratio is the number of frags.
        QVERIFY2(r.out.startsWith("Players\n  name     frags  deaths  ratio  suicides  weapon      games\n"
                                  "  ^1Sarge  2      0       2      0         MOD_ROCKET  2\n"),
                 qPrintable(r.out));
        // The rotated copy is the older one, so oa_dm1 comes before oa_dm2. These logs have no
        // Exit line, and the reason is then given as "ended".
        QVERIFY(r.out.contains("Games\n  oa_dm1  Free For All  won by ^1Sarge  ended\n  oa_dm2"));
        // With a path only that file is read, not its rotated copies. The player is found without
        // regard to case.
        r = run({"stats", path("server/baseq3/games.log"), "--json", "--player", "grunt"});
        QCOMPARE(r.code, 0);
        const QJsonArray players = QJsonDocument::fromJson(r.out.toUtf8()).object().value("players").toArray();
        QCOMPARE(players.size(), 1);
        QCOMPARE(players[0]["name"].toString(), QStringLiteral("Grunt"));
        QCOMPARE(players[0]["deaths"].toInt(), 1); // the file given alone
        // A setup that writes no log says which cvar to set.
        QCOMPARE(run({"set", "S", "g_log", ""}).code, 0);
        // With g_log empty there is no file name to look for, so the command ends with 1 although
        // the logs from before still exist.
        r = run({"stats", "S"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("the setup writes no log: set the cvar g_log"), qPrintable(r.err));
    }

    void everyNewCommandHasHelp_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start");
        // The name of the command serves as the name of the data row and is also placed in the
        // first line expected of its help.
        for (const char *command : {"new", "list", "show", "set", "unset", "export", "import-cfg"})
            QTest::newRow(command) << QStringList{command, "--help"}
                                   << QStringLiteral("Usage: fragkit-cli %1").arg(QLatin1String(command));
        QTest::newRow("map") << QStringList{"map", "--help"} << "Usage: fragkit-cli map add";
        QTest::newRow("map add") << QStringList{"map", "add", "--help"} << "Usage: fragkit-cli map add";
        // The subcommands of a group share one help text, which starts with the usage of add. So
        // "bot remove --help" begins with "bot add" too.
        QTest::newRow("bot remove") << QStringList{"bot", "remove", "--help"} << "Usage: fragkit-cli bot add";
    }
    void everyNewCommandHasHelp()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        // No setup has been made at this point, so --help has to be answered before arguments are
        // checked. The text goes to standard output with code 0.
        const Run r = run(args);
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(start));
    }
};

// Starts a QCoreApplication, so the tests run without a display. The moc output is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TstSetupCommands)
#include "tst_SetupCommands.moc"
