#include "shell/MainWindow.h"

#include "document/AddModDialog.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/Icons.h"
#include "editing/CvarEditorDialog.h"
#include "editing/EditingTexts.h"
#include "editing/ListCommands.h"
#include "launch/AddCfgFileDialog.h"
#include "launch/BuildInfo.h"
#include "launch/CfgFiles.h"
#include "launch/GameFolder.h"
#include "launch/GameLauncher.h"
#include "launch/RunFileDialog.h"
#include "shell/Pictures.h"
#include "shell/SettingsDialog.h"
#include "shell/ShellTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace ShellTexts;
using namespace Qt::StringLiterals;

namespace {

int twips(const QWidget *w, int value)
{
    return qRound(value * w->logicalDpiX() / 1440.0);
}

// Grid lines for the lists, switched by the settings dialog.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool grid = false;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!grid)
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// Shows the hourglass while it lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A file name cannot hold a separator or NUL, nor be "." or "..".
bool isUsableFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != u"."_s &&
           name != u".."_s;
}

} // namespace

MainWindow::MainWindow(AppContext &context, SettingsDialog &settings, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_settings(settings)
{
    setObjectName(u"Frm_Fragkit"_s);
    setWindowTitle(u"Fragkit"_s);
    setWindowIcon(fragkitIcon(u"Icon1"_s));
    resize(twips(this, 10455), twips(this, 7365));

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(4, 4, 4, 4);

    auto *picture = new QLabel(central);
    m_picture = picture;
    picture->setObjectName(u"ImgFragkit"_s);
    picture->setPixmap(pictureStrip(twips(this, 600), twips(this, 4590)));
    picture->setAlignment(Qt::AlignTop);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(kWebsiteTooltip);
    picture->installEventFilter(this);
    row->addWidget(picture);

    m_treeView = new QTreeView(central);
    m_treeView->setObjectName(u"fs_game"_s);
    m_treeView->setModel(&m_tree);
    m_treeView->setHeaderHidden(true);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setFixedWidth(twips(this, 3135));
    m_treeView->viewport()->installEventFilter(this);
    connect(m_treeView, &QTreeView::collapsed, this, [this] {
        const int number = m_tree.numberOf(m_treeView->currentIndex());
        if (number > 0)
            SelectTreeNode(number);
    });
    connect(&m_tree, &ModTreeModel::renameRefused, this,
            [this] { m_context.services.prompter->information(this, DocumentTexts::kUnstorableText); });
    row->addWidget(m_treeView);

    auto *holder = new QWidget(central);
    holder->setObjectName(u"Tab_Houder"_s);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(holder);
    m_tabs->setObjectName(u"TabMain"_s);
    column->addWidget(m_tabs, 1);
    m_help = new QPlainTextEdit(holder);
    m_help->setObjectName(u"TxtHelp"_s);
    m_help->setReadOnly(true);
    m_help->setFixedHeight(twips(this, 735));
    m_help->viewport()->setCursor(Qt::ArrowCursor);
    column->addWidget(m_help);
    row->addWidget(holder, 1);
    setCentralWidget(central);

    buildLists();
    buildMenus();
    buildToolbar();

    auto *bar = new QStatusBar(this);
    bar->setObjectName(u"StatusBar1"_s);
    const QString panelTexts[] = {u"MOD Directory:"_s, QString(), u"Fragkit Config File:"_s, QString()};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(panelTexts[i], bar);
        m_panels[i]->setObjectName(u"Panel"_s + QString::number(i + 1));
        bar->addWidget(m_panels[i], i % 2 ? 1 : 0);
    }
    setStatusBar(bar);

    setDocumentShown(false);
    applyCommandState(CommandState::Initial);
    connect(&m_settings, &SettingsDialog::gridChanged, this, &MainWindow::setGridLines);
    connect(&m_settings, &SettingsDialog::restartRequired, this, &MainWindow::close);
    connect(&m_settings, &SettingsDialog::endProgram, this, &MainWindow::endProgramNow);
}

MainWindow::~MainWindow() = default;

void MainWindow::setDialogs(AddModDialog *addMod, RunFileDialog *runFile, CvarEditorDialog *cvarEditor,
                            AddCfgFileDialog *addCfg)
{
    m_addMod = addMod;
    m_runFile = runFile;
    m_cvarEditor = cvarEditor;
    m_addCfg = addCfg;
    m_launcher = std::make_unique<GameLauncher>(*this, m_context, m_settings, *m_runFile);
    m_commands = std::make_unique<ListCommands>(*this, *m_cvarEditor);
}

