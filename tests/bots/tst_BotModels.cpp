// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotModels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how bot model names are collected and how their pictures are made. Two table-driven pairs
// feed raw bytes to the parsers of a bot list and of a script, with the _data slot filling the
// columns that the slot of the same name fetches. A further test scans a temporary game folder and
// hands the result to modelList(), the way the two steps depend on each other. The last compares
// drawn portraits by their pixels. No state is shared between the slots.
class TstBotModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void botListEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("lines") << QByteArray("sarge.bot\r\nvisor.bot\r\n") << QStringList{"sarge", "visor"};
        // A name ends at its first dot, so "b.c.bot" gives "b" and not "b.c".
        QTest::newRow("commas and quotes") << QByteArray("\"a.bot\",b.c.bot\r\n") << QStringList{"a", "b"};
        // "nodot" is dropped, but ".bot" has its dot at the very start and gives an empty name:
        // one empty entry, not an empty list.
        QTest::newRow("no dot adds nothing") << QByteArray("nodot\r\n.bot\r\n") << QStringList{""};
        // The last entry has no line end and still counts. Repeats are left in here; modelList()
        // folds them later.
        QTest::newRow("duplicates kept") << QByteArray("x.bot\nx.bot") << QStringList{"x", "x"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void botListEntries()
    {
        QFETCH(QByteArray, file);
        QTEST(BotModels::fromBotList(file), "names");
    }

    void namesInScripts_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("names");
        // Names count with or without quotes, after a tab or a space, but not inside either form
        // of comment.
        QTest::newRow("bots.txt")
            << QByteArray("// comment name \"Not\"\r\n{\r\nname\t\"Sarge\"\r\nmodel sarge\r\n}\r\n"
                          "/* name \"Hidden\" */{ name Grunt model grunt }\n")
            << QStringList{"Sarge", "Grunt"};
        // A surplus closing brace must not hide what follows: "B" stands outside any block and is
        // still found.
        QTest::newRow("unbalanced braces")
            << QByteArray("{ { name \"A\" } } } name \"B\"") << QStringList{"A", "B"};
        QTest::newRow("unterminated quote") << QByteArray("{ name \"Open") << QStringList{"Open"};
        QTest::newRow("no names") << QByteArray("{ model sarge }\n") << QStringList{};
        // A key with no value after it gives no name, not an empty one.
        QTest::newRow("name at the end") << QByteArray("{ name") << QStringList{};
        QTest::newRow("the key in any case") << QByteArray("{ Name \"Kyra\" }") << QStringList{"Kyra"};
    }
    void namesInScripts()
    {
        QFETCH(QByteArray, script);
        QTEST(BotModels::namesInScript(script), "names");
    }

    // The editor's characters: each name once, whatever its case, in the order
    // found, the scanned scripts' first; the built-in ones the game lacks apart.
    void eachCharacterOnceInTheOrderFound()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("botnames") && QDir(home.path()).mkpath("scripts"));
        // True only when the file opened and took every byte. The file closes on return, so the
        // bytes are on disk before the scan.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(home.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write("botnames/a.txt", "{ name Sarge } { name Zed } { name Sarge } { name \"b;ad\" }"));
        QVERIFY(write("scripts/b.bot", "{ name Ann } { name Zed } { name sarge }"));
        const QStringList scanned = BotModels::scannedNames(home.path());
        // The scan folds exact repeats only, so "Sarge" and "sarge" both stay. The name holding
        // ";" is left out.
        QCOMPARE(scanned, (QStringList{"Sarge", "Zed", "Ann", "sarge"}));

        // Here case stops counting: "sarge" folds into "Sarge", "zed" into "Zed" and "Klesk" into
        // "KLESK", so the first spelling met wins and only KLESK and Xaero are added.
        const BotModels::ModelList models = BotModels::modelList({"KLESK", "zed", "Xaero", "Klesk"}, scanned);
        QCOMPARE(models.known, (QStringList{"Sarge", "Zed", "Ann", "KLESK", "Xaero"}));
        QStringList foreign = BotModels::builtIn();
        // Klesk goes too, although the known list spells it KLESK.
        foreign.removeIf([](const QString &n) { return n == "Sarge" || n == "Klesk" || n == "Xaero"; });
        QCOMPARE(models.foreign, foreign);
    }

    void portraitsDiffer()
    {
        const QSize size(105, 157);
        QVERIFY(BotModels::portrait(1, size) != BotModels::portrait(24, size));
        // Different indexes may share a picture; the images are compared by content.
        QCOMPARE(BotModels::portrait(33, size), BotModels::portrait(40, size));
        QCOMPARE(BotModels::portrait(24, size).size(), size);
    }
};

QTEST_MAIN(TstBotModels)
#include "tst_BotModels.moc"
