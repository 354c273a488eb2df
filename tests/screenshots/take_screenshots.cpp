// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of docs/screenshots that show a running server: the remote
// console with its players pane, the service dialog and the statistics, on the demo's program
// folder with the demo's server running (scripts/screenshots sets that up).
// Usage: take_screenshots PROGRAM_FOLDER OUTPUT_FOLDER
#include "document/ModTreeModel.h"
#include "launch/ServiceDialog.h"
#include "platform/AppContext.h"
#include "remote/PlayerTableModel.h"
#include "remote/PlayersPane.h"
#include "remote/RemoteConsoleWindow.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>

#include <cstdio>

namespace {

// Opens the program's windows on a folder whose server is running and saves three of them as PNG
// files. main loads the windows, selects the first document of the tree, then opens each window
// through its menu action, found by object name, and grabs it once it has something to show. All
// this happens on the GUI thread, so nothing is painted and no reply arrives unless events are
// handled; waitFor does that until its condition holds or the time is up. A picture that cannot be
// written ends the run with exit code 1.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // At most 50 ms of events at a time, so that a steady stream of them cannot keep the
        // condition and the deadline from being looked at.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool save(QWidget *window, const QString &path)
{
    // Updates still queued from the last step are handled first, so that they are in the picture.
    QApplication::processEvents();
    if (window->grab().save(path))
        return true;
    std::fprintf(stderr, "take_screenshots: %s cannot be written\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options, such as -platform, out of argc, so just the
    // program name and two folders may be left. Wrong usage gives 2, a failure later on gives 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: take_screenshots PROGRAM_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    AppContext context(programFolder, Services::real());
    FragkitWindows windows(context);
    if (!windows.load())
        return 1;
    MainWindow &main = windows.main();
    main.show();
    // The demo's setup, the first document of the tree.
    const ModTreeModel &tree = main.treeModel();
    // Nodes count from 1, so 0 can stand for none found, and the loop stops at the first document.
    int setup = 0;
    for (int n = 1; n <= tree.tree().count() && !setup; ++n) {
        if (tree.node(n).isDocument())
            setup = n;
    }
    if (!setup) {
        std::fprintf(stderr, "take_screenshots: the program folder has no setup\n");
        return 1;
    }
    main.SelectTreeNode(setup);

    RemoteConsoleWindow &console = windows.remote();
    for (QAction *action : main.findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("MnuRun_StartRemoteControl"))
            action->trigger();
    }
    console.fillFromSetup();
    console.resize(1000, 560);
    console.players().pollNow();
    // A picture without players would be of no use, so the pane must be visible and hold at least
    // one row. If that takes more than 20 seconds the run stops here.
    if (!waitFor([&] { return console.players().isVisible() && console.players().model().rowCount() > 0; },
                 20000)) {
        std::fprintf(stderr, "take_screenshots: the demo's server did not answer with its players\n");
        return 1;
    }
    console.sendStatus();
    // A condition that is never true turns waitFor into a pause that still handles events, so its
    // false result means nothing here.
    waitFor([] { return false; }, 1500); // the replies, and the bots' first scores
    if (!save(&console, out.filePath(QStringLiteral("fragkit-remote-console.png"))))
        return 1;
    console.hide();

    ServiceDialog &service = windows.service();
    for (QAction *action : main.findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("MnuRun_KeepRunningAsAService"))
            action->trigger();
    }
    waitFor([&] { return service.isVisible(); }, 5000);
    // A window counts as visible as soon as it is shown, perhaps before its contents are drawn,
    // hence a little more time.
    waitFor([] { return false; }, 300);
    if (!save(&service, out.filePath(QStringLiteral("fragkit-service-dialog.png"))))
        return 1;
    service.hide();

    // The statistics of the demo's game so far, from its server's log.
    for (QAction *action : main.findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("MnuRun_Statistics"))
            action->trigger();
    }
    auto *stats = main.findChild<QDialog *>(QStringLiteral("Frm_Statistics"));
    // findChild gives null when there is no such dialog, and that is tested first because the
    // condition dereferences stats.
    if (!stats || !waitFor([&] { return stats->isVisible(); }, 5000)) {
        std::fprintf(stderr, "take_screenshots: the statistics window did not open\n");
        return 1;
    }
    waitFor([] { return false; }, 1500);
    if (!save(stats, out.filePath(QStringLiteral("fragkit-statistics.png"))))
        return 1;
    return 0;
}