void MainWindow::buildLists()
{
    const QString tabCaptions[] = {u"Command Line"_s, u"Server"_s, u"Network"_s,     u"Game"_s, u"MOD"_s,
                                   u"Bots"_s,         u"Maps"_s,   u"Punk Buster"_s, u"Info"_s, u"CFG"_s};
    std::array<QWidget *, 10> pages{};
    for (int i = 0; i < 10; ++i) {
        pages[i] = new QWidget(m_tabs);
        auto *layout = new QVBoxLayout(pages[i]);
        layout->setContentsMargins(4, 4, 4, 4);
        m_tabs->addTab(pages[i], tabCaptions[i]);
    }
    for (const SectionInfo &s : allSections()) {
        auto *list = new QTreeView(pages[s.tabIndex]);
        list->setObjectName(QString(s.listName));
        list->setModel(m_document.section(s.id));
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setItemDelegate(new GridDelegate(list));
        list->header()->setStretchLastSection(false);
        list->header()->setSectionsMovable(false);
        const SectionId id = s.id;
        connect(list->header(), &QHeaderView::sectionResized, this,
                [this, id](int column, int, int pixels) { columnResized(id, column, pixels); });
        if (s.kind == RowKind::Cvar)
            connect(list, &QTreeView::doubleClicked, this,
                    [this] { m_actions.value(u"MnuEdit_Edit"_s)->trigger(); });
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
        m_lists[std::size_t(s.id)] = list;
        if (s.id == SectionId::Manual_Bots) {
            m_colorName = new QLabel(pages[s.tabIndex]);
            m_colorName->setObjectName(u"ColorName"_s);
            m_colorName->setFixedHeight(twips(this, 375));
            m_colorName->setAutoFillBackground(true);
            QPalette pal = m_colorName->palette();
            pal.setColor(QPalette::Window, Qt::black);
            m_colorName->setPalette(pal);
            pages[s.tabIndex]->layout()->addWidget(m_colorName);
        }
        static_cast<QVBoxLayout *>(pages[s.tabIndex]->layout())->addWidget(list, 1);
    }
    m_cfg = new QListWidget(pages[9]);
    m_cfg->setObjectName(u"Cfg"_s);
    m_cfg->viewport()->installEventFilter(this);
    pages[9]->layout()->addWidget(m_cfg);
    connect(m_tabs, &QTabWidget::tabBarClicked, this, [this] {
        m_help->clear();
        m_help->setVisible(true);
    });
}

