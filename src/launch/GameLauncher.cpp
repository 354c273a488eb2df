// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/GameLauncher.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "launch/CfgListWidget.h"
#include "launch/LaunchTexts.h"
#include "launch/RunFileDialog.h"
#include "launch/ServerLog.h"
#include "launch/ServerWatch.h"
#include "launch/WriteServerConfig.h"
#include "platform/AppContext.h"
#include "platform/Cp1252.h"
#include "platform/FileSafety.h"
#include "platform/GameFolder.h"
#include "platform/SettingsStore.h"
#include "remote/RemoteTexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Writes the server config, copies it into the game folder, starts the chosen program and reports
// on the server in the status bar. LaunchGame runs these steps in order, and ShowConfigFile uses
// the same writeConfig to open the result in an editor. With Option1 set, watchServer keeps a
// ServerWatch in m_watches for each server it started; otherwise the program is started detached
// and the window closes. The status messages are connected through m_watchReceiver, so cutting its
// connections silences a watch without ending it.
GameLauncher::GameLauncher(WindowSeam &window, RunFileDialog &picker, CfgListWidget &cfgFiles)
    : m_window(window)
    , m_picker(picker)
    , m_cfgFiles(cfgFiles)
    , m_watchReceiver(std::make_unique<QObject>())
{
}

GameLauncher::~GameLauncher() = default;

namespace {

// The file in a window of Fragkit's own, read only: for a desktop whose editor cannot show it.
void showReadOnly(WindowSeam &window, const QString &path)
{
    // At most 16 MB are read and shown, so a huge log cannot fill the memory; a last line tells
    // when there is more.
    constexpr qint64 kMostShown = 16 * 1024 * 1024;
    QFile file(path);
    if (const auto error = FileSafety::openRegular(file)) {
        window.context().services.prompter->critical(window.window(), error->generalErrorText());
        return;
    }
    const QByteArray bytes = file.read(kMostShown);
    // A failed read gives an empty array just as an empty file does, so only the file's error
    // tells them apart.
    if (file.error() != QFileDevice::NoError) {
        window.context().services.prompter->critical(
            window.window(), ErrorInfo::fromFile(file, QDir::toNativeSeparators(path)).generalErrorText());
        return;
    }
    // Line ends are made single line feeds before the view gets the text.
    QString text = Cp1252::decode(bytes).replace(u"\r\n"_s, u"\n"_s);
    if (!file.atEnd())
        text += u"\n[The rest of the file is not shown.]"_s;
    // The dialog lives on the stack and owns the layout, the view and the buttons, so they go when
    // exec has returned and the function ends.
    QDialog dialog(window.window());
    dialog.setObjectName(u"Frm_ViewFile"_s);
    dialog.setWindowTitle(QDir::toNativeSeparators(path) + u" (read only)"_s);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new QPlainTextEdit(&dialog);
    view->setObjectName(u"TxtFile"_s);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setObjectName(u"CmdClose"_s);
    // The Close button has the reject role, so a click arrives as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(760, 560);
    dialog.exec();
}

} // namespace

// Tries the desktop's editor first. If that fails, the user is told why and offered the read-only
// window, with Yes as the default.
void openInEditor(WindowSeam &window, const QString &path)
{
    Services &services = window.context().services;
    QString why;
    if (services.desktop->openTextFile(path, &why))
        return;
    // The desktop may fail without a reason, and the question needs one to show.
    if (why.isEmpty())
        why = LaunchTexts::kNoTextEditor + u'.';
    if (services.prompter->questionYesNo(window.window(),
                                         LaunchTexts::editorFailed(QDir::toNativeSeparators(path), why),
                                         Prompter::Icon::Question, Prompter::Default::Yes))
        showReadOnly(window, path);
}

void GameLauncher::registerCommands(CommandTable &table)
{
    table.add({QStringLiteral("MnuRun_StartQuakeIIIArena"), QStringLiteral("Start Quake III Arena"),
               [this] { LaunchGame(); }, CommandState::Initial | CommandState::Document,
               QStringLiteral("Start Q3")});
    table.add({QStringLiteral("MnuOption_Showconfigfile"), QStringLiteral("Show config file"),
               [this] { ShowConfigFile(); }, CommandState::Document | CommandState::LoadFailure});
}

