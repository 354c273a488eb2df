// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The desktop's default application for plain text, found as the desktop
// itself finds it: the "text/plain" entry of the mimeapps.list files, else of
// the mimeinfo.cache files, then its desktop file's Exec line. The file's own
// contents never choose the program.
namespace TextEditor {

struct Launch
{
    QString program;
    QStringList arguments;
    bool terminal = false; // the desktop file says Terminal=true: it needs a terminal to show in
};

// The program and arguments that open path; empty program when none is set up.
Launch commandFor(const QString &path, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// Expands the Exec line of a desktop file for one local file.
Launch expandExec(const QString &exec, const QString &path);

// A program that needs a terminal, run in one: the system's x-terminal-emulator
// (Debian's choice of terminal), else $TERMINAL, else xterm, with "-e". Empty
// program when none is there.
Launch inTerminal(const Launch &launch, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// Why no editor showed a file, as a sentence.
QString needsTerminal(const QString &editor);
QString notStarted(const QString &program);
QString noEditor();

} // namespace TextEditor