QAction *MainWindow::addCommand(QMenu *menu, const QString &objectName, const QString &caption, bool wired)
{
    auto *action = menu->addAction(caption);
    action->setObjectName(objectName);
    m_actions.insert(objectName, action);
    if (!wired) {
        m_unwired.insert(action);
        action->setEnabled(false);
    }
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    m_fileMenu = bar->addMenu(u"&File"_s);
    m_fileMenu->setObjectName(u"MnuFile"_s);
    connect(addCommand(m_fileMenu, u"MnuFile_OpenConfigFile"_s, u"Open Config File"_s), &QAction::triggered,
            this, &MainWindow::openConfigFile);
    connect(addCommand(m_fileMenu, u"MnuFile_AddConfigFile"_s, u"Add Config File"_s), &QAction::triggered,
            this, &MainWindow::addConfigFile);
    m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, u"MnuFile_Save"_s, u"Save"_s), &QAction::triggered, this,
            &MainWindow::saveDocument);
    connect(addCommand(m_fileMenu, u"MnuFile_SaveConfigFileAs"_s, u"Save Config File As"_s),
            &QAction::triggered, this, &MainWindow::saveDocumentAs);
    m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, u"MnuFile_AddMOD"_s, u"Add MOD"_s), &QAction::triggered, this,
            &MainWindow::addMod);
    m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, u"MnuFile_EditName"_s, u"Edit Name"_s), &QAction::triggered, this,
            &MainWindow::editName);
    m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, u"MnuFile_Delete"_s, u"Delete"_s), &QAction::triggered, this,
            &MainWindow::deleteNode);
    m_fileLastSeparator = m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, u"MnuFile_Exit"_s, u"Exit"_s), &QAction::triggered, this,
            &MainWindow::close);

    m_editMenu = bar->addMenu(u"&Edit"_s);
    m_editMenu->setObjectName(u"MnuEdit"_s);
    auto editCommand = [this](const QString &name, const QString &caption, void (ListCommands::*command)()) {
        connect(addCommand(m_editMenu, name, caption), &QAction::triggered, this,
                [this, command] { ((*m_commands).*command)(); });
    };
    editCommand(u"MnuEdit_New"_s, u"New"_s, &ListCommands::New);
    editCommand(u"MnuEdit_Edit"_s, u"Edit"_s, &ListCommands::Edit);
    m_editMenu->addSeparator();
    editCommand(u"MnuEdit_Copy"_s, u"Copy"_s, &ListCommands::CopyRow);
    editCommand(u"MnuEdit_Paste"_s, u"Paste"_s, &ListCommands::PasteRow);
    m_editMenu->addSeparator();
    editCommand(u"MnuEdit_Separator"_s, u"Separator"_s, &ListCommands::Separator);
    m_editMenu->addSeparator();
    editCommand(u"MnuEdit_Bold"_s, u"Bold"_s, &ListCommands::Bold);
    editCommand(u"MnuEdit_Normal"_s, u"Normal"_s, &ListCommands::Normal);
    m_editMenu->addSeparator();
    editCommand(u"MnuEdit_Delete"_s, u"Delete"_s, &ListCommands::Delete);

    QMenu *option = bar->addMenu(u"&Option"_s);
    option->setObjectName(u"MnuOption"_s);
    connect(addCommand(option, u"MnuOption_Settings"_s, u"Settings"_s), &QAction::triggered, this,
            [this] { m_settings.exec(); });
    option->addSeparator();
    addCommand(option, u"MnuOption_Scanformaps"_s, u"Scan for maps"_s, false);
    addCommand(option, u"MnuOption_Scanforbots"_s, u"Scan for bots"_s, false);
    option->addSeparator();
    connect(addCommand(option, u"MnuOption_Showconfigfile"_s, u"Show config file"_s), &QAction::triggered,
            this, [this] { m_launcher->ShowConfigFile(); });
    option->addSeparator();
    QMenu *layout = option->addMenu(u"Layout"_s);
    layout->setObjectName(u"MnuOption_LayoutMenu"_s);
    QAction *layoutAction = layout->menuAction();
    layoutAction->setObjectName(u"MnuOption_Layout"_s);
    m_actions.insert(layoutAction->objectName(), layoutAction);
    connect(addCommand(layout, u"MnuOption_SetLayout"_s, u"Set Layout"_s), &QAction::triggered, this,
            &MainWindow::setLayout);
    connect(addCommand(layout, u"MnuOption_ResetLayout"_s, u"Reset Layout"_s), &QAction::triggered, this,
            &MainWindow::resetLayout);
    connect(addCommand(layout, u"MnuOption_SaveLayout"_s, u"Save Layout"_s), &QAction::triggered, this,
            &MainWindow::saveLayout);

    QMenu *database = bar->addMenu(u"&Database"_s);
    database->setObjectName(u"MnuDatabase"_s);
    addCommand(database, u"MnuDatabase_LocalBotDatabase"_s, u"Local Bot Database"_s, false);
    addCommand(database, u"MnuDatabase_InternetBotDatabase"_s, u"Internet Bot Database"_s, false);

    QMenu *run = bar->addMenu(u"&Run"_s);
    run->setObjectName(u"MnuRun"_s);
    connect(addCommand(run, u"MnuRun_StartQuakeIIIArena"_s, u"Start Quake III Arena"_s), &QAction::triggered,
            this, [this] { m_launcher->LaunchGame(); });
    run->addSeparator();
    addCommand(run, u"MnuRun_StartRemoteControl"_s, u"Start Remote Control"_s, false);

    QMenu *help = bar->addMenu(u"&Help"_s);
    help->setObjectName(u"MnuHelp"_s);
    addCommand(help, u"MnuHelp_About"_s, u"About"_s, false);
    QMenu *website = help->addMenu(u"Goto Website"_s);
    website->setObjectName(u"MnuHelp_GotoWebsite"_s);
    const std::pair<QString, QString> sites[] = {
        {u"Fragkit Website"_s, homePageAddress()},
        {u"Quake III Arena Website"_s, kGameWebsite},
        {kNewsSiteName + u" Website"_s, kNewsWebsite},
    };
    for (const auto &[caption, address] : sites) {
        QString name = caption;
        name.remove(u' ');
        connect(addCommand(website, u"MnuHelp_"_s + name, caption), &QAction::triggered, this,
                [this, address] { m_context.services.desktop->openUrl(address); });
    }
    help->addSeparator();
    addCommand(help, u"MnuHelp_SearchForNewVersion"_s, u"Search For New Version"_s, false);

    // Pop-up menus only; their commands come with the bot, map and cfg editors.
    m_botsMenu = new QMenu(u"Bots"_s, this);
    m_botsMenu->setObjectName(u"MnuBots"_s);
    const QStringList botEntries = {u"Add Bot"_s,
                                    u"Edit Bot"_s,
                                    u"-"_s,
                                    u"Add Bot From Local Database"_s,
                                    u"Add Bot From Internet Database"_s,
                                    u"-"_s,
                                    u"Add Bot To Local Database"_s,
                                    u"-"_s,
                                    u"Remove Bot"_s,
                                    u"-"_s,
                                    u"Remove All Bot"_s};
    m_mapsMenu = new QMenu(u"Maps"_s, this);
    m_mapsMenu->setObjectName(u"MnuMaps"_s);
    const QStringList mapEntries = {u"Add Map"_s,    u"Edit Map"_s, u"-"_s,
                                    u"Remove Map"_s, u"-"_s,        u"Remove All Maps"_s};
    m_cfgMenu = new QMenu(u"Cfg"_s, this);
    m_cfgMenu->setObjectName(u"MnuCfg"_s);
    const QStringList cfgEntries = {u"Add Cfg File"_s, u"-"_s, u"Edit Cfg File"_s, u"-"_s,
                                    u"Delete Cfg File"_s};
    for (const auto &[menu, entries, prefix] : {std::tuple{m_botsMenu, botEntries, u"MnuBots_"_s},
                                                std::tuple{m_mapsMenu, mapEntries, u"MnuMaps_"_s},
                                                std::tuple{m_cfgMenu, cfgEntries, u"MnuCfg_"_s}}) {
        for (const QString &entry : entries) {
            if (entry == u"-"_s) {
                menu->addSeparator();
                continue;
            }
            QString name = entry;
            name.remove(u' ');
            // The bot and map commands come with their editors.
            addCommand(menu, prefix + name, entry, menu == m_cfgMenu);
        }
    }
    connect(m_actions.value(u"MnuCfg_AddCfgFile"_s), &QAction::triggered, this, &MainWindow::addCfgFile);
    connect(m_actions.value(u"MnuCfg_EditCfgFile"_s), &QAction::triggered, this, &MainWindow::EditCfgFile);
    connect(m_actions.value(u"MnuCfg_DeleteCfgFile"_s), &QAction::triggered, this,
            &MainWindow::DeleteCfgFile);
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(u"Toolbar1"_s);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setMovable(false);
    struct Button
    {
        const char *key;
        const char *tooltip;
        bool wired;
    };
    const Button buttons[] = {
        {"Open", "Open Config File", true},
        {"Add", "Add Config File", true},
        {"Save", "Save Config File", true},
        {"Delete File", "Delete Config File", true},
        {nullptr, nullptr, true},
        {"New", "New Cvar", true},
        {"Edit", "Edit Cvar", true},
        {"Delete", "Delete Cvar", true},
        {nullptr, nullptr, true},
        {"Up", "Cvar Up", true},
        {"Down", "Cvar Down", true},
        {nullptr, nullptr, true},
        {"Start Q3", "Start Quake III Arena", true},
    };
    for (const Button &b : buttons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *action = m_toolbar->addAction(toolbarIcon(key), key);
        action->setToolTip(QString::fromLatin1(b.tooltip));
        action->setData(key);
        action->setObjectName(u"Toolbar1_"_s + QString(key).remove(u' '));
        m_toolButtons.insert(key, action);
        if (!b.wired) {
            m_unwired.insert(action);
            action->setEnabled(false);
        }
        connect(action, &QAction::triggered, this, [this, key] { onToolbarKey(key); });
    }
}

