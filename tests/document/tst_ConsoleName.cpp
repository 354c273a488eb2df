// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"

#include <QTest>

using Kind = ConsoleName::Kind;
// Lets Kind travel through the table of names_data(): the column holds it as a QVariant and QFETCH
// takes it back out as the same type.
Q_DECLARE_METATYPE(ConsoleName::Kind)

// What may stand in the server's console: the attacks a map pack or a hand-edited
// document carries, and the names the games really use.
class TestConsoleName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before names() and then calls names() once per row. The kind is part of each
    // case, because the same sign may pass in one kind and fail in another.
    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("fault"); // a piece of the reason; empty when the name passes

        // The game's own names pass.
        QTest::newRow("a map") << "q3dm17" << Kind::Word << "";
        QTest::newRow("an OpenArena map") << "oa_rpg3dm2" << Kind::Word << "";
        // The plus sign passes inside a Word, as it does at the start of "+set" below, yet
        // "mymod+exec" is refused as an Argument.
        QTest::newRow("every allowed sign") << "a-b.c+d~e^1_f" << Kind::Word << "";
        QTest::newRow("a set type") << "+set" << Kind::Word << "";
        // A FileName may hold a slash, which a Word may not ("../maps" fails on it), but a path
        // that climbs with ".." is refused as leading out.
        QTest::newRow("a cfg in a subfolder") << "cfgs/ffa.cfg" << Kind::FileName << "";
        QTest::newRow("a bot name with blanks and colours") << "^1Big ^7Bad Wolf" << Kind::PlayerName << "";
        // Longest name shown to pass. The last row gives 64 characters, one more, and expects a
        // refusal that states the length.
        QTest::newRow("63 characters") << QString(63, u'x') << Kind::Word << "";
        // Empty text has no fault, so a caller that needs a name has to test for emptiness itself.
        QTest::newRow("empty") << "" << Kind::Word << "";

        // The attacks.
        QTest::newRow("; and a command") << "oa_dm1;rconpassword pwned" << Kind::Word << "\";\"";
        // This text also holds blanks and runs to 145 characters, yet the reason must name the
        // semicolon. That fault therefore has to be reported even when the blank and length rules
        // are broken too.
        QTest::newRow("padding blanks, then ;")
            << "oa_dm1" + QString(120, u' ') + ";rconpassword pwned" << Kind::Word << "\";\"";
        QTest::newRow("; in a bot's name") << "sarge;rconpassword pwned2" << Kind::PlayerName << "\";\"";
        // The double quote comes first in the text, but the reason still has to name the
        // semicolon.
        QTest::newRow("a quote") << "q3dm1\" ; quit ; \"" << Kind::Word << "\";\"";
        QTest::newRow("a quote alone") << "evil\"name" << Kind::PlayerName << "double quote";
        // The expected piece is a backslash followed by x0a, not a real line break: the reason
        // spells control characters out so that it stays on one line.
        QTest::newRow("a line break")
            << "q3dm1\nrconpassword x" << Kind::Word << "\\x0a, which ends the line";
        QTest::newRow("a carriage return") << "Sarge\rquit" << Kind::PlayerName << "\\x0d";
        QTest::newRow("another control character") << "q3\u001bdm1" << Kind::Word << "\\x1b";
        QTest::newRow("a blank in a word") << "q3dm1 extra" << Kind::Word << "a blank";
        // A tab in a Word is reported in the same words as a blank.
        QTest::newRow("a tab in a word") << "q3dm1\textra" << Kind::Word << "a blank";
        QTest::newRow("+ on the command line") << "mymod+exec" << Kind::Argument << "\"+\"";
        QTest::newRow("a backslash in a player name") << "a\\name\\b" << Kind::PlayerName << "\"\\\"";
        QTest::newRow("a sign names do not use") << "map$(x)" << Kind::Word << "\"$\"";
        QTest::newRow("a slash in a map") << "../maps" << Kind::Word << "\"/\"";
        QTest::newRow("a cfg leading out") << "../../x.cfg" << Kind::FileName << "leads out";
        QTest::newRow("200 characters") << QString(200, u'x') << Kind::Word << "200 characters long";
        QTest::newRow("a long player name") << QString(64, u'x') << Kind::PlayerName << "64 characters long";
    }

    // The fault column is only searched for inside the reason, so the wording around it may change
    // freely. Where the name should pass, any reason returned is printed with the failure.
    void names()
    {
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(QString, fault);
        const QString why = ConsoleName::fault(text, kind);
        if (fault.isEmpty())
            QVERIFY2(why.isEmpty(), qPrintable(why));
        else
            QVERIFY2(why.contains(fault), qPrintable(why));
    }

    // Values follow a looser rule than names: semicolons, plus signs, blanks and tabs pass, while
    // a double quote or a line break is still refused.
    void valuesKeepTheirRule()
    {
        QVERIFY(ConsoleName::valueFault(u"My server; welcome + have fun\tall").isEmpty());
        QVERIFY(ConsoleName::valueFault(u"say \"hi\"").contains(u"double quote"));
        QVERIFY(ConsoleName::valueFault(u"a\nb").contains(u"\\x0a"));
    }

    void shownEscapedAndShort()
    {
        // The carriage return turns into the four visible characters \x0d, and the result is
        // wrapped in double quotes.
        QCOMPARE(ConsoleName::shown(u"a\rb"), QStringLiteral("\"a\\x0db\""));
        // Of 50 characters the first 40 are kept and three dots follow inside the closing quote,
        // 45 characters in all.
        QCOMPARE(ConsoleName::shown(QString(50, u'x')), "\"" + QString(40, u'x') + "...\"");
    }

    // Every field that reaches the console is looked at, with its place; a row
    // switched off is not, and a value is never shown (it may be the password).
    void findingsOfADocument()
    {
        ConfigDocument document;
        // Rows count from 1, so inserting at count() + 1 appends. A failed QVERIFY in here leaves
        // only the lambda: the test is marked as failed, but the remaining rows are still added.
        auto add = [&](SectionId id, const ConfigItem &item) {
            SectionModel &s = *document.section(id);
            QVERIFY(s.insertAt(s.count() + 1, item));
        };
        add(SectionId::CommandLine, CvarRow{"+set", "net_port", "27960", "", "", ""});
        add(SectionId::Server, CvarRow{"set", "sv_hostname", "ok", "", "", ""});
        // The double quote makes this value faulty, so a finding for row 2 must exist. That gives
        // the check below, that no message repeats the value, something to test.
        add(SectionId::Server, CvarRow{"set", "rconpassword", "se\"cret", "", "", ""});
        // The "//" type switches the row off, so the semicolon in its name yields no finding.
        add(SectionId::Server, CvarRow{"//", "x;quit", "1", "", "", ""});
        add(SectionId::Game, CvarRow{"set;quit", "g_x", "1", "", "", ""});
        // Blanks and the colour code are fine in a bot's name, and so are the blanks in its skill;
        // only the skill of the next row is at fault.
        add(SectionId::Manual_Bots, BotRow{"^1Killer", "Sarge", "Hurt Me Plenty", "red", "0"});
        add(SectionId::Manual_Bots, BotRow{"Killer", "Sarge", "3;quit", "red", "0"});
        add(SectionId::Maps, MapRow{"q3dm1", "10", "20", "0", "One Flag CTF"});
        // Two faulty fields in one row give two findings, which is why "Maps:2" is expected twice.
        add(SectionId::Maps, MapRow{"q3dm1;quit", "10", "20;quit", "0", "FFA"});

        // The MOD directory and the cfg names belong to no row, so their findings carry row 0 of
        // the command line. Of the two cfg names only the second is faulty.
        const QList<ConsoleName::Finding> found =
            ConsoleName::findings(document, "my+mod", {"server.cfg", "x.cfg;quit"});
        QStringList places;
        for (const ConsoleName::Finding &f : found) {
            places.append(QString(sectionInfo(f.section).tabCaption) + u':' + QString::number(f.row));
            QVERIFY2(!f.message.contains(u"se\"cret"), qPrintable(f.message));
        }
        // Order counts as well as content: the arguments passed in come first, then the sections.
        // A mismatch ends the test here, so the indexes used below are valid.
        QCOMPARE(places, (QStringList{"Command Line:0", "Command Line:0", "Server:2", "Game:1", "Bots:2",
                                      "Maps:2", "Maps:2"}));
        QVERIFY(found[0].message.startsWith(u"The MOD directory \"my+mod\" holds \"+\""));
        QVERIFY(found[4].message.startsWith(u"The bot's skill \"3;quit\" holds \";\""));
    }
};

QTEST_GUILESS_MAIN(TestConsoleName)
#include "tst_ConsoleName.moc"
