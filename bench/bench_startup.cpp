// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the main window shown, against a plain Qt program that opens one
// QMainWindow with as many widgets in the same run; and switching between two
// documents of 10,000 rows each, once the first of them is open.
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "platform/ProgramFolder.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

void writeBigDocument(const QString &path, int rows, int seed)
{
    ConfigDocument doc;
    for (int i = 0; i < rows; ++i) {
        const QString n = QString::number(i + seed);
        if (i % 10 == 7)
            doc.section(SectionId::Maps)->appendLoaded(MapRow{"q3dm" + n, "15", "30", "0", "FFA"});
        else
            doc.section(SectionId(i % 5))
                ->appendLoaded(
                    CvarRow{"set", "sv_cvar" + n, "value " + n, "Description " + n, "Help " + n, ""});
    }
    QString error;
    SaveConfigDocument(doc, path, error);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    QTemporaryDir game;
    ProgramFolder::seed(home.path());
    QFile(game.filePath("Quake3.exe")).open(QIODevice::WriteOnly);
    QDir(game.path()).mkpath("baseq3");
    QFile ini(home.filePath("Fragkit.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Fragkit]\r\nQuake3Path=" + game.path().toUtf8() + "/\r\nMessage=0\r\n");
    ini.close();

    constexpr int kRuns = 5;
    double ours = 1e99;
    double baseline = 1e99;
    int widgets = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        {
            AppContext context(home.path(), Services::real());
            FragkitWindows windows(context);
            windows.load();
            windows.setCaptions();
            windows.main().showInStoredState();
            (void)QTest::qWaitForWindowExposed(&windows.main());
            ours = std::min(ours, ms(t));
            widgets = int(windows.main().findChildren<QWidget *>().size());
        }
        t.restart();
        {
            QMainWindow plain;
            auto *central = new QWidget(&plain);
            auto *layout = new QVBoxLayout(central);
            for (int i = 0; i < widgets; ++i)
                layout->addWidget(new QLabel(QStringLiteral("label"), central));
            plain.setCentralWidget(central);
            plain.show();
            (void)QTest::qWaitForWindowExposed(&plain);
            baseline = std::min(baseline, ms(t));
        }
    }
    std::printf("start-up   %8.2f ms   baseline %8.2f ms (%d widgets)   ratio %5.2f\n", ours, baseline,
                widgets, ours / baseline);

    // Two documents of 10,000 rows under the first MOD node.
    AppContext context(home.path(), Services::real());
    FragkitWindows windows(context);
    windows.load();
    windows.main().show();
    (void)QTest::qWaitForWindowExposed(&windows.main());
    ModTreeModel &tree = windows.main().treeModel();
    writeBigDocument(home.filePath("Data/Data1.frk"), 10000, 0);
    writeBigDocument(home.filePath("Data/Data2.frk"), 10000, 50000);
    const int a = tree.addDocument(1, "A", "Data1.frk");
    const int b = tree.addDocument(1, "B", "Data2.frk");
    // The first document chosen also shows the document's pane in place of the
    // placeholder: the whole pane is laid out and painted for the first time. That
    // is opening, not switching, and is said on a line of its own.
    QElapsedTimer opening;
    opening.start();
    windows.main().SelectTreeNode(a);
    QApplication::processEvents();
    const double firstOpen = ms(opening);
    double worst = 0;
    double total = 0;
    constexpr int kSwitches = 10;
    for (int i = 0; i < kSwitches; ++i) {
        QElapsedTimer t;
        t.start();
        windows.main().SelectTreeNode(i % 2 ? a : b);
        QApplication::processEvents();
        worst = std::max(worst, ms(t));
        total += ms(t);
    }
    // The baseline is read the same way: the two files in turn, as often, on average.
    double read = 0;
    for (int i = 0; i < kSwitches; ++i) {
        QElapsedTimer t;
        t.start();
        QFile file(home.filePath(i % 2 ? "Data/Data2.frk" : "Data/Data1.frk"));
        file.open(QIODevice::ReadOnly);
        QList<QByteArray> lines;
        while (!file.atEnd())
            lines.append(file.readLine());
        read += ms(t) / kSwitches;
    }
    std::printf("first open %8.2f ms (the pane shown and painted the first time)   ratio %5.2f\n", firstOpen,
                firstOpen / read);
    std::printf("switching  %8.2f ms on average, %.2f ms at worst   baseline (reading the lines) %6.2f ms   "
                "ratio %5.2f\n",
                total / kSwitches, worst, read, (total / kSwitches) / read);
    return 0;
}