void MainWindow::onToolbarKey(const QString &key)
{
    static const QMap<QString, QString> commands = {
        {u"Open"_s, u"MnuFile_OpenConfigFile"_s},
        {u"Add"_s, u"MnuFile_AddConfigFile"_s},
        {u"Save"_s, u"MnuFile_Save"_s},
        {u"Delete File"_s, u"MnuFile_Delete"_s},
        {u"New"_s, u"MnuEdit_New"_s},
        {u"Edit"_s, u"MnuEdit_Edit"_s},
        {u"Delete"_s, u"MnuEdit_Delete"_s},
        {u"Start Q3"_s, u"MnuRun_StartQuakeIIIArena"_s},
    };
    if (key == u"Up"_s)
        m_commands->MoveRowUp();
    else if (key == u"Down"_s)
        m_commands->MoveRowDown();
    else if (const auto it = commands.find(key); it != commands.end())
        m_actions.value(*it)->trigger();
}

void MainWindow::setCommandEnabled(QAction *action, bool enabled)
{
    action->setEnabled(enabled && !m_unwired.contains(action));
}

void MainWindow::applyCommandState(CommandState state)
{
    using S = CommandState;
    const bool doc = state == S::Document;
    const bool mod = state == S::ModNode;
    const bool initial = state == S::Initial;
    for (const char *name : {"MnuFile_Save", "MnuFile_SaveConfigFileAs", "MnuRun_StartQuakeIIIArena"})
        setCommandEnabled(m_actions.value(QString::fromLatin1(name)), doc);
    for (const char *name : {"MnuFile_AddConfigFile", "MnuFile_OpenConfigFile"})
        setCommandEnabled(m_actions.value(QString::fromLatin1(name)), mod || initial);
    for (const char *name : {"MnuOption_Showconfigfile", "MnuOption_Layout"})
        setCommandEnabled(m_actions.value(QString::fromLatin1(name)), doc || state == S::LoadFailure);
    for (const char *key : {"Open", "Add"})
        setCommandEnabled(m_toolButtons.value(QString::fromLatin1(key)), mod || initial);
    for (const char *key : {"Save", "New", "Edit", "Delete", "Up", "Down", "Start Q3"})
        setCommandEnabled(m_toolButtons.value(QString::fromLatin1(key)), doc);
    if (initial) {
        // Before any node is chosen only the document's own commands are off.
        setCommandEnabled(m_actions.value(u"MnuRun_StartQuakeIIIArena"_s), true);
        setCommandEnabled(m_toolButtons.value(u"Start Q3"_s), true);
    }
    for (QAction *action : m_editMenu->actions()) {
        if (!action->isSeparator())
            setCommandEnabled(action, doc);
    }
}

