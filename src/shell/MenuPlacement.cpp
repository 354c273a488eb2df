// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MenuPlacement.h"

#include "platform/Mnemonics.h"
#include "shell/Pictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

// Builds the menu bar, the detached pop-up menus and the toolbar from entry lists written out in
// the code, and joins each entry to a command looked up by name or toolbar key. placeAll() does
// the building in one pass, so the command table must be filled before it runs. Along the way
// every named action is recorded twice: by object name in m_actions, where the shortcuts are
// attached later, and paired with its command's name in m_placed. After that, apply() walks
// m_placed at each change of state to enable or grey out menu entries and buttons alike.
MenuPlacement::MenuPlacement(QMainWindow &window, const CommandTable &commands)
    : m_window(window)
    , m_commands(commands)
{
}

// Without a parent the menu goes into the window's menu bar, otherwise it becomes a submenu at the
// current end of the parent. Either way it is entered in m_menus, which is the list placeAll()
// walks to hand out the mnemonics.
QMenu *MenuPlacement::addMenu(QMenu *parent, const char *name, const char *caption)
{
    QMenu *menu = parent ? parent->addMenu(QString::fromLatin1(caption))
                         : m_window.menuBar()->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(QString::fromLatin1(name));
    m_menus.insert(menu->objectName(), menu);
    return menu;
}

QMenu *MenuPlacement::addPopup(const char *name, const char *caption)
{
    // The window is the parent only for ownership: the menu is deleted with it but shows nowhere
    // until something pops it up.
    auto *menu = new QMenu(QString::fromLatin1(caption), &m_window);
    menu->setObjectName(QString::fromLatin1(name));
    m_menus.insert(menu->objectName(), menu);
    return menu;
}

QAction *MenuPlacement::place(QMenu *menu, const Entry &entry)
{
    // An entry without a name is a separator. It is returned before anything is recorded, so
    // apply() never touches it.
    if (!entry.name)
        return menu->addSeparator();
    const QString name = QString::fromLatin1(entry.name);
    // The command's own caption wins. The one in the entry list is the fallback for a command that
    // is missing or has no caption.
    const Command *command = m_commands.find(name);
    const QString caption =
        command && !command->caption.isEmpty() ? command->caption : QString::fromLatin1(entry.caption);
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    m_actions.insert(name, action);
    // Recorded even when no command was found: apply() then keeps the entry visible but greyed
    // out.
    m_placed.append({action, name});
    // The handler is connected only here, while apply() looks the command up anew each time. A
    // command registered after this point could therefore be enabled and still do nothing when
    // chosen. With the window as context object, the connection ends when the window is destroyed.
    if (command && command->handler)
        QObject::connect(action, &QAction::triggered, &m_window, command->handler);
    return action;
}

void MenuPlacement::placeEntries(QMenu *menu, std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        place(menu, e);
}

