// SPDX-License-Identifier: GPL-3.0-or-later
// The players a server lists, from replies recorded from the real ioquake3
// server (with bots, names with blanks and colours, a reply in two datagrams)
// and from the older layout with lastmsg and qport.
#include "remote/PlayerTableModel.h"
#include "remote/Rcon.h"
#include "remote/ServerStatus.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;
using ServerStatus::Player;

// Feeds server replies, recorded or written inline, to the parsers and compares what comes out
// field by field. A console status reply goes through joinReplies, which makes one text of its
// datagrams, and then through parseStatus; a getstatus reply goes whole to parseStatusResponse,
// together with the challenge it must carry. Either parser gives a result that tests false when it
// refuses its input, so a result is verified before it is dereferenced. One test hands its table
// on to the model of the players pane as well. The tests share no state and need no order.
class TstServerStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ioquake3InTwoDatagrams()
    {
        const QString text = ServerStatus::joinReplies(
            {readBytes(fixture("remote/status_ioq3_1.dat")), readBytes(fixture("remote/status_ioq3_2.dat"))});
        const auto table = ServerStatus::parseStatus(text);
        QVERIFY(table);
        QCOMPARE(table->map, QStringLiteral("oa_dm1"));
        // Twelve, not eleven or thirteen: a row cut at the join must come out once, neither lost
        // nor as two halves.
        QCOMPARE(table->players.size(), 12);
        const Player &boss = table->players[0];
        QCOMPARE(boss.slot, 0);
        // Colour codes stay in the name, and so do its blanks, so splitting a row at blanks is not
        // enough to find where the name ends.
        QCOMPARE(boss.name, QStringLiteral("^1Big ^2Boss Man"));
        QCOMPARE(boss.address, QStringLiteral("bot"));
        QCOMPARE(boss.rate, 16384);
        QCOMPARE(table->players[1].score, 1);
        QCOMPARE(table->players[5].name, QStringLiteral("A Very ^3Long Name Indeed Yes"));
        // The row cut between the two datagrams.
        QCOMPARE(table->players[10].name, QStringLiteral("Skelebot"));
        QCOMPARE(table->players[10].rate, 16384);
        QCOMPARE(table->players[11].slot, 11);
    }

    // With lastmsg and qport among the columns, address and rate stand in other places than in the
    // newer replies, yet the same parser has to find them.
    void theOlderLayout()
    {
        const auto table = ServerStatus::parseStatus(
            ServerStatus::joinReplies({readBytes(fixture("remote/status_q3_132.dat"))}));
        QVERIFY(table);
        QCOMPARE(table->map, QStringLiteral("q3dm17"));
        QCOMPARE(table->players.size(), 3);
        QCOMPARE(table->players[0].name, QStringLiteral("^1Fr^7agger^7"));
        // Ping stays text while score and rate become numbers: a Quake III server can print a word
        // such as CNCT or ZMBI in that column.
        QCOMPARE(table->players[0].ping, QStringLiteral("48"));
        QCOMPARE(table->players[0].address, QStringLiteral("192.168.1.10:27960"));
        QCOMPARE(table->players[0].rate, 25000);
        QCOMPARE(table->players[2].name, QStringLiteral("Two Words^7"));
        // Scores go below zero, so the minus sign has to survive the parsing.
        QCOMPARE(table->players[2].score, -1);
        QCOMPARE(table->players[2].rate, 3000);
    }

    void noTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("bad password") << "Bad rconpassword.\n";
        QTest::newRow("no dash line") << "map: q3dm1\ncl score ping name address rate\n";
        // The dash line has five groups under six titles, so dashes and titles cannot be paired.
        // The whole table is refused, although the player row below it has a word for each title.
        QTest::newRow("dashes that do not match the titles")
            << "map: q3dm1\ncl score ping name address rate\n-- ----- ---- ---- -------\n"
               "  0     5   33 Sarge bot 16384\n";
    }
    void noTable()
    {
        QFETCH(QString, text);
        // There must be no result at all; a table with an empty player list would fail here.
        QVERIFY(!ServerStatus::parseStatus(text));
    }

    // Each column in its place, and a row without a name is no player.
    void theColumnsOfARow()
    {
        // The second row has blanks under its name title. The next word in it, bot, belongs to the
        // address and must not be moved up to serve as the name.
        const auto table = ServerStatus::parseStatus(
            "map: q3dm1\ncl score ping name            address      rate\n"
            "-- ----- ---- --------------- ------------ -----\n"
            " 3     7   48 Sarge           bot          25000\n"
            " 4     0   50                 bot          25000\n");
        QVERIFY(table);
        QCOMPARE(table->players.size(), 1);
        QCOMPARE(table->players[0].slot, 3);
        QCOMPARE(table->players[0].score, 7);
        QCOMPARE(table->players[0].ping, QStringLiteral("48"));
        QCOMPARE(table->players[0].rate, 25000);
        PlayerTableModel model;
        model.setTable(*table);
        // In its default mode the tester reports a badly behaved model as a failure of this test.
        // It is made after setTable, so it examines a model that holds a row.
        QAbstractItemModelTester tester(&model);
        // The three values differ (7, 48 and 3), so columns swapped inside the model cannot pass
        // unnoticed.
        QCOMPARE(model.index(0, PlayerTableModel::Score).data().toInt(), 7);
        QCOMPARE(model.index(0, PlayerTableModel::Ping).data().toString(), QStringLiteral("48"));
        QCOMPARE(model.index(0, PlayerTableModel::Slot).data().toInt(), 3);
    }

    // A row with fewer words than the columns after the name is no player, and
    // the rows after it are read with their own words: here beside a header of
    // two thousand columns, as a hostile server may send.
    void aRowShorterThanItsColumnsIsNoPlayer()
    {
        QString header = u"map: q3dm1\ncl name"_s;
        QString dashes = u"-- ----"_s;
        for (int i = 0; i < 2000; ++i) {
            header += u" x"_s;
            dashes += u" -"_s;
        }
        QString text = header + u'\n' + dashes + u'\n';
        // Three words in each of these rows: the slot, the name ab and a single 7 where 2000
        // values are due.
        for (int i = 0; i < 1000; ++i)
            text += u" 1 ab 7\n"_s;
        // The words w0 to w1999 fill the 2000 columns after the name, so this is the one complete
        // row. They are wider than the single dash of their columns and do not stand under their
        // titles, so the words have to be counted.
        QString words;
        for (int i = 0; i < 2000; ++i)
            words += u" w"_s + QString::number(i);
        text += u" 2 Sarge"_s + words + u'\n';
        const auto table = ServerStatus::parseStatus(text);
        QVERIFY(table);
        // Of 1001 rows one is a player. Had a short row borrowed words from the rows after it, the
        // count or the slot would be different.
        QCOMPARE(table->players.size(), 1);
        QCOMPARE(table->players[0].slot, 2);
        QCOMPARE(table->players[0].name, QStringLiteral("Sarge"));
    }

    // The gametype a server reports, by its number: one past the table is shown as it came.
    void gametypeNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << "0" << "FFA";
        QTest::newRow("the last") << "7" << "Harvester";
        QTest::newRow("one past the table") << "8" << "8";
        // A negative number must not reach the table as an index, and ctf must not be read as 0,
        // which would give FFA.
        QTest::newRow("negative") << "-1" << "-1";
        QTest::newRow("not a number") << "ctf" << "ctf";
    }
    void gametypeNames()
    {
        QFETCH(QString, number);
        QTEST(ServerStatus::gametypeName(number), "name");
    }

    // A getstatus player line needs its score and its ping.
    void aPlayerLineWithOneNumberIsNoPlayer()
    {
        // The line of Lone has one number before the quoted name, and nothing tells whether that
        // is the score or the ping. It is dropped, and the line after it is still read, as score 3
        // and ping 40.
        const QByteArray answer = Rcon::kPrefix + "statusResponse\n\\challenge\\9\\mapname\\q3dm1\n"
                                                  "12 \"Lone\"\n3 40 \"Two Numbers\"\n";
        const auto info = ServerStatus::parseStatusResponse(answer, "9");
        QVERIFY(info);
        QCOMPARE(info->players.size(), 1);
        QCOMPARE(info->players[0].name, QStringLiteral("Two Numbers"));
        QCOMPARE(info->players[0].score, 3);
        QCOMPARE(info->players[0].ping, 40);
    }

    void getstatusAnswers()
    {
        const QByteArray answer = readBytes(fixture("remote/getstatus_ioq3.dat"));
        // The same recorded answer is offered with two challenges: 76 gives nothing and 77 gives
        // everything, so an answer to another question is not taken for this one.
        QVERIFY(!ServerStatus::parseStatusResponse(answer, "76"));
        const auto info = ServerStatus::parseStatusResponse(answer, "77");
        QVERIFY(info);
        QCOMPARE(info->keys.value("mapname"), QStringLiteral("oa_dm1"));
        QCOMPARE(info->keys.value("sv_hostname"), QStringLiteral("^1Rec ^7Server"));
        QCOMPARE(info->players.size(), 12);
        QCOMPARE(info->players[0].name, QStringLiteral("^1Big ^2Boss Man"));
        QCOMPARE(info->players[1].score, 1);
        QCOMPARE(ServerStatus::gametypeName(info->keys.value("g_gametype")), QStringLiteral("FFA"));
        // The challenge fits here, but the answer is an infoResponse: the kind of answer is
        // checked as well.
        QVERIFY(!ServerStatus::parseStatusResponse(Rcon::kPrefix + "infoResponse\n\\challenge\\77", "77"));
    }
};

// Runs on a QCoreApplication, without a display: the parsers and the table model need no widgets.
QTEST_GUILESS_MAIN(TstServerStatus)
#include "tst_ServerStatus.moc"