void MainWindow::setDocumentShown(bool shown)
{
    m_tabs->setVisible(shown);
    m_help->setVisible(shown);
}

void MainWindow::setCurrent(const QString &modDir, const QString &fileName)
{
    m_document.current_mod_dir = modDir;
    m_document.current_file_name = fileName;
    m_panels[1]->setText(modDir);
    m_panels[3]->setText(fileName);
}

bool MainWindow::load()
{
    const ModTreeReadResult read = ReadModTree(m_context.path(DocumentTexts::kMenuFile));
    if (!read.tree) {
        m_context.services.prompter->critical(this, read.damaged_message.isEmpty()
                                                        ? read.system_error->generalErrorText()
                                                        : read.damaged_message);
        return false;
    }
    m_tree.setTree(*read.tree);
    m_writtenWindowState = m_context.store.read(SettingsStore::kMainSection, kWindowKey, u"0"_s, 1);
    m_layout.restore(m_context.store);
    applyColumnLayout();
    m_tabs->setCurrentIndex(0);
    QApplication::clipboard()->clear();
    return true;
}

void MainWindow::showInStoredState()
{
    if (m_writtenWindowState == u"1"_s)
        showMinimized();
    else if (m_writtenWindowState == u"2"_s)
        showMaximized();
    else
        showNormal();
}

void MainWindow::setGridLines(bool on)
{
    for (const SectionInfo &s : allSections()) {
        if (s.id == SectionId::pb)
            continue;
        QTreeView *list = m_lists[std::size_t(s.id)];
        static_cast<GridDelegate *>(list->itemDelegate())->grid = on;
        list->setProperty("gridLines", on);
        list->viewport()->update();
    }
}

QString MainWindow::dataFilePath(const QString &tag) const
{
    // A tag names a file inside the data folder, never a path out of it.
    if (!isUsableFileName(tag) || tag.contains(u'\\'))
        return {};
    return m_context.path(DocumentTexts::kDataFolder + u'/' + tag);
}

bool MainWindow::saveCurrentDocument()
{
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = SaveConfigDocument(m_document, dataFilePath(m_document.current_file_name), error);
    }
    if (!ok)
        m_context.services.prompter->information(this, error);
    return ok;
}

void MainWindow::settleUnsavedChanges()
{
    if (!m_document.document_changed())
        return;
    if (m_settings.settings().Save || m_context.services.prompter->questionYesNo(this, kSaveChanges))
        saveCurrentDocument();
    m_document.setDocumentChanged(false);
}

void MainWindow::modCheck(const ModTreeNode &mod)
{
    const Settings s = m_settings.settings();
    if (!GameFolder::hasModDirectory(s.Quake3Path, mod.tag) && s.Message)
        m_context.services.prompter->information(this, modNotFound(mod.text, mod.tag));
}

