// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"
#include "platform/BuildInfo.h"
#include "platform/KeychainCredentials.h"
#include "platform/TimeZone.h"

#include <QCoreApplication>

#include <cstdio>

// Builds the Qt application and passes the arguments without the program name, both output streams
// and the context to runFragkitCli(), whose result is the exit code. The executable's paths are
// asked for only once the application object exists, because Qt needs it for them.
int main(int argc, char *argv[])
{
    TimeZone::settle();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fragkit"));
    QCoreApplication::setApplicationVersion(programVersion());
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliContext context;
    context.executableFolder = QCoreApplication::applicationDirPath();
    context.executablePath = QCoreApplication::applicationFilePath();
    KeychainCredentials credentials;
    context.credentials = &credentials;
    const int code = runFragkitCli(QCoreApplication::arguments().mid(1), out, err, context);
    out.flush();
    err.flush();
    return code;
}
