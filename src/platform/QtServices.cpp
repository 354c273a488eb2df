// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeychainCredentials.h"
#include "platform/Services.h"
#include "platform/TextEditor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace {

// Implements the service interfaces with Qt's dialogs, processes and desktop calls, and gathers
// them into one Services object. Every message box goes through one function, which blocks until
// the answer is there and then hands the keyboard back to a window. File choosers turn a cancelled
// dialog into an empty optional. Process calls are passed on, and opening a text file first
// decides whether the editor needs a terminal.
const QString kProgramName = QStringLiteral("Fragkit");

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    // Leaves the switch for the common return, which also gives a value outside the enumerators an
    // icon.
    case Prompter::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

// The window the keyboard goes back to after a box: the one that asked, when
// it is on screen, else the one that was active, else a visible main window.
QWidget *windowToReturnTo(QWidget *parent, QWidget *wasActive)
{
    // The asking widget may be a child, so its window is what is tested. Hidden candidates are
    // skipped, since they cannot usefully take the keyboard.
    for (QWidget *candidate : {parent ? parent->window() : nullptr, wasActive}) {
        if (candidate && candidate->isVisible())
            return candidate;
    }
    // Only plain windows without a parent qualify; dialogs, tool windows and popups have another
    // window type.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Window && !top->parentWidget())
            return top;
    }
    return nullptr;
}

int ask(QWidget *parent, const QString &text, Prompter::Icon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton preferred = QMessageBox::NoButton)
{
    // Taken before the box exists, because the box becomes the active window itself. exec() runs
    // an event loop in which windows can be deleted; a QPointer then turns null instead of
    // dangling.
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    const QPointer<QWidget> asker = parent;
    int answer;
    {
        // The inner block destroys the box before another window is activated.
        QMessageBox box(boxIcon(icon), kProgramName, text, buttons, parent);
        if (preferred != QMessageBox::NoButton)
            box.setDefaultButton(preferred);
        answer = box.exec();
    }
    // A box over a hidden window leaves no window active: the keys would go nowhere.
    if (QWidget *back = windowToReturnTo(asker, wasActive)) {
        back->raise();
        back->activateWindow();
    }
    return answer;
}

class QtPrompter : public Prompter
{
public:
    void information(QWidget *parent, const QString &text) override
    {
        ask(parent, text, Icon::Information, QMessageBox::Ok);
    }
    void critical(QWidget *parent, const QString &text) override
    {
        ask(parent, text, Icon::Critical, QMessageBox::Ok);
    }
    bool questionYesNo(QWidget *parent, const QString &text, Icon icon, Default preferred) override
    {
        // Only Yes counts as agreement; every other result is a refusal. The preferred button is
        // the one Return presses.
        return ask(parent, text, icon, QMessageBox::Yes | QMessageBox::No,
                   preferred == Default::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
    }
    bool questionOkCancel(QWidget *parent, const QString &text, Icon icon) override
    {
        // No preferred button is passed, so the choice of the default is left to Qt.
        return ask(parent, text, icon, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
};

class QtFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget *parent, const QString &startFolder, const QString &fileName,
                                    const QString &filter) override
    {
        // A pattern such as "*.frk" is no file to preselect, so the dialog just starts in the
        // folder. "Default.frk" in "/home/u/configs" starts at "/home/u/configs/Default.frk".
        const QString start = fileName.contains(u'*') ? startFolder : QDir(startFolder).filePath(fileName);
        const QString chosen = QFileDialog::getOpenFileName(parent, QString(), start, filter);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
    std::optional<QString> saveFile(QWidget *parent, const QString &startFolder, const QString &fileName,
                                    const QString &filter) override
    {
        // Unlike in openFile(), the name is joined without a test for '*', so it should be a real
        // file name to propose.
        const QString chosen =
            QFileDialog::getSaveFileName(parent, QString(), QDir(startFolder).filePath(fileName), filter);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
};

class QtProcesses : public Processes
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override
    {
        // The process id is not kept, so a program started this way cannot be asked about with
        // ended(); startWatched() is for that.
        return QProcess::startDetached(program, arguments, workingFolder);
    }
    std::optional<qint64> startWatched(const QString &program, const QStringList &arguments,
                                       const QString &workingFolder, const QString &output) override
    {
        return ChildProcess::start(program, arguments, workingFolder, output);
    }
    // Expects an id that startWatched() returned. This class holds no state of its own; the
    // bookkeeping is left to ChildProcess.
    std::optional<ProcessEnd> ended(qint64 pid) override { return ChildProcess::ended(pid); }
    RunResult run(const QString &program, const QStringList &arguments) override
    {
        return ChildProcess::run(program, arguments);
    }
};

class QtDesktop : public Desktop
{
public:
    // True means that the address was handed to the desktop, not that a page was shown.
    bool openUrl(const QString &address) override { return QDesktopServices::openUrl(QUrl(address)); }
    bool openTextFile(const QString &path, QString *why) override
    {
        // A file URL needs an absolute path, and a program started from here need not resolve a
        // relative one against the same folder.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // The desktop's own opener (xdg-open, a portal). Only an editor that needs a
        // terminal, which an opener without a desktop behind it runs without one, is
        // started here, in a terminal.
        const TextEditor::Launch editor = TextEditor::commandFor(absolute);
        // Fills in the reason if the caller wants one, and returns false so that each failure is a
        // single return.
        auto failed = [why](const QString &reason) {
            if (why)
                *why = reason;
            return false;
        };
        if (editor.terminal) {
            // Wraps the editor's command in a terminal's; an empty program in the result means
            // that there is no terminal to run it in.
            const TextEditor::Launch shown = TextEditor::inTerminal(editor);
            if (shown.program.isEmpty())
                return failed(TextEditor::needsTerminal(editor.program));
            if (QProcess::startDetached(shown.program, shown.arguments))
                return true;
            // A terminal that fails to start ends the attempt: the desktop's opener is not tried
            // after it.
            return failed(TextEditor::notStarted(shown.program));
        }
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)))
            return true;
        // The editor looked up earlier serves here only to word the reason: none was found, or the
        // one found did not start.
        return failed(editor.program.isEmpty() ? TextEditor::noEditor() : TextEditor::notStarted(editor.program));
    }
};

} // namespace

// Fills all five members, because users such as openUrlOrSay() dereference them without a test.
// The returned object owns the implementations.
Services Services::real()
{
    Services s;
    s.prompter = std::make_unique<QtPrompter>();
    s.fileDialogs = std::make_unique<QtFileDialogs>();
    s.processes = std::make_unique<QtProcesses>();
    s.desktop = std::make_unique<QtDesktop>();
    s.credentials = std::make_unique<KeychainCredentials>();
    return s;
}