void MainWindow::SelectTreeNode(int number)
{
    if (number < 1 || number > m_tree.tree().count())
        return;
    settleUnsavedChanges();
    m_selected = number;
    const ModTreeNode node = m_tree.node(number);
    if (!node.isDocument()) {
        applyCommandState(CommandState::ModNode);
        setDocumentShown(false);
        setCurrent({}, {});
        setWindowTitle(u"Fragkit"_s);
        modCheck(node);
    } else {
        QString error;
        bool ok;
        {
            WaitCursor wait;
            m_document.clear();
            m_colorName->clear();
            ok = LoadConfigDocument(m_document, dataFilePath(node.tag), error);
        }
        if (!ok) {
            applyCommandState(CommandState::LoadFailure);
            setDocumentShown(false);
            setCurrent({}, {});
            m_context.services.prompter->information(this, error);
            return;
        }
        applyCommandState(CommandState::Document);
        setDocumentShown(true);
        const ModTreeNode mod = m_tree.node(m_tree.tree().modNodeOf(number));
        setCurrent(mod.tag, node.tag);
        {
            WaitCursor wait;
            FillCfgList();
        }
        setWindowTitle(u"Fragkit - ["_s + node.text + u']');
        modCheck(mod);
    }
    if (m_lastTreeButton == Qt::RightButton)
        popupFileMenu();
}

void MainWindow::popupFileMenu()
{
    m_fileLastSeparator->setVisible(false);
    m_actions.value(u"MnuFile_Exit"_s)->setVisible(false);
    m_fileMenu->exec(QCursor::pos());
    m_fileLastSeparator->setVisible(true);
    m_actions.value(u"MnuFile_Exit"_s)->setVisible(true);
}

int MainWindow::selectedModNode()
{
    if (m_selected > 0 && !m_tree.node(m_selected).isDocument())
        return m_selected;
    m_context.services.prompter->information(this, kChooseModFirst);
    return 0;
}

void MainWindow::showNewDocumentResult(const NewDocumentResult &result)
{
    if (result.system_error)
        m_context.services.prompter->critical(this, result.system_error->generalErrorText());
    else
        m_context.services.prompter->information(this, result.last_error_message);
}

void MainWindow::openConfigFile()
{
    const int mod = selectedModNode();
    if (mod == 0)
        return;
    const auto chosen = m_context.services.fileDialogs->openFile(
        this, m_context.path(DocumentTexts::kConfigsFolder + u'/'), u"*.frk"_s, u"frk (*.frk)"_s);
    if (!chosen)
        return;
    NewDocumentResult result;
    {
        WaitCursor wait;
        result = ImportConfigDocument(*chosen, m_context.path(DocumentTexts::kDataFolder));
    }
    if (!result.ok) {
        showNewDocumentResult(result);
        return;
    }
    if (result.conversion.message)
        m_context.services.prompter->information(this, *result.conversion.message);
    m_tree.addDocument(mod, result.node_text, result.file_name);
    if (result.conversion.version == 4)
        m_context.services.prompter->information(this, DocumentTexts::kVersion4Notice);
    m_treeView->expand(m_tree.indexOf(mod));
}

void MainWindow::addConfigFile()
{
    const int mod = selectedModNode();
    if (mod == 0)
        return;
    m_document.clear();
    NewDocumentResult result;
    {
        WaitCursor wait;
        result = CreateConfigDocument(
            m_context.path(DocumentTexts::kConfigsFolder + u'/' + DocumentTexts::kTemplateName),
            m_context.path(DocumentTexts::kDataFolder));
    }
    if (!result.ok) {
        showNewDocumentResult(result);
        return;
    }
    m_tree.addDocument(mod, result.node_text, result.file_name);
    m_treeView->expand(m_tree.indexOf(mod));
}

void MainWindow::saveDocument()
{
    saveCurrentDocument();
    m_document.setDocumentChanged(false);
}

void MainWindow::saveDocumentAs()
{
    settleUnsavedChanges();
    if (m_selected == 0)
        return;
    const QString text = m_tree.node(m_selected).text;
    const QString name = isUsableFileName(text) ? text + u".frk"_s : u"New Config File.frk"_s;
    const auto chosen =
        m_context.services.fileDialogs->saveFile(this, m_context.programFolder, name, u"frk (*.frk)"_s);
    if (!chosen)
        return;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = SaveConfigDocument(m_document, *chosen, error);
    }
    if (!ok)
        m_context.services.prompter->information(this, error);
}

void MainWindow::addMod()
{
    if (m_addMod && m_addMod->exec() == QDialog::Accepted)
        m_tree.addMod(m_addMod->modName(), m_addMod->modDirectory());
}

void MainWindow::editName()
{
    if (m_selected > ModTree::kProtectedNodes)
        m_treeView->edit(m_tree.indexOf(m_selected));
}

