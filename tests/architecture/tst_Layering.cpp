// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the folders under src/ depending in one direction: reads every
// #include "folder/File.h" line and fails on a cycle between folders, naming
// the files whose includes close it.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Builds a graph of folder dependencies from the source text and tests its shape. readGraph
// records each include that crosses folders as an Edge, findCycle searches the graph depth first,
// and describe turns a found cycle into a failure message. initTestCase fills m_graph once before
// the other tests, which only read it. The cycle search is first tried on a small graph made by
// hand; the real one is then checked for cycles, for the folders a layer may use and for includes
// of the main window.
struct Edge
{
    QString from; // the including file, relative to src/
    QString to;   // the included file
};

// folder -> folder -> the include lines that make that dependency
using Graph = QMap<QString, QMap<QString, QList<Edge>>>;

Graph readGraph(const QString &root)
{
    Graph graph;
    // Matches quoted includes with a folder part: "web/Downloader.h" gives web and Downloader.h,
    // while "File.h" and <QDir> are passed over.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"/]+)/([^"]+)")re"));
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString folder = relative.section(u'/', 0, 0);
        // The bare lookup inserts the folder, so one without outside includes still appears in the
        // graph.
        graph[folder];
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        while (!file.atEnd()) {
            const auto match = include.match(QString::fromUtf8(file.readLine()));
            // Includes within a folder are left out; as an edge from the folder to itself they
            // would count as a cycle.
            if (match.hasMatch() && match.captured(1) != folder)
                graph[folder][match.captured(1)].append(
                    {relative, match.captured(1) + u'/' + match.captured(2)});
        }
    }
    return graph;
}

// The folders of one cycle in order, first repeated at the end; empty when there is none.
QStringList findCycle(const Graph &graph)
{
    QMap<QString, int> state; // 0 new, 1 on the path, 2 done
    QStringList path;
    // A std::function, because the lambda has to call itself by name. It returns the cycle, or an
    // empty list when nothing reachable from the folder closes one.
    std::function<QStringList(const QString &)> visit = [&](const QString &folder) -> QStringList {
        state[folder] = 1;
        path.append(folder);
        for (const QString &next : graph.value(folder).keys()) {
            // The target is already on the path, so the cycle starts there. With the path c, a, b
            // and the target a, mid(1) drops c and the result is a, b, a.
            if (state.value(next) == 1)
                return path.mid(path.indexOf(next)) << next;
            if (state.value(next) == 0) {
                if (QStringList cycle = visit(next); !cycle.isEmpty())
                    return cycle;
            }
        }
        // Reached only when no target led to a cycle. State 2 lets later visits skip the folder,
        // so each is explored once.
        path.removeLast();
        state[folder] = 2;
        return {};
    };
    // Starting from every folder not yet seen also covers parts of the graph that are not
    // connected.
    for (const QString &folder : graph.keys()) {
        if (state.value(folder) == 0) {
            if (QStringList cycle = visit(folder); !cycle.isEmpty())
                return cycle;
        }
    }
    return {};
}

QString describe(const Graph &graph, const QStringList &cycle)
{
    QString text = QStringLiteral("the folders form a cycle: ") + cycle.join(QStringLiteral(" -> "));
    // Takes neighbours in pairs: a, b, a gives a to b, then b to a. An empty list gives no pairs.
    for (int i = 0; i + 1 < cycle.size(); ++i) {
        for (const Edge &e : graph.value(cycle[i]).value(cycle[i + 1]))
            text += QStringLiteral("\n  ") + e.from + QStringLiteral(" includes ") + e.to;
    }
    return text;
}

} // namespace

class TstLayering : public QObject
{
    Q_OBJECT

    Graph m_graph;

private Q_SLOTS:
    void initTestCase()
    {
        m_graph = readGraph(QStringLiteral(FRAGKIT_SOURCE_DIR "/src"));
        // A wrong path would yield an empty graph, on which the other checks would pass without
        // testing anything.
        QVERIFY(m_graph.contains(QStringLiteral("platform")));
    }

    void detectsACycle()
    {
        Graph graph;
        graph[QStringLiteral("a")][QStringLiteral("b")].append(
            {QStringLiteral("a/X.cpp"), QStringLiteral("b/Y.h")});
        graph[QStringLiteral("b")][QStringLiteral("a")].append(
            {QStringLiteral("b/Y.cpp"), QStringLiteral("a/X.h")});
        // Adds a folder that points into the cycle without being part of it. QMap iterates in key
        // order, so the search starts at a and the expected order is fixed.
        graph[QStringLiteral("c")][QStringLiteral("a")];
        const QStringList cycle = findCycle(graph);
        QCOMPARE(cycle, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
        QVERIFY(describe(graph, cycle).contains(QStringLiteral("b/Y.cpp includes a/X.h")));
    }

    void foldersFormNoCycle()
    {
        const QStringList cycle = findCycle(m_graph);
        if (!cycle.isEmpty())
            QFAIL(qPrintable(describe(m_graph, cycle)));
    }

    // The bottom layer knows no other folder; the document layer knows only it.
    void lowerLayersIncludeNothingAbove_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("allowed");
        // The empty list allows nothing: one include from platform into another folder fails the
        // row.
        QTest::newRow("platform") << QStringLiteral("platform") << QStringList{};
        QTest::newRow("document") << QStringLiteral("document") << QStringList{QStringLiteral("platform")};
        QTest::newRow("cli") << QStringLiteral("cli")
                             << QStringList{QStringLiteral("platform"), QStringLiteral("document"),
                                            QStringLiteral("editing"),  QStringLiteral("launch"),
                                            QStringLiteral("bots"),     QStringLiteral("maps"),
                                            QStringLiteral("remote"),   QStringLiteral("web"),
                                            QStringLiteral("check"),    QStringLiteral("stats")};
    }
    void lowerLayersIncludeNothingAbove()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, allowed);
        const auto uses = m_graph.value(folder);
        for (auto it = uses.begin(); it != uses.end(); ++it) {
            if (!allowed.contains(it.key()))
                QFAIL(qPrintable(it.value().first().from + QStringLiteral(" includes ") +
                                 it.value().first().to));
        }
    }

    void onlyTheShellKnowsTheMainWindow()
    {
        for (auto from = m_graph.begin(); from != m_graph.end(); ++from) {
            if (from.key() == QStringLiteral("shell") || from.key() == QStringLiteral("app"))
                continue;
            for (const Edge &e : from.value().value(QStringLiteral("shell"))) {
                // Compares the exact header, so other headers of shell remain open to the
                // remaining folders.
                if (e.to == QStringLiteral("shell/MainWindow.h"))
                    QFAIL(qPrintable(e.from + QStringLiteral(" includes the main window")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstLayering)
#include "tst_Layering.moc"
