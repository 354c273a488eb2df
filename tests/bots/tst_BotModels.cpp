// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotModels.h"

#include <QTest>

class TstBotModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void botListEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("lines") << QByteArray("sarge.bot\r\nvisor.bot\r\n") << QStringList{"sarge", "visor"};
        QTest::newRow("commas and quotes") << QByteArray("\"a.bot\",b.c.bot\r\n") << QStringList{"a", "b"};
        QTest::newRow("no dot adds nothing") << QByteArray("nodot\r\n.bot\r\n") << QStringList{""};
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
        QTest::newRow("bots.txt")
            << QByteArray("// comment name \"Not\"\r\n{\r\nname\t\"Sarge\"\r\nmodel sarge\r\n}\r\n"
                          "/* name \"Hidden\" */{ name Grunt model grunt }\n")
            << QStringList{"Sarge", "Grunt"};
        QTest::newRow("unbalanced braces")
            << QByteArray("{ { name \"A\" } } } name \"B\"") << QStringList{"A", "B"};
        QTest::newRow("unterminated quote") << QByteArray("{ name \"Open") << QStringList{"Open"};
        QTest::newRow("no names") << QByteArray("{ model sarge }\n") << QStringList{};
        QTest::newRow("name at the end") << QByteArray("{ name") << QStringList{};
        QTest::newRow("the key in any case") << QByteArray("{ Name \"Kyra\" }") << QStringList{"Kyra"};
    }
    void namesInScripts()
    {
        QFETCH(QByteArray, script);
        QTEST(BotModels::namesInScript(script), "names");
    }

    void portraitsDiffer()
    {
        const QSize size(105, 157);
        QVERIFY(BotModels::portrait(1, size) != BotModels::portrait(24, size));
        QCOMPARE(BotModels::portrait(33, size), BotModels::portrait(40, size));
        QCOMPARE(BotModels::portrait(24, size).size(), size);
    }
};

QTEST_MAIN(TstBotModels)
#include "tst_BotModels.moc"