void MainWindow::deleteNode()
{
    if (m_selected == 0)
        return;
    const ModTreeNode node = m_tree.node(m_selected);
    if (!m_context.services.prompter->questionYesNo(this, removeQuestion(node.text)))
        return;
    if (ModTree::isProtected(m_selected)) {
        m_context.services.prompter->information(this, kCannotRemove);
        return;
    }
    if (node.isDocument()) {
        const QString file = dataFilePath(node.tag);
        if (!file.isEmpty())
            QFile::remove(file);
    }
    const int parent = node.parent;
    m_tree.removeNode(m_selected);
    m_selected = parent;
    if (parent > 0)
        m_treeView->setCurrentIndex(m_tree.indexOf(parent));
    else
        m_treeView->clearSelection();
    applyCommandState(CommandState::ModNode);
    setDocumentShown(false);
    m_help->clear();
    setCurrent({}, {});
    setWindowTitle(u"Fragkit"_s);
    m_document.clear();
    m_document.setDocumentChanged(false);
}

ServerConfigInput MainWindow::serverConfigInput(bool withCommandLineBlock) const
{
    ServerConfigInput input;
    input.document = &m_document;
    input.current_mod_dir = m_document.current_mod_dir;
    input.rotation_letter = m_settings.settings().CvarString;
    input.exec_cfg_files = tickedCfgFiles();
    input.output_folder = m_context.programFolder;
    input.with_command_line_block = withCommandLineBlock;
    return input;
}

QStringList MainWindow::tickedCfgFiles() const
{
    QStringList ticked;
    for (int i = 0; i < m_cfg->count(); ++i) {
        if (m_cfg->item(i)->checkState() == Qt::Checked)
            ticked.append(m_cfg->item(i)->text());
    }
    return ticked;
}

void MainWindow::showMapsTab()
{
    m_tabs->setCurrentIndex(sectionInfo(SectionId::Maps).tabIndex);
}

void MainWindow::onListClicked(QTreeView *list)
{
    const auto id = sectionForListName(list->objectName());
    if (!id || sectionInfo(*id).kind != RowKind::Cvar)
        return;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid()) {
        list->setToolTip(QString());
        return;
    }
    const auto &row = std::get<CvarRow>(m_document.section(*id)->rowAt(current.row() + 1));
    m_help->setPlainText(row.help());
    list->setToolTip(row.row_tooltip());
}

int MainWindow::currentTab() const
{
    return m_tabs->currentIndex();
}