// On failure the user has already been shown the tab at fault and the message, so callers just
// stop. On success the files are in the program folder, where LaunchGame copies them from and
// ShowConfigFile opens them.
bool GameLauncher::writeConfig(bool withCommandLineBlock, ServerConfigResult &config)
{
    AppContext &context = m_window.context();
    ServerConfigInput input;
    input.document = &m_window.document();
    input.current_mod_dir = m_window.document().current_mod_dir;
    input.rotation_letter = m_window.settings().CvarString;
    input.exec_cfg_files = m_cfgFiles.tickedCfgFiles();
    input.output_folder = context.programFolder;
    input.with_command_line_block = withCommandLineBlock;
    config = WriteServerConfig(input);
    if (config.ok)
        return true;
    if (config.needs_maps)
        m_window.showTab(SectionId::Maps);
    if (config.refused) {
        m_window.showTab(config.refused->section);
        // The tab is shown first, then the row selected in it. A row of 0 or less names none, and
        // the selection stays as it is.
        if (config.refused->row > 0)
            m_window.setCurrentRow(config.refused->section, config.refused->row);
    }
    context.services.prompter->information(m_window.window(), config.last_error_message);
    return false;
}

void GameLauncher::LaunchGame()
{
    // Unsaved changes are settled before the config is written from the document. The picker comes
    // after the writing, so a refused setup never gets as far as the choice of a program.
    m_window.settleUnsavedChanges();
    ServerConfigResult config;
    if (!writeConfig(false, config))
        return;
    m_picker.exec();
    // The choice has three forms: "Cancel" stops here, an empty one copies the files but starts
    // nothing, and any other is the program's path below the game folder.
    const QString choice = m_picker.run_file_choice;
    if (choice == QStringLiteral("Cancel"))
        return;

    AppContext &context = m_window.context();
    Prompter &prompter = *context.services.prompter;
    if (!choice.isEmpty()) {
        // A second server would take the next port, and this window would
        // report the first one for it: the user decides.
        const ServerAddress where = serverAddressOf(m_window.document());
        // When no server answers, no question is asked and the start goes on. When one does, No is
        // the default, and declining leaves the game folder untouched.
        if (const auto other = askServer(where, kAskBeforeStart);
            other && !prompter.questionYesNo(m_window.window(),
                                             LaunchTexts::serverAlreadyAnswers(where.text(), other->hostname,
                                                                               other->map),
                                             Prompter::Icon::Information, Prompter::Default::No))
            return;
    }

    // Each copy that fails is said, and the start goes on.
    const Settings settings = m_window.settings();
    // Folder names are joined straight on, so this path must end in a separator: "/games/q3/"
    // gives "/games/q3/baseq3/". The config goes to baseq3 for a MOD too, as the engine also
    // searches that folder.
    const QString game = settings.Quake3Path;
    QString reason;
    const QString target = game + QStringLiteral("baseq3/") + kServerConfigFile;
    if (!GameFolder::copyReplacing(context.path(kServerConfigFile), target, &reason))
        prompter.information(m_window.window(),
                             LaunchTexts::cannotCopy(kServerConfigFile, QDir::toNativeSeparators(target), reason));
    // This config exists only for some setups, so its absence is no error.
    if (QFile::exists(context.path(kPunkBusterConfigFile))) {
        const QString punkBuster = game + QStringLiteral("pb/") + kPunkBusterConfigFile;
        if (!GameFolder::copyReplacing(context.path(kPunkBusterConfigFile), punkBuster, &reason))
            prompter.information(m_window.window(),
                                 LaunchTexts::cannotCopy(kPunkBusterConfigFile, QDir::toNativeSeparators(punkBuster),
                                                         reason));
    }
    // "+exec " is joined straight to game_arguments, which must therefore be empty or end in a
    // space: "+set dedicated 2 " splits into +set, dedicated and 2, followed by +exec and the file
    // name.
    if (!choice.isEmpty()) {
        // Split the way the game's platform splits a command line; no shell sees it.
        const QStringList arguments =
            QProcess::splitCommand(config.game_arguments + QStringLiteral("+exec ") + kServerConfigFile);
        // A watch lives in this window, so it is used only where the window is minimized below,
        // not closed.
        if (settings.Option1)
            watchServer(game + choice, arguments, game);
        else
            context.services.processes->startDetached(game + choice, arguments, game);
    }
    // This is reached with an empty choice as well, and after a copy or a start that failed.
    if (settings.Option1)
        m_window.minimizeWindow();
    else
        m_window.closeWindow();
}

