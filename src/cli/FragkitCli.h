// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

// The command-line front end for headless servers: the same core as the windows.
class CredentialStore;

struct CliContext
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString executableFolder;
    // This program, as a service unit starts it.
    QString executablePath;
    // Where the remote console keeps the rcon password; none in tests.
    CredentialStore *credentials = nullptr;
};

// Runs one command; arguments exclude the program name. Returns the exit code:
// 0 done, 1 the command failed, 2 the command line was wrong.
int runFragkitCli(const QStringList &arguments, QTextStream &out, QTextStream &err,
                  const CliContext &context);
