// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {
// Separates the fields of a Menu.dat line: text, tag and parent.
const QString X = QStringLiteral("\u00A4");

// The bytes expected for the default tree. A MOD has no parent, but its line still ends with the
// separator, because the empty third field has to be present.
QByteArray defaultFile()
{
    return crlf({"Tournament" + X + "baseq3" + X, "Free For All Deathmatch" + X + "baseq3" + X,
                 "Team Deathmatch" + X + "baseq3" + X, "Capture the Flag" + X + "baseq3" + X});
}
} // namespace

// Nodes are numbered from 1 in the order of their lines in Menu.dat, and a document stores the
// number of its MOD as its parent. Most expectations below rest on that numbering, so a change in
// line order changes them as well.
class TstModTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString menu() const { return QDir(m_tmp.path()).filePath(QStringLiteral("Menu.dat")); }

private Q_SLOTS:
    // The temporary folder is shared by all tests, so each one starts by removing the menu file
    // the previous one left.
    void init() { QFile::remove(menu()); }

    void missingOrEmptyFileBecomesTheDefault_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("zero bytes") << true;
    }
    // Reading has a side effect here: the default tree is not only returned but also written to
    // the missing or empty file, which the byte comparison at the end checks.
    void missingOrEmptyFileBecomesTheDefault()
    {
        QFETCH(bool, exists);
        if (exists)
            writeBytes(menu(), {});
        const ModTreeReadResult r = ReadModTree(menu());
        QVERIFY(r.tree.has_value());
        QVERIFY(r.damaged_message.isEmpty());
        QCOMPARE(r.tree->count(), 4);
        QCOMPARE(r.tree->node(2).text, QStringLiteral("Free For All Deathmatch"));
        QCOMPARE(r.tree->node(4).iconKey(), QStringLiteral("Icon1"));
        FRAGKIT_COMPARE_BYTES(readBytes(menu()), defaultFile());
    }

    void documentsRoundTrip()
    {
        ModTree tree = ModTree::defaultTree();
        // The default tree takes numbers 1 to 4, so this MOD becomes node 5.
        const int osp = tree.addMod(QStringLiteral("OSP"), QStringLiteral("osp"));
        QCOMPARE(tree.addDocument(1, QStringLiteral("Duel night"), QStringLiteral("Data17.frk")), 6);
        QCOMPARE(tree.addDocument(osp, QStringLiteral("Caf\u00E9 league"), QStringLiteral("Data4.frk")), 7);
        // Node 6 is a document and cannot have children. The answer is 0, which is no node number,
        // and the file compared below has no line for it.
        QCOMPARE(tree.addDocument(6, QStringLiteral("child of a document"), QStringLiteral("Data5.frk")), 0);
        QVERIFY(WriteModTree(tree, menu()));
        // The parent goes out as a plain number in the third field: 1 for the document under
        // Tournament, 5 for the one under OSP.
        FRAGKIT_COMPARE_BYTES(readBytes(menu()),
                              defaultFile() +
                                  crlf({"OSP" + X + "osp" + X, "Duel night" + X + "Data17.frk" + X + "1",
                                        "Caf\u00E9 league" + X + "Data4.frk" + X + "5"}));
        const ModTreeReadResult r = ReadModTree(menu());
        QVERIFY(r.tree);
        QCOMPARE(r.tree->children(1), QList<int>{6});
        QCOMPARE(r.tree->children(5), QList<int>{7});
        QCOMPARE(r.tree->roots(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(r.tree->node(7).iconKey(), QStringLiteral("Icon2"));
        // Leads from document 7 to the MOD that holds it, node 5.
        QCOMPARE(r.tree->modNodeOf(7), 5);
    }

    // Fields past the third are the file's to hold, not ours to read; a parent may have blanks around it.
    void moreFieldsAndBlanksAreRead()
    {
        writeBytes(menu(),
                   crlf({"A" + X + "baseq3" + X + X + "later", "D" + X + "Data1.frk" + X + " 1 " + X + "x"}));
        const ModTreeReadResult r = ReadModTree(menu());
        QVERIFY(r.tree);
        QCOMPARE(r.tree->count(), 2);
        QCOMPARE(r.tree->node(1).text, QStringLiteral("A"));
        QCOMPARE(r.tree->node(2).text, QStringLiteral("D"));
        QCOMPARE(r.tree->children(1), QList<int>{2});
    }

    // Two messages are told apart: a line with fewer than three fields, and a line whose parent
    // field cannot be used.
    void damagedFilesEndTheProgram_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        const QString tooFew = DocumentTexts::kMenuTooFewFields;
        const QString damaged = DocumentTexts::kMenuDamaged;
        QTest::newRow("two fields") << QStringList{"Tournament" + X + "baseq3"} << tooFew;
        // A blank line is not skipped; it counts as a line with too few fields, even at the end.
        QTest::newRow("blank line") << QStringList{"A" + X + "baseq3" + X, ""} << tooFew;
        QTest::newRow("parent not a number")
            << QStringList{"A" + X + "baseq3" + X, "D" + X + "Data1.frk" + X + "one"} << damaged;
        // The file has two lines, so there is no node 7.
        QTest::newRow("parent missing")
            << QStringList{"A" + X + "baseq3" + X, "D" + X + "Data1.frk" + X + "7"} << damaged;
        QTest::newRow("parent read later")
            << QStringList{"D" + X + "Data1.frk" + X + "2", "A" + X + "baseq3" + X} << damaged;
        QTest::newRow("parent is a document")
            << QStringList{"A" + X + "baseq3" + X, "D" + X + "Data1.frk" + X + "1",
                           "E" + X + "Data2.frk" + X + "2"}
            << damaged;
    }
    void damagedFilesEndTheProgram()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        const QByteArray bytes = crlf(lines);
        writeBytes(menu(), bytes);
        const ModTreeReadResult r = ReadModTree(menu());
        QVERIFY(!r.tree);
        QCOMPARE(r.damaged_message, message);
        QCOMPARE(readBytes(menu()), bytes); // nothing is written
    }

    // The tag alone decides the kind, not the method that added the node: "DataMod" makes a
    // document although addMod() added it. Letter case matters, as "data1.frk" does not count.
    void nodeKindFollowsTheTag()
    {
        ModTree tree;
        tree.addMod(QStringLiteral("odd"), QStringLiteral("DataMod"));
        QVERIFY(tree.node(1).isDocument());
        QVERIFY(!(ModTreeNode{"x", "data1.frk", 0}.isDocument()));
    }

    // Numbers are positions, so a removal shifts the later ones and parents must follow. Removing
    // node 5 takes its document 6 along: 7, 8 and 9 become 5, 6 and 7, the parent of b1 goes from
    // 7 to 5, and the parent of ffa stays 2. Numbers kept from before a removal, such as b, no
    // longer fit.
    void removingRenumbersAndKeepsParents()
    {
        ModTree tree = ModTree::defaultTree();
        const int a = tree.addMod(QStringLiteral("A"), QStringLiteral("a"));     // 5
        tree.addDocument(a, QStringLiteral("a1"), QStringLiteral("Data1.frk"));  // 6
        const int b = tree.addMod(QStringLiteral("B"), QStringLiteral("b"));     // 7
        tree.addDocument(b, QStringLiteral("b1"), QStringLiteral("Data2.frk"));  // 8
        tree.addDocument(2, QStringLiteral("ffa"), QStringLiteral("Data3.frk")); // 9
        QVERIFY(tree.remove(a)); // the MOD and its document go
        QCOMPARE(tree.count(), 7);
        QCOMPARE(tree.node(5).text, QStringLiteral("B"));
        QCOMPARE(tree.node(6).parent, 5);
        QCOMPARE(tree.node(7).parent, 2);
        // Node 6 is now b1, so B stays behind without children.
        QVERIFY(tree.remove(6));
        QCOMPARE(tree.children(5), QList<int>{});
        // The four default MODs can be neither removed nor renamed.
        for (int protectedNode = 1; protectedNode <= 4; ++protectedNode) {
            QVERIFY(!tree.remove(protectedNode));
            QVERIFY(!tree.rename(protectedNode, QStringLiteral("x")));
        }
        QCOMPARE(tree.count(), 6);
    }

    // A separator or a line break inside the text would split the line into other fields or lines
    // when read back. The accented letter and the euro sign are accepted, the Cyrillic letter is
    // not.
    void renameRefusesUnstorableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "My server" << true;
        QTest::newRow("latin") << "Caf\u00E9 \u20AC" << true;
        QTest::newRow("separator") << "a" + X + "b" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("cr") << "a\rb" << false;
        QTest::newRow("cyrillic") << "\u0416" << false;
    }
    void renameRefusesUnstorableText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ModTree tree = ModTree::defaultTree();
        const int n = tree.addMod(QStringLiteral("A"), QStringLiteral("a"));
        QCOMPARE(tree.rename(n, text), accepted);
        // A refused rename must leave the old text untouched.
        QCOMPARE(tree.node(n).text, accepted ? text : QStringLiteral("A"));
    }

    // The folder does not exist, so writing fails. Reading fails as well, because the default for
    // a missing file cannot be stored there; that is reported through system_error and no tree is
    // returned.
    void unwritableFileIsReported()
    {
        ErrorInfo error;
        QVERIFY(
            !WriteModTree(ModTree::defaultTree(), QDir(m_tmp.path()).filePath("missing/Menu.dat"), &error));
        QVERIFY(!error.description.isEmpty());
        const ModTreeReadResult r = ReadModTree(QDir(m_tmp.path()).filePath("missing/Menu.dat"));
        QVERIFY(!r.tree);
        QVERIFY(r.system_error.has_value());
    }
};

QTEST_GUILESS_MAIN(TstModTree)
#include "tst_ModTree.moc"
