// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FragkitWindows.h"

#include <QTimer>

#include "bots/BotCommands.h"
#include "bots/BotEditorDialog.h"
#include "bots/InternetBotDatabaseDialog.h"
#include "bots/LocalBotDatabase.h"
#include "bots/LocalBotDatabaseDialog.h"
#include "check/CheckWindow.h"
#include "stats/StatsWindow.h"
#include "document/AddModDialog.h"
#include "document/TreeCommands.h"
#include "editing/CvarEditorDialog.h"
#include "editing/ListCommands.h"
#include "launch/AddCfgFileDialog.h"
#include "launch/CfgListWidget.h"
#include "launch/GameLauncher.h"
#include "launch/RunFileDialog.h"
#include "launch/ServiceDialog.h"
#include "maps/MapCommands.h"
#include "maps/MapEditorDialog.h"
#include "remote/RemoteConsoleWindow.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "platform/DialogManners.h"

#include <QApplication>
#include "web/Downloader.h"
#include "web/WebWindows.h"

// Builds the program's windows and the objects behind their commands in the order they need each
// other, joins them, and later loads and saves the bot database. The constructor first creates and
// registers everything and only then has the main window place the commands. load() reads the
// files afterwards and gives up only when the main window cannot load. From then on added or
// removed bots are saved through a zero timer, and once more on the main window's shutdown signal.
FragkitWindows::FragkitWindows(AppContext &context)
    : m_manners(std::make_unique<DialogManners>())
    , m_context(context)
{
    // A filter on the application object sees the events of every object in the GUI thread, so a
    // dialog made later needs no hooking up of its own.
    qApp->installEventFilter(m_manners.get());
    // The settings come first: the other windows read them.
    m_settings = std::make_unique<SettingsDialog>(context);
    m_main = std::make_unique<MainWindow>(context, *m_settings);
    // The dialog was made before its parent existed. Passing its own flags keeps it a separate
    // window: setParent() with the parent alone would clear them and embed it in the main window.
    m_settings->setParent(m_main.get(), m_settings->windowFlags());
    // A dialog that calls this gets the folder of that moment, not the one known here, before
    // load() has read the settings.
    auto gameFolder = [this] { return m_settings->settings().Quake3Path; };
    m_cvarEditor = std::make_unique<CvarEditorDialog>(*context.services.prompter, m_main.get());
    m_addMod = std::make_unique<AddModDialog>(*context.services.prompter, gameFolder, m_main.get());
    CfgListWidget &cfgList = m_main->cfgList();
    m_addCfg = std::make_unique<AddCfgFileDialog>(
        *context.services.prompter, [&cfgList] { return cfgList.modFolder(); }, m_main.get());
    m_runFile = std::make_unique<RunFileDialog>(gameFolder, m_main.get());
    cfgList.setAddDialog(m_addCfg.get());

    // Each subsystem hands the main window its commands; the window places them.
    CommandTable &commands = m_main->commands();
    m_treeCommands = std::make_unique<TreeCommands>(*m_main, *m_addMod);
    m_treeCommands->registerCommands(commands);
    m_listCommands = std::make_unique<ListCommands>(*m_main, *m_cvarEditor);
    m_listCommands->registerCommands(commands);
    m_launcher = std::make_unique<GameLauncher>(*m_main, *m_runFile, cfgList);
    m_launcher->registerCommands(commands);
    cfgList.registerCommands(commands);
    m_mapEditor = std::make_unique<MapEditorDialog>(*m_main, m_main.get());
    m_mapCommands = std::make_unique<MapCommands>(*m_main, *m_mapEditor);
    m_mapCommands->registerCommands(commands);
    // The window accepts no drag until this handler is set, and m_mapCommands already exists by
    // then.
    m_main->setPackDropHandler([this](const QString &pack) { m_mapCommands->InstallMapPack(pack); });
    m_localBots = std::make_unique<LocalBotDatabase>();
    m_localBotsWindow = std::make_unique<LocalBotDatabaseDialog>(*m_main, *m_localBots, m_main.get());
    m_botEditor = std::make_unique<BotEditorDialog>(*m_main, m_main.get());
    m_botCommands = std::make_unique<BotCommands>(*m_main, *m_botEditor, *m_localBots, *m_localBotsWindow);
    m_downloader = std::make_unique<Downloader>(*context.services.prompter);
    m_internetBots =
        std::make_unique<InternetBotDatabaseDialog>(*m_main, *m_downloader, *m_localBots, m_main.get());
    // The bot commands were built before this window, so they get it through a setter, ahead of
    // registering.
    m_botCommands->setInternetWindow(m_internetBots.get());
    m_botCommands->registerCommands(commands);
    m_botBase = context.path(LocalBotDatabase::kFileName);
    m_remote = std::make_unique<RemoteConsoleWindow>(*m_main, m_main.get());
    m_remote->registerCommands(commands);
    m_check = std::make_unique<CheckWindow>(*m_main, m_main.get());
    m_check->registerCommands(commands);
    m_stats = std::make_unique<StatsWindow>(*m_main, m_main.get());
    m_stats->registerCommands(commands);
    m_service = std::make_unique<ServiceDialog>(*m_main, m_main.get());
    m_service->registerCommands(commands);
    m_about = std::make_unique<AboutDialog>(*m_main, m_main.get());
    m_update = std::make_unique<UpdateDialog>(*m_main, *m_downloader, m_main.get());
    registerWebCommands(commands, *m_about, *m_update);
    // The collection is written when the window closes, as ever, and also
    // whenever it changes: a kill or a logout loses nothing of it.
    QObject::connect(m_main.get(), &MainWindow::shutdownWrites, m_main.get(), [this] { saveBots(); });
    // Stays after every registerCommands() call above, so that the whole table is there to be
    // placed.
    m_main->placeCommands();
    m_catalogue = context.path(QStringLiteral("Cvars.dat"));
}

