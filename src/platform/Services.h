// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// Message boxes. Every text is the program's own; the icon is part of the message.
class Prompter
{
public:
    enum class Icon
    {
        Information,
        Critical,
        Question
    };
    // The button Return presses: No where a Yes costs a running game.
    enum class Default
    {
        Yes,
        No
    };
    virtual ~Prompter() = default;
    virtual void information(QWidget *parent, const QString &text) = 0;
    virtual void critical(QWidget *parent, const QString &text) = 0;
    // True for Yes.
    virtual bool questionYesNo(QWidget *parent, const QString &text, Icon icon = Icon::Information,
                               Default preferred = Default::Yes) = 0;
    // True for OK.
    virtual bool questionOkCancel(QWidget *parent, const QString &text, Icon icon = Icon::Information) = 0;
};

// File choosers. The filter is in Qt's form ("frk (*.frk)"); nothing means Cancel.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(QWidget *parent, const QString &startFolder,
                                            const QString &fileName, const QString &filter) = 0;
    virtual std::optional<QString> saveFile(QWidget *parent, const QString &startFolder,
                                            const QString &fileName, const QString &filter) = 0;
};

// Programs started and left to run; no shell is ever involved.
class Processes
{
public:
    virtual ~Processes() = default;
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingFolder) = 0;
    // Starts a program that outlives this one, its output into the file output,
    // whose end can still be asked for with ended(): its process id, or nothing
    // when it cannot be started.
    virtual std::optional<qint64> startWatched(const QString &program, const QStringList &arguments,
                                               const QString &workingFolder, const QString &output) = 0;
    // How a program of startWatched() ended; nothing while it runs.
    virtual std::optional<ProcessEnd> ended(qint64 pid) = 0;
    // Runs a tool to its end and keeps what it printed.
    virtual RunResult run(const QString &program, const QStringList &arguments) = 0;
};

// The desktop's handlers for addresses and text files.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QString &address) = 0;
    // Opens a text file in the desktop's editor; false with why not (a sentence)
    // when no editor could be started.
    virtual bool openTextFile(const QString &path, QString *why = nullptr) = 0;
};

// The platform's store of secrets.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual bool write(const QString &key, const QString &secret) = 0;
    virtual bool remove(const QString &key) = 0;
};

struct Services;
// Opens an address in the desktop's browser; when none could be started, says
// so in a box over parent (the desktop's own complaint goes to a terminal nobody reads).
bool openUrlOrSay(Services &services, QWidget *parent, const QString &address);

// Everything the windows reach outside the program through, handed to each window.
struct Services
{
    std::unique_ptr<Prompter> prompter;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<CredentialStore> credentials;

    // The real ones: Qt's message boxes, file dialogs, processes, desktop services and the keyring.
    static Services real();
};