int MainWindow::currentRow(SectionId id) const
{
    const QModelIndex current = m_lists[std::size_t(id)]->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void MainWindow::setCurrentRow(SectionId id, int position)
{
    QTreeView *list = m_lists[std::size_t(id)];
    list->setCurrentIndex(list->model()->index(position - 1, 1));
}

void MainWindow::forgetCurrentRow(SectionId id)
{
    QTreeView *list = m_lists[std::size_t(id)];
    list->selectionModel()->clear();
}

void MainWindow::clearHelpAndTooltip(SectionId id)
{
    m_lists[std::size_t(id)]->setToolTip(QString());
    m_help->clear();
}

bool MainWindow::handOver(const QString &actionName)
{
    QAction *action = m_actions.value(actionName);
    if (!action || m_unwired.contains(action))
        return false;
    action->trigger();
    return true;
}

QString MainWindow::modFolder() const
{
    return CfgFiles::modFolder(m_settings.settings().Quake3Path, m_document.current_mod_dir);
}

void MainWindow::FillCfgList()
{
    m_cfg->clear();
    for (const QString &name : CfgFiles::list(modFolder())) {
        auto *item = new QListWidgetItem(name, m_cfg);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void MainWindow::addCfgFile()
{
    if (!m_addCfg || m_addCfg->exec() != QDialog::Accepted)
        return;
    const QString name = m_addCfg->fileName();
    if (!m_cfg->findItems(name, Qt::MatchExactly).isEmpty())
        return;
    auto *item = new QListWidgetItem(name, m_cfg);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void MainWindow::EditCfgFile()
{
    if (QListWidgetItem *item = m_cfg->currentItem())
        m_context.services.desktop->openTextFile(QDir(modFolder()).filePath(item->text()));
}

void MainWindow::DeleteCfgFile()
{
    QListWidgetItem *item = m_cfg->currentItem();
    if (!item)
        return;
    if (!m_context.services.prompter->questionYesNo(this, EditingTexts::deleteCfgQuestion(item->text())))
        return;
    QFile file(QDir(modFolder()).filePath(item->text()));
    if (!file.exists()) {
        m_context.services.prompter->information(this, EditingTexts::kNoFileToDelete);
        return;
    }
    if (!file.remove()) {
        m_context.services.prompter->critical(
            this, ErrorInfo::fromFile(file, QDir::toNativeSeparators(file.fileName())).generalErrorText());
        return;
    }
    delete item;
}

void MainWindow::applyColumnLayout()
{
    m_applyingLayout = true;
    for (const ColumnLayout::Column &c : ColumnLayout::columns())
        m_lists[std::size_t(c.list)]->setColumnWidth(
            c.number - 1, qRound(m_layout.width(c.list, c.number) * logicalDpiX() / 1440.0));
    m_applyingLayout = false;
}

void MainWindow::columnResized(SectionId id, int column, int pixels)
{
    // A width the user dragged is kept in twips; widths set from the layout already are.
    if (!m_applyingLayout && column < ColumnLayout::columnCount(id))
        m_layout.setWidth(id, column + 1, pixels * 1440.0 / logicalDpiX());
}

void MainWindow::setLayout()
{
    WaitCursor wait;
    if (currentTab() != 0) {
        m_context.services.prompter->information(this, EditingTexts::kOnlyOnCommandLine);
        return;
    }
    if (!m_context.services.prompter->questionYesNo(this, EditingTexts::kMakeColumnsAlike))
        return;
    m_layout.makeCvarListsLikeCommandLine();
    applyColumnLayout();
}

void MainWindow::saveLayout()
{
    WaitCursor wait;
    ErrorInfo error;
    if (!m_layout.save(m_context.store, &error))
        m_context.services.prompter->critical(this, error.generalErrorText());
}

void MainWindow::resetLayout()
{
    {
        WaitCursor wait;
        m_layout.reset();
        applyColumnLayout();
    }
    saveLayout();
}

void MainWindow::checkGameFolder()
{
    if (m_checkingFolder || m_endingNow)
        return;
    if (GameFolder::holdsGame(m_settings.settings().Quake3Path))
        return;
    m_checkingFolder = true;
    if (m_settings.askForGameFolder(this, Prompter::Icon::Information))
        m_settings.exec();
    m_checkingFolder = false;
}

void MainWindow::endProgramNow()
{
    m_endingNow = true;
    Q_EMIT endRequested();
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_endingNow)
        QTimer::singleShot(0, this, &MainWindow::checkGameFolder);
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_endingNow)
        return;
    settleUnsavedChanges();
    ErrorInfo error;
    if (!WriteModTree(m_tree.tree(), m_context.path(DocumentTexts::kMenuFile), &error))
        m_context.services.prompter->critical(this, error.generalErrorText());
    m_endingNow = true;
    Q_EMIT endRequested();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const QString state = isMinimized() ? u"1"_s : isMaximized() ? u"2"_s : u"0"_s;
    if (state == m_writtenWindowState)
        return;
    m_writtenWindowState = state;
    m_context.store.write(SettingsStore::kMainSection, kWindowKey, state);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_picture) {
        if (type == QEvent::MouseButtonRelease)
            m_context.services.desktop->openUrl(homePageAddress());
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == m_treeView->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_lastTreeButton =
                type == QEvent::MouseMove ? Qt::MouseButton(int(mouse->buttons())) : mouse->button();
        }
        if (type == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_treeView->indexAt(mouse->position().toPoint());
            // A click on the branch sign expands or collapses; collapsing has its own handler.
            if (index.isValid() && mouse->position().x() >= m_treeView->visualRect(index).x()) {
                m_treeView->setCurrentIndex(index);
                const int number = m_tree.numberOf(index);
                QTimer::singleShot(0, this, [this, number] { SelectTreeNode(number); });
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == m_cfg->viewport()) {
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            m_cfgMenu->popup(QCursor::pos());
        return QMainWindow::eventFilter(watched, event);
    }
    for (const SectionInfo &s : allSections()) {
        QTreeView *list = m_lists[std::size_t(s.id)];
        if (watched == list && type == QEvent::FocusIn) {
            if (s.id == SectionId::Manual_Bots)
                m_botsListFocused = true;
            else if (s.id == SectionId::Bots_Settings)
                m_botsListFocused = false;
        }
        if (watched != list->viewport() || type != QEvent::MouseButtonRelease)
            continue;
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton) {
            QTimer::singleShot(0, this, [this, list] { onListClicked(list); });
        } else if (button == Qt::RightButton) {
            QMenu *menu = s.kind == RowKind::Cvar  ? m_editMenu
                          : s.kind == RowKind::Bot ? m_botsMenu
                                                   : m_mapsMenu;
            menu->popup(QCursor::pos());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