// Meant to run once, since a second call would add every menu again. Entries appear in the order
// they are added, which is why a menu holding a submenu is filled in several steps. The two
// widgets are the ones whose focus makes the row keys and the rename key work.
void MenuPlacement::placeAll(QWidget *lists, QWidget *tree)
{
    constexpr Entry sep{nullptr, nullptr};
    QMenu *file = addMenu(nullptr, "MnuFile", "&File");
    placeEntries(file, {{"MnuFile_OpenConfigFile", "Open Config File"},
                        {"MnuFile_AddConfigFile", "Add Config File"},
                        sep,
                        {"MnuFile_Save", "Save"},
                        {"MnuFile_SaveConfigFileAs", "Save Config File As"},
                        sep,
                        {"MnuFile_AddMOD", "Add MOD"},
                        sep,
                        {"MnuFile_EditName", "Edit Name"},
                        sep,
                        {"MnuFile_Delete", "Delete"}});
    // Placed on its own because placeEntries() drops the returned action, and this separator is
    // kept for later use.
    m_fileLastSeparator = place(file, sep);
    place(file, {"MnuFile_Exit", "Exit"});

    placeEntries(addMenu(nullptr, "MnuEdit", "&Edit"), {{"MnuEdit_New", "New"},
                                                        {"MnuEdit_Edit", "Edit"},
                                                        sep,
                                                        {"MnuEdit_Copy", "Copy"},
                                                        {"MnuEdit_Paste", "Paste"},
                                                        sep,
                                                        {"MnuEdit_Separator", "Separator"},
                                                        sep,
                                                        {"MnuEdit_Bold", "Bold"},
                                                        {"MnuEdit_Normal", "Normal"},
                                                        sep,
                                                        {"MnuEdit_Delete", "Delete"}});

    QMenu *option = addMenu(nullptr, "MnuOption", "&Option");
    placeEntries(option, {{"MnuOption_Settings", "Settings"},
                          sep,
                          {"MnuOption_Scanformaps", "Scan for maps"},
                          {"MnuOption_Scanforbots", "Scan for bots"},
                          {"MnuOption_InstallMapPack", "Install Map Pack..."},
                          sep,
                          {"MnuOption_Showconfigfile", "Show config file"},
                          sep});
    QMenu *layout = addMenu(option, "MnuOption_LayoutMenu", "Layout");
    // A submenu is opened through its menu action, so that action is registered by hand like a
    // placed entry. This lets a command named MnuOption_Layout enable or grey out the submenu as a
    // whole. The menu itself has the different name MnuOption_LayoutMenu, which keeps the two
    // apart. The Goto Website submenu is not registered this way and stays outside apply().
    QAction *layoutAction = layout->menuAction();
    layoutAction->setObjectName(u"MnuOption_Layout"_s);
    m_actions.insert(layoutAction->objectName(), layoutAction);
    m_placed.append({layoutAction, layoutAction->objectName()});
    placeEntries(layout, {{"MnuOption_SetLayout", "Set Layout"},
                          {"MnuOption_ResetLayout", "Reset Layout"},
                          {"MnuOption_SaveLayout", "Save Layout"}});

    placeEntries(addMenu(nullptr, "MnuDatabase", "&Database"),
                 {{"MnuDatabase_LocalBotDatabase", "Local Bot Database"},
                  {"MnuDatabase_InternetBotDatabase", "Internet Bot Database"}});
    placeEntries(addMenu(nullptr, "MnuRun", "&Run"),
                 {{"MnuRun_StartQuakeIIIArena", "Start Quake III Arena"},
                  {"MnuRun_CheckConfig", "Check Config"},
                  sep,
                  {"MnuRun_StartRemoteControl", "Start Remote Control"},
                  {"MnuRun_KeepRunningAsAService", "Keep Running as a Service..."},
                  {"MnuRun_Statistics", "Statistics..."}});

    QMenu *help = addMenu(nullptr, "MnuHelp", "&Help");
    place(help, {"MnuHelp_About", "About"});
    placeEntries(addMenu(help, "MnuHelp_GotoWebsite", "Goto Website"),
                 {{"MnuHelp_FragkitWebsite", "Fragkit Website"},
                  {"MnuHelp_QuakeIIIArenaWebsite", "Quake III Arena Website"},
                  {"MnuHelp_Quake3WorldWebsite", "Quake3World Website"}});
    placeEntries(help, {sep, {"MnuHelp_SearchForNewVersion", "Search For New Version"}});

    // Pop-up menus only, never in the menu bar.
    placeEntries(addPopup("MnuBots", "Bots"),
                 {{"MnuBots_AddBot", "Add Bot"},
                  {"MnuBots_EditBot", "Edit Bot"},
                  sep,
                  {"MnuBots_AddBotFromLocalDatabase", "Add Bot From Local Database"},
                  {"MnuBots_AddBotFromInternetDatabase", "Add Bot From Internet Database"},
                  sep,
                  {"MnuBots_AddBotToLocalDatabase", "Add Bot To Local Database"},
                  sep,
                  {"MnuBots_RemoveBot", "Remove Bot"},
                  sep,
                  {"MnuBots_RemoveAllBot", "Remove All Bot"}});
    placeEntries(addPopup("MnuMaps", "Maps"), {{"MnuMaps_AddMap", "Add Map"},
                                               {"MnuMaps_EditMap", "Edit Map"},
                                               sep,
                                               {"MnuMaps_RemoveMap", "Remove Map"},
                                               sep,
                                               {"MnuMaps_RemoveAllMap", "Remove All Maps"}});
    placeEntries(addPopup("MnuCfg", "Cfg"), {{"MnuCfg_AddCfgFile", "Add Cfg File"},
                                             sep,
                                             {"MnuCfg_EditCfgFile", "Edit Cfg File"},
                                             sep,
                                             {"MnuCfg_DeleteCfgFile", "Delete Cfg File"}});

    // Every entry gets an underlined letter of its own within its menu.
    for (QMenu *menu : std::as_const(m_menus))
        Mnemonics::give(menu);
    // The toolbar must exist before the shortcuts are placed, because Toolbar1_Up and
    // Toolbar1_Down enter m_actions only there. The state comes last so that it reaches everything
    // in m_placed.
    buildToolbar();
    placeShortcuts(lists, tree);
    apply(CommandState::Initial);
}

