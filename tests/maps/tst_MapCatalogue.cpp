// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/CatalogueLine.h"
#include "maps/MapCatalogue.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace MapCatalogue;

namespace {

// Keeps the list's order and its duplicates, so the comparisons below check sorting and repeated
// names as well as membership.
QStringList names(const QList<MapChoice> &list)
{
    QStringList out;
    for (const MapChoice &c : list)
        out.append(c.map_name);
    return out;
}

} // namespace

// One temporary folder serves the whole class as the game folder. The tests write scripts,
// levelshots or a ready Maplist.dat into it, then call BuildMapCatalogue or readChoices on it.
class TstMapCatalogue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    void init()
    {
        // This deletes the folder itself as well, and the mkpath calls below bring it back with
        // its two subfolders. No Maplist.dat survives from the test before, which
        // catalogueMissingOrEmpty depends on.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(path("scripts"));
        QDir().mkpath(path("levelshots"));
    }

    void blanksAndTabs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("stripped");
        // TrimBlanks takes blanks and tabs off the ends and keeps the inner tab. StripTabs drops
        // that tab too, and its result has no blanks at the ends either.
        QTest::newRow("mixed ends") << " \t a\tb \t "
                                    << "a\tb"
                                    << "ab";
        QTest::newRow("tabs only") << "\t\t"
                                   << ""
                                   << "";
        QTest::newRow("inner blanks stay") << "a  b"
                                           << "a  b"
                                           << "a  b";
    }
    void blanksAndTabs()
    {
        QFETCH(QString, text);
        // QTEST compares the result with the named column of the current row, so the expected
        // values need no QFETCH.
        QTEST(TrimBlanks(text), "trimmed");
        QTEST(StripTabs(text), "stripped");
    }

    void sourceLines_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("temp");
        QTest::newRow("lower case, trimmed") << "\t MAP \"Q3DM1\"  " << QStringList{"map \"q3dm1\""};
        QTest::newRow("empty") << " \t " << QStringList{};
        QTest::newRow("a brace alone") << "{" << QStringList{"{"};
        // A line that opens with a brace is split: each brace and each key with its quoted value
        // becomes a line of its own, in lower case. This is what lets a one-line arena give the
        // same block as one spread over several lines.
        QTest::newRow("one-line arena")
            << "{ map \"dm7x\" longname \"Temple Run\" type \"ffa tourney\" }"
            << QStringList{"{", "map \"dm7x\"", "longname \"temple run\"", "type \"ffa tourney\"", "}"};
        QTest::newRow("braces inside quotes are text")
            << "longname \"a {b} c\"" << QStringList{"longname \"a {b} c\""};
        QTest::newRow("unterminated quote") << "{ map \"open" << QStringList{"{", "map \"open"};
        QTest::newRow("a key without value") << "{ map }" << QStringList{"{", "map", "}"};
        // Without a leading brace the line stays whole, even though it holds two keys.
        QTest::newRow("no brace: the line rule") << "map q3dm1 type ffa" << QStringList{"map q3dm1 type ffa"};
    }
    void sourceLines()
    {
        QFETCH(QString, source);
        QTEST(tempLines(source), "temp");
    }

    void catalogueLines_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QStringList>("lines");
        // What follows an opening brace is dropped, so the text has to be split by tempLines first
        // if it is to keep its keys.
        QTest::newRow("open") << "{ whatever" << QStringList{"{"};
        // A closing brace brings an empty line with it, which separates the blocks in the
        // catalogue.
        QTest::newRow("close") << "}" << QStringList{"}", ""};
        QTest::newRow("map") << "map \"q3dm1\"" << QStringList{catalogueLine("map", "\"q3dm1\"")};
        // A key is recognised by its first letters alone and the value starts right behind them:
        // "mapper 7" is "map" with the value "per 7".
        QTest::newRow("prefix test") << "mapper 7" << QStringList{catalogueLine("map", "per 7")};
        QTest::newRow("tabs removed")
            << "type\t\t\"ffa\ttourney\"" << QStringList{catalogueLine("type", "\"ffatourney\"")};
        QTest::newRow("every key") << "capturelimit 8" << QStringList{catalogueLine("capturelimit", "8")};
        // The limit counts the value alone, not the padded key: 300 characters go in and 255 come
        // out.
        QTest::newRow("cut at 255") << "longname " + QString(300, u'x')
                                    << QStringList{catalogueLine("longname", QString(255, u'x'))};
        QTest::newRow("other keys") << "special \"training\"" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void catalogueLines()
    {
        QFETCH(QString, temp);
        QTEST(MapCatalogue::catalogueLines(temp), "lines");
    }

    void oneLineAndMultiLineArenasGiveTheSameBlock()
    {
        writeBytes(path("scripts/a.arena"),
                   "{\r\nmap \"dm7x\"\r\nlongname \"Temple Run\"\r\ntype \"ffa tourney\"\r\n}\r\n");
        QVERIFY(BuildMapCatalogue(m_tmp.path()));
        const QByteArray multi = readBytes(path("Maplist.dat"));
        // Only one of the two scripts may be present per build, or the second catalogue would hold
        // the block twice.
        QFile::remove(path("scripts/a.arena"));
        writeBytes(path("scripts/b.arena"),
                   "{ map \"dm7x\" longname \"Temple Run\" type \"ffa tourney\" }\n");
        QVERIFY(BuildMapCatalogue(m_tmp.path()));
        QCOMPARE(readBytes(path("Maplist.dat")), multi);
        // "map" and 20 blanks fill 23 columns, so the value starts at column 24.
        QVERIFY(multi.startsWith("{\r\nmap                    \"dm7x\"\r\n"));
        // A successful build leaves no working file behind; anUnreadableArenaIsAFailure shows that
        // a failed one does.
        QVERIFY(!QFile::exists(path("Maplist.tmp")));
    }

    void badScriptsLoseNothingElse()
    {
        QByteArray bad =
            "{ map \"open\n}}}{{\n" + QByteArray(1 << 20, 'x') + "\n\x00\x01\xff\xa4 type \"ffa\r\n";
        writeBytes(path("scripts/a.arena"), bad);
        writeBytes(path("scripts/b.arena"), "{\r\nmap \"q3dm1\"\r\n}\r\n");
        QVERIFY(BuildMapCatalogue(m_tmp.path()));
        const QByteArray catalogue = readBytes(path("Maplist.dat"));
        // The block of b.arena must come out whole and last, whatever the unclosed quote, the
        // stray braces and the line of a million characters in a.arena did.
        QVERIFY(catalogue.endsWith("{\r\nmap                    \"q3dm1\"\r\n}\r\n\r\n"));
        // The long line is 1 << 20 bytes, so this bound shows that it was not copied into the
        // catalogue.
        QVERIFY(catalogue.size() < 2000);
    }

    void aScriptWithoutAFinalLineEndKeepsItsLastBrace()
    {
        writeBytes(path("scripts/a.arena"), "{\r\nmap \"q3dm1\"\r\n}");
        QVERIFY(BuildMapCatalogue(m_tmp.path()));
        QVERIFY(readBytes(path("Maplist.dat")).endsWith("}\r\n\r\n"));
    }

    void noArenaGivesAnEmptyCatalogue()
    {
        writeBytes(path("scripts/empty.arena"), "");
        QVERIFY(BuildMapCatalogue(m_tmp.path()));
        // A script without any text is not a failure: the build reports success and the catalogue
        // has no bytes.
        QCOMPARE(readBytes(path("Maplist.dat")), QByteArray());
    }

    void anUnreadableArenaIsAFailure()
    {
        // A file that opens but cannot be read, even by root.
        QVERIFY(QFile::link("/proc/self/mem", path("scripts/a.arena")));
        ErrorInfo error;
        QVERIFY(!BuildMapCatalogue(m_tmp.path(), &error));
        // The error names the script that could not be read.
        QVERIFY(error.component.endsWith("a.arena"));
        QVERIFY(QFile::exists(path("Maplist.tmp")));
    }

    void choicesByGametype()
    {
        // Five blocks: two gametypes in one type line, a type inside a longer word, a value
        // without quotes or type, a block without a map line, and one whose map name sorts before
        // the others though it comes last.
        writeBytes(path("Maplist.dat"), crlf({"{",
                                              catalogueLine("map", "\"q3dm1\""),
                                              catalogueLine("longname", "\"arena gate\""),
                                              catalogueLine("type", "\"ffa tourney\""),
                                              "}",
                                              "",
                                              "{",
                                              catalogueLine("map", "\"b_team\""),
                                              catalogueLine("type", "\"teamplay\""),
                                              "}",
                                              "",
                                              "{",
                                              catalogueLine("map", "unquoted"),
                                              "}",
                                              "",
                                              "{",
                                              catalogueLine("longname", "\"no map line\""),
                                              catalogueLine("type", "\"ffa\""),
                                              "}",
                                              "",
                                              "{",
                                              catalogueLine("map", "\"a_ffa\""),
                                              catalogueLine("type", "\"ffa\""),
                                              "}",
                                              ""}));
        // The files vary the extension: two pictures for one map, an extension in capitals, and a
        // name without any extension.
        for (const char *file : {"q3dm1.png", "q3dm1.jpg", "b_team.tga", "a_ffa.JPG", "nodot"})
            writeBytes(path(QStringLiteral("levelshots/") + file), "x");
        const Choices c = readChoices(m_tmp.path());
        QVERIFY(!c.error && !c.empty);
        // Sorted by name, not by place in the catalogue. The block without a map line is also of
        // type ffa but yields no choice.
        QCOMPARE(names(c.lists[FFA_Maps]), (QStringList{"a_ffa", "q3dm1"}));
        // The type line of q3dm1 names two gametypes, so the map is in both lists.
        QCOMPARE(names(c.lists[TOUR_Maps]), QStringList{"q3dm1"});
        QCOMPARE(names(c.lists[TEAM_Maps]), QStringList{"b_team"}); // "team" inside a longer word counts
        QCOMPARE(names(c.lists[NotDetect_Maps]),
                 QStringList{"unquoted"}); // no quotes: the value as it stands
        QCOMPARE(names(c.lists[CTF_Maps]), QStringList{});
        // This list follows the levelshot files and not the catalogue: q3dm1 appears once for each
        // of its two pictures, "nodot" is left out, and "unquoted" has no picture and so no entry.
        QCOMPARE(names(c.lists[ALL_Maps]), (QStringList{"a_ffa", "b_team", "q3dm1", "q3dm1"}));
        QCOMPARE(c.lists[ALL_Maps][0].long_name, QStringLiteral("Quake III Arena Map"));
        QCOMPARE(c.lists[FFA_Maps][1].long_name, QStringLiteral("arena gate"));
        // The first file of the map's name decides: q3dm1.jpg sorts before q3dm1.png.
        QCOMPARE(c.lists[FFA_Maps][1].levelshot, QStringLiteral("q3dm1.jpg"));
        QCOMPARE(c.lists[TEAM_Maps][0].levelshot, QStringLiteral("b_team.tga"));
        QCOMPARE(c.lists[FFA_Maps][0].levelshot, QString()); // ".JPG" is not ".jpg"
    }

    // The levelshots are the files of the folder: links to files too, hidden
    // names, folders and broken links not. Each list is in name order without
    // regard to case, names equal but for case in the order the folder sorts them.
    void levelshotsListedAndSortedWithoutCase()
    {
        // The catalogue only has to be present and hold a block; the names checked below come from
        // the levelshots folder.
        writeBytes(path("Maplist.dat"), crlf({"{", catalogueLine("map", "\"alpha\""), "}", ""}));
        for (const char *file :
             {"Zeta.jpg", "alpha.jpg", "_under.jpg", "Beta.jpg", "beta.tga", ".hidden.jpg"})
            writeBytes(path(QStringLiteral("levelshots/") + file), "x");
        QVERIFY(QDir().mkpath(path("levelshots/folder.jpg")));
        QVERIFY(QFile::link(path("levelshots/alpha.jpg"), path("levelshots/linked.jpg")));
        // The target is never created, so this link leads nowhere.
        QVERIFY(QFile::link(path("levelshots/gone.jpg"), path("levelshots/broken.jpg")));
        // Comparing bytes would put Beta and Zeta before _under, since capitals come before the
        // underscore. Folded to lower case they come after it: '_' is 0x5F and 'a' is 0x61. Beta
        // and beta fold to the same name, so the folder's order settles those two.
        const QStringList ascii{"_under", "alpha", "Beta", "beta", "linked", "Zeta"};
        QCOMPARE(names(readChoices(m_tmp.path()).lists[ALL_Maps]), ascii);
        // A name beyond ASCII is placed by its folded case as well.
        writeBytes(path(QStringLiteral("levelshots/\u00C9clair.jpg")), "x");
        // Folded, the first letter is U+00E9, which lies beyond 'z', so the name goes last.
        QCOMPARE(names(readChoices(m_tmp.path()).lists[ALL_Maps]),
                 ascii + QStringList{QStringLiteral("\u00C9clair")});
    }

    void catalogueMissingOrEmpty()
    {
        Choices c = readChoices(m_tmp.path());
        // A missing catalogue is an error, while one that exists without content is only empty.
        // The map editor's tests rely on the same distinction: the first leads to a question about
        // scanning, the second to a message.
        QVERIFY(c.error);
        writeBytes(path("Maplist.dat"), "");
        c = readChoices(m_tmp.path());
        QVERIFY(!c.error);
        QVERIFY(c.empty);
    }
};

QTEST_GUILESS_MAIN(TstMapCatalogue)
#include "tst_MapCatalogue.moc"
