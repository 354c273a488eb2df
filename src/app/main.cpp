// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapScanner.h"
#include "platform/BuildInfo.h"
#include "platform/EndSignals.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "platform/TimeZone.h"
#include "shell/DesktopIdentity.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "shell/ShellTexts.h"
#include "shell/StartWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] = R"(Usage: fragkit [--home DIR]

Keeps Quake III Arena server setups, grouped by MOD: edits their cvars, bots and
map rotation, writes the server's config file, starts the server and
administers it over rcon. fragkit-cli does the same without windows.

Options:
  --home DIR   the program folder (default: $FRAGKIT_HOME, a portable install
               beside the program, or ~/.local/share/fragkit)
  --version    show the version and exit
  --help       show this help and exit

Qt's own options (such as -platform) are understood as well.
)";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window system is asked for, so that they work anywhere.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("fragkit %s\n%s\n", qPrintable(programVersion()), qPrintable(licenseLine()));
            return 0;
        }
    }

    TimeZone::settle();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fragkit"));
    QApplication::setApplicationVersion(programVersion());
    // No display name: the platform would append it to every window caption.
    applyDesktopIdentity();

    const QString folder =
        ProgramFolder::resolve(QApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                               QApplication::applicationDirPath());
    AppContext context(folder, Services::real());
    ErrorInfo error;
    if (!ProgramFolder::seed(folder, &error)) {
        context.services.prompter->critical(nullptr, error.generalErrorText());
        return 1;
    }
    // A scan stopped by a crash or a kill is finished, or its leftovers removed.
    MapScanner::recover(folder);
    // Files that can hold the rcon password and that others could read are made private.
    const QStringList narrowed = PrivateFiles::narrowExisting(folder);
    SingleInstance instance(folder);
    if (instance.acquire() == SingleInstance::Result::HeldByOther) {
        context.services.prompter->critical(nullptr, ShellTexts::kAlreadyLoaded);
        return 0;
    }
    QDir::setCurrent(folder);

    StartWindow splash;
    splash.show();
    QApplication::processEvents();

    FragkitWindows windows(context);
    if (!windows.load())
        return 1;
    QObject::connect(&windows.main(), &MainWindow::endRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // A logout, a shutdown or a kill -TERM closes as Exit does, without questions.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &windows.main(),
                     [&windows](int signal) { windows.main().endBySignal(EndSignals::name(signal)); });
    QApplication::processEvents();
    QTimer::singleShot(500, &app, [&] {
        windows.setCaptions();
        splash.hide();
        windows.main().showInStoredState();
        if (!narrowed.isEmpty())
            windows.main().showServerStatus(PrivateFiles::narrowedNote(narrowed));
    });
    return app.exec();
}