// Takes the watch out of the list. Both the stopped and the finished handler may call this for one
// watch; the second call finds nothing and does nothing.
void GameLauncher::forgetWatch(ServerWatch *watch)
{
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->get() == watch) {
            // Deleted later: the watch may still be in its own signal.
            it->release()->deleteLater();
            // release() has emptied the pointer, so erasing destroys no watch. It also makes the
            // iterator invalid, hence the return.
            m_watches.erase(it);
            return;
        }
    }
}

void GameLauncher::watchServer(const QString &program, const QStringList &arguments, const QString &folder)
{
    Processes &processes = *m_window.context().services.processes;
    const ServerAddress where = serverAddressOf(m_window.document());
    const QString log = ServerLog::pathFor(m_window.context().programFolder, where.port);
    // The log is begun before the process starts, since the process is handed the same path.
    ServerLog::begin(log, program, arguments);
    const auto pid = processes.startWatched(program, arguments, folder, log);
    // Without a process no watch is made, and the earlier watches keep speaking in the status bar.
    if (!pid) {
        m_window.showServerStatus(LaunchTexts::kNotStarted);
        return;
    }
    // The earlier servers' watches stay until their processes end and are
    // reaped, but only the latest start speaks in the status bar.
    for (const auto &earlier : m_watches)
        QObject::disconnect(earlier.get(), nullptr, m_watchReceiver.get(), nullptr);
    // The callback holds a reference, so the process service must outlive every watch.
    m_watches.push_back(std::make_unique<ServerWatch>([&processes](qint64 id) { return processes.ended(id); }));
    ServerWatch *watch = m_watches.back().get();
    QObject *receiver = m_watchReceiver.get();
    // The address is captured by value, as the handlers run long after this function has returned.
    QObject::connect(watch, &ServerWatch::finished, receiver, [this, where](const ServerWatch::Outcome &outcome) {
        m_window.showServerStatus(ServerWatch::outcomeText(outcome, where, kWatchTime));
    });
    QObject::connect(watch, &ServerWatch::stopped, receiver, [this](const ProcessEnd &end) {
        m_window.showServerStatus(ServerWatch::stoppedText(end));
    });
    // While it runs, the status bar follows it, as often as the players pane asks.
    QObject::connect(watch, &ServerWatch::updated, receiver, [this, where](const ServerWatch::Outcome &outcome) {
        m_window.showServerStatus(ServerWatch::outcomeText(outcome, where, kWatchTime));
    });
    QObject::connect(watch, &ServerWatch::silent, receiver, [this, where](quint16 port) {
        m_window.showServerStatus(ServerWatch::silentText(where, port));
    });
    bool ok = false;
    const int seconds = m_window.context()
                            .store.read(SettingsStore::kMainSection, RemoteTexts::kRefreshKey, u"5"_s, 10)
                            .toInt(&ok);
    // Seconds become milliseconds, held between 0 and 10 minutes: 3 gives 3000, 900 gives 600000
    // and -1 gives 0. A setting that is no number falls back to 5000.
    watch->setFollowInterval(ok ? qBound(0, seconds, 600) * 1000 : 5000);
    // Speaking or not, a watch goes once its process has ended.
    QObject::connect(watch, &ServerWatch::stopped, watch, [this, watch] { forgetWatch(watch); });
    // The watch itself is the context here, so silencing it through the receiver leaves this
    // clean-up in place. Other outcomes than Ended keep the watch, as the process still runs.
    QObject::connect(watch, &ServerWatch::finished, watch, [this, watch](const ServerWatch::Outcome &outcome) {
        if (outcome.state == ServerWatch::Outcome::State::Ended)
            forgetWatch(watch);
    });
    // The waiting text comes before the start, so that it cannot overwrite a first result, and the
    // start comes after all connections, so that no signal is missed.
    m_window.showServerStatus(ServerWatch::waitingText(where));
    watch->start(*pid, where, kWatchTime);
}

int GameLauncher::watchedServers() const
{
    // Counts the silenced watches of earlier servers too, until their processes end.
    return int(m_watches.size());
}

void GameLauncher::ShowConfigFile()
{
    ServerConfigResult config;
    // This replaces the config in the program folder with one that has the command line block; the
    // copy in baseq3 stays as it was.
    if (writeConfig(true, config))
        openInEditor(m_window, m_window.context().path(kServerConfigFile));
}
