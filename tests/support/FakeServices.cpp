// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Answers message boxes and file dialogs from queues the test fills beforehand, and runs test code
// on modal dialogs found by polling. Every request is logged first and then met by the front of
// its queue, so answers must be queued in the order the program asks. A request that finds no
// entry, or a message that differs from its entry, records a test failure and comes back as false
// or no path. make() ties the fakes to the services that own them, while the modal helpers work on
// their own through timers.
const char *kindName(ScriptedPrompter::Kind kind)
{
    switch (kind) {
    case ScriptedPrompter::Kind::Information:
        return "information";
    case ScriptedPrompter::Kind::Critical:
        return "critical";
    case ScriptedPrompter::Kind::YesNo:
        return "Yes/No question";
    case ScriptedPrompter::Kind::OkCancel:
        return "OK/Cancel question";
    }
    return "?";
}

} // namespace

void ScriptedPrompter::expect(Kind kind, const QString &text, bool answer)
{
    m_expected.push_back({kind, text, answer, false});
}

void ScriptedPrompter::expectStartingWith(Kind kind, const QString &start, bool answer)
{
    m_expected.push_back({kind, start, answer, true});
}

// The common end of the four message box overrides. QTest::qFail is a plain function, unlike the
// QFAIL macro, so it does not leave this one: both failure branches need their own return, and
// false tells the program that a question was declined.
bool ScriptedPrompter::take(Kind kind, const QString &text, Icon icon, Default preferred)
{
    shown.append({kind, text, icon, preferred});
    if (m_expected.empty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected %1: %2").arg(QLatin1String(kindName(kind)), text)),
                     __FILE__, __LINE__);
        return false;
    }
    const Expected e = m_expected.front();
    // Popped before the comparison, so a mismatch uses up its entry as well and the next message
    // is compared with the one after it.
    m_expected.pop_front();
    // With prefix set, "Cannot open" accepts "Cannot open /tmp/a"; without it the whole text must
    // be equal. The kind must match in both cases.
    if (e.kind != kind || (e.prefix ? !text.startsWith(e.text) : e.text != text)) {
        QTest::qFail(qPrintable(QStringLiteral("expected %1 \"%2\", got %3 \"%4\"")
                                    .arg(QLatin1String(kindName(e.kind)), e.text,
                                         QLatin1String(kindName(kind)), text)),
                     __FILE__, __LINE__);
        return false;
    }
    return e.answer;
}

void ScriptedPrompter::information(QWidget *, const QString &text)
{
    take(Kind::Information, text, Icon::Information);
}

void ScriptedPrompter::critical(QWidget *, const QString &text)
{
    take(Kind::Critical, text, Icon::Critical);
}

bool ScriptedPrompter::questionYesNo(QWidget *, const QString &text, Icon icon, Default preferred)
{
    return take(Kind::YesNo, text, icon, preferred);
}

bool ScriptedPrompter::questionOkCancel(QWidget *, const QString &text, Icon icon)
{
    return take(Kind::OkCancel, text, icon);
}

std::optional<QString> ScriptedFileDialogs::next(const QString &startFolder, const QString &fileName,
                                                 const QString &filter)
{
    asked.append({startFolder, fileName, filter});
    if (m_answers.empty()) {
        QTest::qFail("a file dialog was shown that the test did not answer", __FILE__, __LINE__);
        return std::nullopt;
    }
    // cancel is kept apart from path, so a scripted empty path is still returned as a path and not
    // taken for Cancel.
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    if (answer.cancel)
        return std::nullopt;
    return answer.path;
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget *, const QString &startFolder,
                                                     const QString &fileName, const QString &filter)
{
    return next(startFolder, fileName, filter);
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget *, const QString &startFolder,
                                                     const QString &fileName, const QString &filter)
{
    return next(startFolder, fileName, filter);
}

std::pair<Services, FakeServices> FakeServices::make()
{
    FakeServices fakes;
    Services services;
    auto prompter = std::make_unique<ScriptedPrompter>();
    auto dialogs = std::make_unique<ScriptedFileDialogs>();
    auto processes = std::make_unique<RecordingProcesses>();
    auto desktop = std::make_unique<RecordingDesktop>();
    auto credentials = std::make_unique<MemoryCredentials>();
    // The plain pointers must be collected before the moves below, which leave these local owners
    // null. They own nothing and are good only as long as the moved services keep the objects
    // alive.
    fakes = {prompter.get(), dialogs.get(), processes.get(), desktop.get(), credentials.get()};
    services.prompter = std::move(prompter);
    services.fileDialogs = std::move(dialogs);
    services.processes = std::move(processes);
    services.desktop = std::move(desktop);
    services.credentials = std::move(credentials);
    return {std::move(services), fakes};
}

namespace {

// Looks once per call and rearms itself until a modal dialog fits; an empty name fits any.
// Starting with left at 300 and waiting 10 ms between looks, it gives up after roughly three
// seconds.
void pollModal(const std::function<void(QWidget *)> &fn, int left, const QString &name = {})
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && (name.isEmpty() || modal->objectName() == name)) {
        fn(modal);
        return;
    }
    if (left == 0) {
        QTest::qFail("no modal dialog was shown", __FILE__, __LINE__);
        return;
    }
    // Captured by value, since this call has returned by the time the timer fires.
    QTimer::singleShot(10, [fn, left, name] { pollModal(fn, left - 1, name); });
}

} // namespace

void whenModal(std::function<void(QWidget *)> fn)
{
    // Only arms a timer and returns, so it must be called before the code that opens the dialog.
    // The dialog's own event loop then fires the timer while the opening call is still blocked.
    QTimer::singleShot(0, [fn = std::move(fn)] { pollModal(fn, 300); });
}

void whenModalNamed(const QString &objectName, std::function<void(QWidget *)> fn)
{
    QTimer::singleShot(0, [fn = std::move(fn), objectName] { pollModal(fn, 300, objectName); });
}

bool drawsRed(QAbstractItemView *view, const QModelIndex &index)
{
    // visualRect is in viewport coordinates, so the viewport is grabbed and not the view with its
    // frame and headers.
    const QImage drawn = view->viewport()->grab(view->visualRect(index)).toImage();
    for (int x = 0; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y) {
            const QColor c = drawn.pixelColor(x, y);
            // Pure red (255, 0, 0) passes; white (255, 255, 255) fails on green and blue, and a
            // dark (90, 0, 0) fails on red. One such pixel is enough.
            if (c.red() > 100 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    }
    return false;
}