// Members are destroyed in reverse order of declaration. m_settings is declared before m_main and
// so outlives it: left as a child, it would be deleted by the main window and again by its
// unique_ptr. Dialogs declared after m_main are destroyed before it.
FragkitWindows::~FragkitWindows()
{
    // The dialogs are the main window's children: let it not delete them twice.
    m_settings->setParent(nullptr);
    m_cvarEditor->setParent(nullptr);
    m_addMod->setParent(nullptr);
    m_addCfg->setParent(nullptr);
    m_runFile->setParent(nullptr);
    m_mapEditor->setParent(nullptr);
    m_localBotsWindow->setParent(nullptr);
    m_botEditor->setParent(nullptr);
    m_remote->setParent(nullptr);
    m_service->setParent(nullptr);
    m_about->setParent(nullptr);
    m_update->setParent(nullptr);
    m_internetBots->setParent(nullptr);
}

// Call it once: another call would connect the bot database's signals a second time. A bot
// database that cannot be read is reported, but does not make the result false.
bool FragkitWindows::load()
{
    m_settings->load();
    if (!m_main->load())
        return false;
    m_cvarEditor->loadCatalogue(m_catalogue);
    m_remote->load();
    if (const auto report = m_localBots->load(m_botBase))
        m_context.services.prompter->critical(m_main.get(), report->generalErrorText());
    // Connected only after the database was read, so reading it causes no write. Three rows
    // inserted one by one in the same event give three signals, but one timer and one save.
    auto saveSoon = [this] {
        if (m_botsSaveDue)
            return;
        m_botsSaveDue = true;
        QTimer::singleShot(0, m_main.get(), [this] {
            // Lowered before saving, so that a change arriving during the save can ask for
            // another.
            m_botsSaveDue = false;
            saveBots();
        });
    };
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(m_localBots.get(), signal, m_main.get(), saveSoon);
    QObject::connect(m_localBots.get(), &QAbstractItemModel::modelReset, m_main.get(), saveSoon);
    return true;
}

// Writes to the same path load() read. A failure goes through the main window, which uses stderr
// instead of a message box when a signal ends the program.
void FragkitWindows::saveBots()
{
    ErrorInfo error;
    if (!m_localBots->save(m_botBase, &error))
        m_main->reportFailure(error);
}

// The main window's title is only a starting value: it changes with the chosen tree node.
void FragkitWindows::setCaptions()
{
    m_settings->setWindowTitle(QStringLiteral("Settings"));
    m_main->setWindowTitle(QStringLiteral("Fragkit"));
    m_cvarEditor->setWindowTitle(QStringLiteral("Add/Edit Cvar"));
    m_addMod->setWindowTitle(QStringLiteral("Add Q3Mod"));
    m_addCfg->setWindowTitle(QStringLiteral("Add CFG File"));
    m_runFile->setWindowTitle(QStringLiteral("Run File"));
    m_mapEditor->setWindowTitle(QStringLiteral("Add/Edit Map"));
    m_botEditor->setWindowTitle(QStringLiteral("Add/Edit Bot"));
    m_remote->setWindowTitle(QStringLiteral("Remote Control"));
    m_about->setWindowTitle(QStringLiteral("About"));
    m_update->setWindowTitle(QStringLiteral("Check For Update"));
    m_internetBots->setWindowTitle(QStringLiteral("Internet Bot Database"));
}
