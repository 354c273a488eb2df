// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Services.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>

class QAbstractItemView;

// Message boxes answered from a script. A message that was not expected fails
// the test at once (a real box would wait for a click that never comes).
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind
    {
        Information,
        Critical,
        YesNo,
        OkCancel
    };
    struct Shown
    {
        Kind kind;
        QString text;
        Icon icon;
        Default preferred = Default::Yes; // the button Return would press
    };

    // The next message must be of this kind and text; a question gets the answer.
    void expect(Kind kind, const QString &text, bool answer = true);
    // For a text that quotes a path or a system error: its start is enough.
    void expectStartingWith(Kind kind, const QString &start, bool answer = true);
    bool allAnswered() const { return m_expected.empty(); }
    QList<Shown> shown;

    void information(QWidget *, const QString &text) override;
    void critical(QWidget *, const QString &text) override;
    bool questionYesNo(QWidget *, const QString &text, Icon icon, Default preferred) override;
    bool questionOkCancel(QWidget *, const QString &text, Icon icon) override;

private:
    bool take(Kind kind, const QString &text, Icon icon, Default preferred = Default::Yes);
    struct Expected
    {
        Kind kind;
        QString text;
        bool answer;
        bool prefix;
    };
    std::deque<Expected> m_expected;
};

// File dialogs answered from a script: a path, or nothing for Cancel.
class ScriptedFileDialogs : public FileDialogs
{
public:
    struct Asked
    {
        QString startFolder;
        QString fileName;
        QString filter;
    };
    void answer(std::optional<QString> path)
    {
        m_answers.push_back({!path.has_value(), path.value_or(QString())});
    }
    QList<Asked> asked;

    std::optional<QString> openFile(QWidget *, const QString &startFolder, const QString &fileName,
                                    const QString &filter) override;
    std::optional<QString> saveFile(QWidget *, const QString &startFolder, const QString &fileName,
                                    const QString &filter) override;

private:
    std::optional<QString> next(const QString &startFolder, const QString &fileName, const QString &filter);
    struct Answer
    {
        bool cancel;
        QString path;
    };
    std::deque<Answer> m_answers;
};

class RecordingProcesses : public Processes
{
public:
    struct Started
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    QList<Started> started;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override
    {
        started.append({program, arguments, workingFolder});
        return true;
    }
    // Recorded too; started for real only when realStarts is set.
    bool realStarts = false;
    QList<qint64> pids;
    std::optional<qint64> startWatched(const QString &program, const QStringList &arguments,
                                       const QString &workingFolder, const QString &output) override
    {
        started.append({program, arguments, workingFolder});
        if (!realStarts)
            return std::nullopt;
        const auto pid = ChildProcess::start(program, arguments, workingFolder, output);
        if (pid)
            pids.append(*pid);
        return pid;
    }
    std::optional<ProcessEnd> ended(qint64 pid) override { return ChildProcess::ended(pid); }
    // Tools run to their end: recorded; each answers with the next result given, else exit 0.
    QList<Started> ran;
    QList<RunResult> results;
    RunResult run(const QString &program, const QStringList &arguments) override
    {
        ran.append({program, arguments, QString()});
        if (!results.isEmpty())
            return results.takeFirst();
        RunResult ok;
        ok.started = true;
        ok.exitCode = 0;
        return ok;
    }
};

class RecordingDesktop : public Desktop
{
public:
    QStringList urls;
    QStringList textFiles;
    bool editorStarts = true;  // false: no text editor can be started
    bool browserStarts = true; // false: no browser can be started
    bool openUrl(const QString &address) override
    {
        urls.append(address);
        return browserStarts;
    }
    QString editorTrouble = QStringLiteral("The desktop opens no program for text files (text/plain).");
    bool openTextFile(const QString &path, QString *why) override
    {
        textFiles.append(path);
        if (!editorStarts && why)
            *why = editorTrouble;
        return editorStarts;
    }
};

class MemoryCredentials : public CredentialStore
{
public:
    std::map<QString, QString> secrets;
    bool answers = true; // false: no store of the desktop answers
    std::optional<QString> read(const QString &key) override
    {
        if (!answers)
            return std::nullopt;
        const auto it = secrets.find(key);
        if (it == secrets.end())
            return std::nullopt;
        return it->second;
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (!answers)
            return false;
        secrets[key] = secret;
        return true;
    }
    bool remove(const QString &key) override
    {
        secrets.erase(key);
        return true;
    }
};

// The fakes, and the Services that hand them to the windows.
struct FakeServices
{
    ScriptedPrompter *prompter;
    ScriptedFileDialogs *fileDialogs;
    RecordingProcesses *processes;
    RecordingDesktop *desktop;
    MemoryCredentials *credentials;

    static std::pair<Services, FakeServices> make();
};

// Whether the view draws the cell with a clearly red character (a name's ^1).
bool drawsRed(QAbstractItemView *view, const QModelIndex &index);

// Runs fn on the next modal dialog as soon as it is shown.
void whenModal(std::function<void(QWidget *)> fn);
// The same for the modal dialog of that object name, passing over any other (a progress dialog).
void whenModalNamed(const QString &objectName, std::function<void(QWidget *)> fn);