// Each name used here must already be in m_actions: a lookup that finds nothing gives a null
// pointer, and the result is used unchecked. Renaming an entry in placeAll() or a toolbar key
// means changing it here too.
void MenuPlacement::placeShortcuts(QWidget *lists, QWidget *tree)
{
    // These four keep Qt's default window context, so they work wherever the focus is in the
    // window.
    m_actions.value(u"MnuFile_Save"_s)->setShortcut(QKeySequence::Save);
    m_actions.value(u"MnuRun_StartQuakeIIIArena"_s)->setShortcut(QKeySequence(Qt::Key_F5));
    m_actions.value(u"MnuRun_CheckConfig"_s)->setShortcut(QKeySequence(Qt::Key_F6));
    m_actions.value(u"MnuRun_StartRemoteControl"_s)->setShortcut(QKeySequence(Qt::Key_F7));
    // The row commands act on the lists: their keys work where a list has the focus.
    const std::pair<QString, QKeySequence> rowKeys[] = {
        {u"MnuEdit_New"_s, QKeySequence(Qt::Key_Insert)},
        {u"MnuEdit_Edit"_s, QKeySequence(Qt::Key_Return)},
        {u"MnuEdit_Copy"_s, QKeySequence::Copy},
        {u"MnuEdit_Paste"_s, QKeySequence::Paste},
        {u"MnuEdit_Delete"_s, QKeySequence::Delete},
        {u"Toolbar1_Up"_s, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {u"Toolbar1_Down"_s, QKeySequence(Qt::CTRL | Qt::Key_Down)},
    };
    for (const auto &[name, key] : rowKeys) {
        QAction *action = m_actions.value(name);
        action->setShortcut(key);
        // With this context a key fires only while the focus is in a widget the action was added
        // to, or in a child of it. Hence the addAction() call below: without it the list would not
        // react to the key. With a window-wide context, Delete or Copy would also be caught while
        // the user is typing in a text field.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lists->addAction(action);
    }
    QAction *rename = m_actions.value(u"MnuFile_EditName"_s);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 is bound to the tree in the same way, so it does not start a rename while a list has the
    // focus.
    rename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tree->addAction(rename);
}

void MenuPlacement::buildToolbar()
{
    m_toolbar = m_window.addToolBar(u"Toolbar1"_s);
    // QMainWindow identifies a tool bar by its object name when saving and restoring its state, so
    // the name should stay the same. The window title is the readable text.
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setWindowTitle(u"Tool Bar"_s);
    m_toolbar->setMovable(false);
    // Each pair is a toolbar key and its tooltip, and a null key stands for a separator. The key
    // serves as button text, icon name and lookup key for the command, so it must match the key
    // the command claims, spaces included.
    const std::pair<const char *, const char *> buttons[] = {
        {"Open", "Open Config File"},
        {"Add", "Add Config File"},
        {"Save", "Save Config File"},
        {"Delete File", "Delete Config File"},
        {nullptr, nullptr},
        {"New", "New Cvar"},
        {"Edit", "Edit Cvar"},
        {"Delete", "Delete Cvar"},
        {nullptr, nullptr},
        {"Up", "Cvar Up"},
        {"Down", "Cvar Down"},
        {nullptr, nullptr},
        {"Start Q3", "Start Quake III Arena"},
    };
    for (const auto &[keyText, tooltip] : buttons) {
        if (!keyText) {
            m_toolbar->addSeparator();
            continue;
        }
        // A button dispatches on its key to the command that claims it.
        const QString key = QString::fromLatin1(keyText);
        QAction *action = m_toolbar->addAction(toolbarIcon(key), key);
        action->setToolTip(QString::fromLatin1(tooltip));
        action->setData(key);
        // The spaces are removed from a copy, as the key is still needed whole for the lookup
        // below. "Delete File" gives Toolbar1_DeleteFile, and "Up" gives the Toolbar1_Up that
        // placeShortcuts() asks for.
        action->setObjectName(u"Toolbar1_"_s + QString(key).remove(u' '));
        const Command *command = m_commands.forToolbarKey(key);
        // The command's name is stored here, not the button's own, so apply() gives the button the
        // same state as the menu entry of that command.
        m_placed.append({action, command ? command->objectName : QString()});
        m_actions.insert(action->objectName(), action);
        if (command && command->handler)
            QObject::connect(action, &QAction::triggered, &m_window, command->handler);
    }
}

// Greys out whatever has no command. Since a disabled action ignores its shortcut, the keys follow
// the state as well.
void MenuPlacement::apply(CommandState state)
{
    for (const auto &[action, name] : m_placed) {
        const Command *command = m_commands.find(name);
        // enabledIn is a set of bits, and the entry is enabled when it shares a bit with the
        // state. With enabledIn 6, a state of value 2 enables the entry (6 & 2 = 2), while a state
        // of value 1 disables it (6 & 1 = 0).
        action->setEnabled(command && (command->enabledIn & unsigned(state)));
    }
}
