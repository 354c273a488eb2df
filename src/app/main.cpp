#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "shell/ShellTexts.h"
#include "shell/StartWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fragkit"));
    // No display name: the platform would append it to every window caption.

    const QString folder =
        ProgramFolder::resolve(QApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                               QApplication::applicationDirPath());
    AppContext context(folder, Services::real());
    ErrorInfo error;
    if (!ProgramFolder::seed(folder, &error)) {
        context.services.prompter->critical(nullptr, error.generalErrorText());
        return 1;
    }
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
    QApplication::processEvents();
    QTimer::singleShot(500, &app, [&] {
        windows.setCaptions();
        splash.hide();
        windows.main().showInStoredState();
    });
    return app.exec();
}
