// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MainWindow.h"

#include "bots/ColorName.h"
#include "bots/ColorNameDelegate.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/Icons.h"
#include "launch/CfgListWidget.h"
#include "maps/MapsTexts.h"
#include "platform/BuildInfo.h"
#include "platform/GameFolder.h"
#include "platform/Twips.h"
#include "platform/WaitCursor.h"
#include "shell/GridDelegate.h"
#include "shell/Pictures.h"
#include "shell/SettingsDialog.h"
#include "shell/ShellTexts.h"
#include "shell/TabRowsWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

using namespace ShellTexts;
using namespace Qt::StringLiterals;

namespace {

// The Bots list's columns: the status picture, then the name.
constexpr int kBotNameColumn = 1;
// The widest a column grows to show its content: a long value or description
// is cut rather than pushing the other columns out of sight (4 inches).
constexpr double kFittedColumnMax = 5760;

} // namespace

// Runs the main window: a tree of mods and documents beside ten tabs of lists for the chosen
// document. Mouse and keys in the tree pass through eventFilter() to SelectTreeNode(), which
// settles unsaved changes, loads the document and switches the commands. Changes of the tree are
// gathered by writeTreeSoon() into one write. Column widths live in m_layout, and m_applyingLayout
// keeps the code's own resizing from counting as the user's. load() must follow construction.
// Ending goes through closeEvent(), which writes everything, or endProgramNow(), which writes
// nothing; both set m_endingNow.
MainWindow::MainWindow(AppContext &context, SettingsDialog &settings, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_settings(settings)
{
    setObjectName(u"Frm_Fragkit"_s);
    // The lists' icons and the bold of highlighted rows.
    installRowLook();
    // Without this, Qt would send the window no drag or drop events.
    setAcceptDrops(true);
    setWindowTitle(u"Fragkit"_s);
    // Larger than the designed 10455 x 7365 twips, so the lists show their rows
    // well; never larger than the screen (1280 x 800 and up).
    QSize size(1120, 720);
    // Each side is limited by itself: with 1024 x 768 available, 1120 x 720 becomes 1024 x 720.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(4, 4, 4, 4);

    auto *picture = new QLabel(central);
    m_picture = picture;
    picture->setObjectName(u"ImgFragkit"_s);
    // There are 1440 twips to the inch, so at 96 dpi 600 x 4590 twips come to 40 x 306 pixels.
    picture->setPixmap(pictureStrip(twips(this, 600), twips(this, 4590)));
    picture->setAlignment(Qt::AlignTop);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(kWebsiteTooltip);
    // A QLabel has no signal for a click, so eventFilter() watches for the mouse release and opens
    // the home page.
    picture->installEventFilter(this);
    row->addWidget(picture);

    m_treeView = new QTreeView(central);
    m_treeView->setObjectName(u"fs_game"_s);
    m_treeView->setModel(&m_tree);
    m_treeView->setHeaderHidden(true);
    // No double click or key starts a rename by itself; editNodeText() opens the editor.
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setFixedWidth(twips(this, 3135));
    // Mouse events reach the viewport and keys the view itself, so both need the filter.
    m_treeView->viewport()->installEventFilter(this);
    m_treeView->installEventFilter(this);
    // The model keeps its own record of open nodes, because the view loses its own on a reset. The
    // reset handler below and closeEvent() read that record.
    connect(m_treeView, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { m_tree.setExpanded(m_tree.numberOf(index), true); });
    connect(m_treeView, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_tree.setExpanded(m_tree.numberOf(index), false);
        // A node inside the collapsed one cannot stay chosen: the collapsed node is then selected.
        for (QModelIndex up = m_treeView->currentIndex().parent(); up.isValid(); up = up.parent()) {
            if (up == index)
                m_treeView->setCurrentIndex(index);
        }
        // Runs on every collapse, also when the chosen node did not move; SelectTreeNode() then
        // settles and loads it again.
        const int number = m_tree.numberOf(m_treeView->currentIndex());
        if (number > 0)
            SelectTreeNode(number);
    });
    // A removal renumbers the nodes and resets the view: open again what was open.
    connect(&m_tree, &QAbstractItemModel::modelReset, this, [this] {
        for (int number : m_tree.tree().expandedNodes())
            m_treeView->expand(m_tree.indexOf(number));
    });
    // The command line may change the tree and the documents while the window is open.
    connect(&m_document, &ConfigDocument::documentChangedChanged, &m_outside, &OutsideChanges::setUnsaved);
    connect(&m_outside, &OutsideChanges::treeReplaced, this, &MainWindow::treeReplacedOutside);
    connect(&m_outside, &OutsideChanges::documentReplaced, this, &MainWindow::documentReplacedOutside);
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
    // Shares the column with the tabs and the help box; setDocumentShown() shows either them or
    // this label.
    m_placeholder = new QLabel(holder);
    m_placeholder->setObjectName(u"LblPlaceholder"_s);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setEnabled(false); // drawn greyed, as a hint
    column->addWidget(m_placeholder, 1);
    row->addWidget(holder, 1);
    setCentralWidget(central);

    // Needs the tree view, the tabs, the help box and the holder's layout made above: it chains
    // the tab order through them and inserts the tab rows.
    buildLists();
    registerShellCommands();
    // Ctrl+Tab and Ctrl+PageDown move to the next tab, with Shift or PageUp to the one before.
    const std::pair<QKeySequence, int> tabKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    // Qt usually reports Shift+Tab as Key_Backtab, so the table holds both forms for the step
    // back.
    for (const auto &[key, delta] : tabKeys) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, delta = delta] {
            if (!m_tabs->isVisible())
                return;
            // The focus is looked up before the step, because hiding the old page moves it. A user
            // working in the tree keeps the focus there.
            const QWidget *focus = QApplication::focusWidget();
            const bool inPages = focus && m_tabs->isAncestorOf(focus);
            m_tabRows->step(delta);
            // The keys follow to the page shown: its first list.
            if (inPages) {
                if (auto *list = m_tabs->currentWidget()->findChild<QAbstractItemView *>())
                    list->setFocus(Qt::TabFocusReason);
            }
        });
    }
    // The caption follows a rename of the current document.
    connect(&m_tree, &QAbstractItemModel::dataChanged, this, [this] {
        // The number is checked against the tree before node() is asked for it. For a mod node the
        // tabs are hidden, and the title stays plain.
        if (m_selected > 0 && m_selected <= m_tree.tree().count() && m_tabs->isVisible())
            setWindowTitle(u"Fragkit - ["_s + m_tree.node(m_selected).text + u']');
    });

    auto *bar = new QStatusBar(this);
    bar->setObjectName(u"StatusBar1"_s);
    const QString panelTexts[] = {u"MOD Directory:"_s, QString(), u"Fragkit Config File:"_s, QString()};
    for (int i = 0; i < 4; ++i) {
        // Panels 0 and 2 are fixed captions without stretch; 1 and 3 hold the values setCurrent()
        // fills in and share the free width.
        m_panels[i] = new QLabel(panelTexts[i], bar);
        m_panels[i]->setObjectName(u"Panel"_s + QString::number(i + 1));
        bar->addWidget(m_panels[i], i % 2 ? 1 : 0);
    }
    m_serverStatus = new QLabel(bar);
    m_serverStatus->setObjectName(u"LblServerStatus"_s);
    bar->addPermanentWidget(m_serverStatus);
    setStatusBar(bar);

    setDocumentShown(false);
    connect(&m_settings, &SettingsDialog::gridChanged, this, &MainWindow::setGridLines);
    // A restart goes through close() and so writes everything first; endProgram leaves without
    // writing.
    connect(&m_settings, &SettingsDialog::restartRequired, this, &MainWindow::close);
    connect(&m_settings, &SettingsDialog::endProgram, this, &MainWindow::endProgramNow);
}

MainWindow::~MainWindow() = default;

// Makes the ten pages, then one list for each section on the page its tabIndex names, so the
// captions must keep the order of those indexes. The last page, 9, holds the CFG list. m_lists is
// indexed by the SectionId value and is filled only here; the methods that use a list rely on it.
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
        // Lets the view measure one row instead of each, which holds only while all rows are
        // equally high.
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // setGridLines() casts the list's delegate back to GridDelegate without a check, so this
        // type has to stay.
        auto *cells = new GridDelegate(list);
        if (s.kind == RowKind::Bot)
            cells->setColumnDelegate(kBotNameColumn, new ColorNameDelegate(list));
        list->setItemDelegate(cells);
        // The last column's width therefore follows the window; fitUnsetColumns() and
        // columnResized() leave it out for that reason.
        list->header()->setStretchLastSection(true);
        list->header()->setSectionsMovable(false);
        const SectionId id = s.id;
        connect(list->header(), &QHeaderView::sectionResized, this,
                [this, id](int column, int, int pixels) { columnResized(id, column, pixels); });
        // A double click edits the row: the cvar editor, or the bot and map editors.
        const QString edit = s.kind == RowKind::Cvar  ? u"MnuEdit_Edit"_s
                             : s.kind == RowKind::Bot ? u"MnuBots_EditBot"_s
                                                      : u"MnuMaps_EditMap"_s;
        connect(list, &QTreeView::doubleClicked, this, [this, edit] { handOver(edit); });
        // The help box and the tooltip follow the current row, however it became current.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list] { onListClicked(list); });
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
        m_lists[std::size_t(s.id)] = list;
        // The label goes into the layout before the list does, and so stands above it.
        if (s.id == SectionId::Manual_Bots) {
            m_colorName = new QLabel(pages[s.tabIndex]);
            m_colorName->setObjectName(u"ColorName"_s);
            m_colorName->setFixedHeight(twips(this, 375));
            pages[s.tabIndex]->layout()->addWidget(m_colorName);
        }
        // The cast is needed because QLayout::addWidget() takes no stretch. Stretch 1 gives the
        // list the height left over.
        static_cast<QVBoxLayout *>(pages[s.tabIndex]->layout())->addWidget(list, 1);
    }
    m_cfg = new CfgListWidget(*this, pages[9]);
    m_cfg->viewport()->installEventFilter(this);
    m_cfg->installEventFilter(this);
    pages[9]->layout()->addWidget(m_cfg);
    // All ten tabs in two rows of five, above the pages.
    auto *rows = new TabRowsWidget(*m_tabs, 5, m_tabs->parentWidget());
    static_cast<QVBoxLayout *>(m_tabs->parentWidget()->layout())->insertWidget(0, rows);
    m_tabRows = rows;
    // The help text belonged to a row of the page just left.
    connect(rows, &TabRowsWidget::tabClicked, this, [this] {
        m_help->clear();
        m_help->setVisible(true);
    });
    // Tab goes from the tree to the lists of the page shown, then to the help box.
    QWidget *previous = m_treeView;
    // Each call puts the second widget right after the first, so the chain has to be built in this
    // order.
    for (const SectionInfo &s : allSections()) {
        QWidget::setTabOrder(previous, m_lists[std::size_t(s.id)]);
        previous = m_lists[std::size_t(s.id)];
    }
    QWidget::setTabOrder(previous, m_cfg);
    QWidget::setTabOrder(m_cfg, m_help);
}

void MainWindow::placeCommands()
{
    m_menus.placeAll(m_tabs, m_treeView);
}

void MainWindow::applyCommandState(CommandState state)
{
    m_menus.apply(state);
}

void MainWindow::registerShellCommands()
{
    m_commands.add({u"MnuFile_Exit"_s, u"Exit"_s, [this] { close(); }});
    m_commands.add({u"MnuOption_Settings"_s, u"Settings"_s, [this] { m_settings.exec(); }});
    // The Layout entry opens its submenu; it has no command of its own.
    m_commands.add(
        {u"MnuOption_Layout"_s, u"Layout"_s, {}, CommandState::Document | CommandState::LoadFailure});
    m_commands.add({u"MnuOption_SetLayout"_s, u"Set Layout"_s, [this] { setLayout(); }});
    m_commands.add({u"MnuOption_ResetLayout"_s, u"Reset Layout"_s, [this] { resetLayout(); }});
    m_commands.add({u"MnuOption_SaveLayout"_s, u"Save Layout"_s, [this] { saveLayout(); }});
    const std::pair<QString, QString> sites[] = {
        {u"MnuHelp_FragkitWebsite"_s, homePageAddress()},
        {u"MnuHelp_QuakeIIIArenaWebsite"_s, kGameWebsite},
        {u"MnuHelp_"_s + kNewsSiteName + u"Website"_s, kNewsWebsite},
    };
    // The address is copied into the command, as the local table is gone when the command runs.
    for (const auto &[name, address] : sites)
        m_commands.add({name, {}, [this, address = address] { openUrlOrSay(m_context.services, this, address); }});
}

void MainWindow::setDocumentShown(bool shown)
{
    m_tabs->setVisible(shown);
    m_tabRows->setVisible(shown);
    m_help->setVisible(shown);
    // The text is made anew each time, as the map catalogue may have appeared or gone since.
    if (!shown)
        showPlaceholder();
    m_placeholder->setVisible(!shown);
}

void MainWindow::showPlaceholder()
{
    QString text = kChooseSetup;
    if (!QFileInfo::exists(m_context.path(MapsTexts::kMapCatalogue)))
        text += u"\n\n"_s + kScanForMaps;
    m_placeholder->setText(text);
}

// Takes two empty strings when no document is shown. The outside watch then gets an empty path
// rather than that of the program folder.
void MainWindow::setCurrent(const QString &modDir, const QString &fileName)
{
    m_document.current_mod_dir = modDir;
    m_document.current_file_name = fileName;
    m_panels[1]->setText(modDir);
    m_panels[3]->setText(fileName);
    m_outside.followDocument(fileName.isEmpty() ? QString() : documentPath(m_context.programFolder, fileName));
}

// To be called once, after the commands are placed and before the window is shown. False means the
// tree could not be read, and the user has been told.
bool MainWindow::load()
{
    const ModTreeReadResult read = ReadModTree(m_context.path(DocumentTexts::kMenuFile));
    if (!read.tree) {
        // An empty damaged_message means that the reason is in system_error, which is read only in
        // that case.
        m_context.services.prompter->critical(this, read.damaged_message.isEmpty()
                                                        ? read.system_error->generalErrorText()
                                                        : read.damaged_message);
        return false;
    }
    m_tree.setTree(*read.tree);
    m_outside.followTree(m_context.path(DocumentTexts::kMenuFile));
    // From now on every change of the tree is written at once: a kill or a
    // logout loses nothing of it.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_tree, signal, this, &MainWindow::writeTreeSoon);
    // These connections come after setTree(), so that filling the model at the start does not
    // write the file back.
    connect(&m_tree, &QAbstractItemModel::dataChanged, this, &MainWindow::writeTreeSoon);
    const QString expanded = m_context.store.read(SettingsStore::kMainSection, kExpandedKey, QString(), 1000);
    // A stored "2,,5" opens nodes 2 and 5, as empty parts are skipped. Opening them also marks
    // them in m_tree, through the expanded signal.
    for (const QString &number : expanded.split(u',', Qt::SkipEmptyParts))
        m_treeView->expand(m_tree.indexOf(number.toInt()));
    // Kept for showInStoredState(), and compared in changeEvent(), so that restoring the state
    // does not write it again. A missing key counts as "0", the normal window.
    m_writtenWindowState = m_context.store.read(SettingsStore::kMainSection, kWindowKey, u"0"_s, 1);
    m_layout.restore(m_context.store);
    applyColumnLayout();
    m_tabs->setCurrentIndex(0);
    QApplication::clipboard()->clear();
    return true;
}

// Needs load() to have read the state. "1" is minimized, "2" maximized, and anything else gives a
// normal window.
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
        // The delegate of this list keeps its starting value, without lines.
        if (s.id == SectionId::pb)
            continue;
        QTreeView *list = m_lists[std::size_t(s.id)];
        static_cast<GridDelegate *>(list->itemDelegate())->grid = on;
        list->setProperty("gridLines", on);
        // Changing the delegate's flag repaints nothing by itself.
        list->viewport()->update();
    }
}

// Returns false when the user declines or the write fails. After a No the file is untouched and
// the question comes again at the next save; after a Yes it is not repeated, even if that save
// fails.
bool MainWindow::saveCurrentDocument()
{
    const QString file = documentPath(m_context.programFolder, m_document.current_file_name);
    // Its lines were not read as rows: saving would put nothing in their place.
    if (m_rowsNotRead &&
        !m_context.services.prompter->questionYesNo(this, saveOverUnreadRows(QDir::toNativeSeparators(file))))
        return false;
    m_rowsNotRead = false;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        // The inner block ends the wait cursor before a message box can appear.
        ok = SaveConfigDocument(m_document,
                                documentPath(m_context.programFolder, m_document.current_file_name), error);
    }
    if (ok)
        m_outside.noteDocument();
    else
        m_context.services.prompter->information(this, error);
    return ok;
}

// Leaves the document marked unchanged in every case, so the caller can go on to load another or
// close without a second question. With the Save setting on, nothing is asked.
void MainWindow::settleUnsavedChanges()
{
    if (!m_document.document_changed())
        return;
    if (m_settings.settings().Save || m_context.services.prompter->questionYesNo(this, kSaveChanges))
        saveCurrentDocument();
    m_document.setDocumentChanged(false);
}

// Only informs: the node stays chosen whatever the result, and the Message setting turns the
// notice off.
void MainWindow::modCheck(const ModTreeNode &mod)
{
    const Settings s = m_settings.settings();
    if (!GameFolder::hasModDirectory(s.Quake3Path, mod.tag) && s.Message)
        m_context.services.prompter->information(this, modNotFound(mod.text, mod.tag));
}

// Makes a node the chosen one, for the mouse, the keyboard and the collapse handler alike. A mod
// node clears the document area; a document node is loaded, shown and followed for outside
// changes.
void MainWindow::SelectTreeNode(int number)
{
    // Callers often come from a timer, by which time the tree may have become shorter.
    if (number < 1 || number > m_tree.tree().count())
        return;
    // Has to come before the new node is loaded: the rows and the current file name still belong
    // to the old document, and the save uses both.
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
        // loadCurrentDocument() has already hidden the lists and told the user, so nothing is left
        // to do here.
        if (!loadCurrentDocument(node))
            return;
        applyCommandState(CommandState::Document);
        setDocumentShown(true);
        // Comes after loading, as a column is fitted only once its list has rows.
        fitUnsetColumns();
        const ModTreeNode mod = m_tree.node(m_tree.tree().modNodeOf(number));
        setCurrent(mod.tag, node.tag);
        // A file with more than a header that gives no row is no document as
        // this program writes them (lines ended by LF alone, say): said now,
        // and asked about before a save replaces it.
        const QString file = documentPath(m_context.programFolder, node.tag);
        m_rowsNotRead = m_document.totalRows() == 0 && QFileInfo(file).size() > kEmptyDocumentSize;
        if (m_rowsNotRead)
            m_context.services.prompter->information(this, rowsNotRead(QDir::toNativeSeparators(file)));
        {
            WaitCursor wait;
            m_cfg->FillCfgList();
        }
        setWindowTitle(u"Fragkit - ["_s + node.text + u']');
        modCheck(mod);
    }
    // eventFilter() noted the button, so a right click chooses the node first and the menu then
    // acts on it. It stays last because the menu blocks until it closes.
    if (m_lastTreeButton == Qt::RightButton)
        popupFileMenu(QCursor::pos());
}

// Replaces the rows with those of the node's file, without asking about unsaved changes: the
// callers have settled them. On failure the window goes to the load-failure state and false is
// returned.
bool MainWindow::loadCurrentDocument(const ModTreeNode &node)
{
    QString error;
    bool ok;
    {
        WaitCursor wait;
        m_document.clear();
        m_colorName->clear();
        ok = LoadConfigDocument(m_document, documentPath(m_context.programFolder, node.tag), error);
    }
    if (!ok) {
        // The window is put in order before the message, which runs while the box is open.
        applyCommandState(CommandState::LoadFailure);
        setDocumentShown(false);
        setCurrent({}, {});
        m_context.services.prompter->information(this, error);
    }
    return ok;
}

// Takes over a tree file changed by another process, keeping the open nodes by number and the
// chosen node by its tag and text. The chosen node is copied before setTree() replaces the tree it
// comes from.
void MainWindow::treeReplacedOutside()
{
    const ModTreeReadResult read = ReadModTree(m_context.path(DocumentTexts::kMenuFile));
    // A damaged file stays as the window has it: its next write mends it.
    if (!read.tree)
        return;
    ModTree tree = *read.tree;
    for (const int number : m_tree.tree().expandedNodes())
        tree.setExpanded(number, true);
    // The node shown stays chosen, wherever the new tree has it.
    const std::optional<ModTreeNode> shown =
        m_selected > 0 ? std::optional(m_tree.node(m_selected)) : std::nullopt;
    m_tree.setTree(tree);
    // Stays 0 if no node of the new tree has the same tag and text; documentReplacedOutside() then
    // does nothing.
    m_selected = 0;
    for (int number = 1; shown && number <= tree.count(); ++number) {
        if (tree.node(number).tag == shown->tag && tree.node(number).text == shown->text) {
            m_selected = number;
            break;
        }
    }
    // Only moves the highlight: this does not go through SelectTreeNode(), so the document is not
    // loaded again.
    if (m_selected > 0)
        m_treeView->setCurrentIndex(m_tree.indexOf(m_selected));
}

// Loads the shown document again after its file changed. Without unsaved changes this happens
// unasked; otherwise a Yes gives up the window's changes and a No keeps them.
void MainWindow::documentReplacedOutside()
{
    if (m_selected == 0 || m_document.current_file_name.isEmpty())
        return;
    const ModTreeNode node = m_tree.node(m_selected);
    if (m_document.document_changed()) {
        const QString file = documentPath(m_context.programFolder, node.tag);
        if (!m_context.services.prompter->questionYesNo(
                this, changedOutside(node.text, QDir::toNativeSeparators(file)))) {
            // The changes stay, and the file is held for them again.
            m_outside.setUnsaved(true);
            return;
        }
        m_document.setDocumentChanged(false);
    }
    loadCurrentDocument(node);
}

// Shows the File menu as a context menu, without Exit and the separator before it. It needs
// exec(), which waits for the menu to close: popup() would return at once, and both entries would
// be back before the user saw the menu.
void MainWindow::popupFileMenu(const QPoint &at)
{
    m_menus.fileLastSeparator()->setVisible(false);
    m_menus.action(u"MnuFile_Exit"_s)->setVisible(false);
    m_menus.menu(u"MnuFile"_s)->exec(at);
    m_menus.fileLastSeparator()->setVisible(true);
    m_menus.action(u"MnuFile_Exit"_s)->setVisible(true);
}

void MainWindow::showServerStatus(const QString &text)
{
    m_serverStatus->setText(text);
}

void MainWindow::clearColorName()
{
    m_colorName->clear();
}

void MainWindow::showColorName(const QString &name)
{
    m_colorName->setPixmap(ColorName::picture(m_colorName->size(), palette().color(QPalette::Window), name));
}

// Shows what belongs to the current row: the coloured name for a bot, the help text and tooltip
// for a cvar. The section is found by the list's object name, so the names given in buildLists()
// must be those sectionForListName() knows.
void MainWindow::onListClicked(QTreeView *list)
{
    const auto id = sectionForListName(list->objectName());
    if (id == SectionId::Manual_Bots) {
        // The selected bot's name in its colours; nothing with no bot selected.
        const QModelIndex current = list->currentIndex();
        // View rows count from 0 and rowAt() from 1, so view row 0 is rowAt(1).
        showColorName(current.isValid()
                          ? std::get<BotRow>(m_document.section(*id)->rowAt(current.row() + 1)).name()
                          : QString());
        return;
    }
    // The kind is tested first because std::get would throw for a row of another type.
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

// Positions count from 1, so 0 can mean that no row is current. setCurrentRow() takes the same
// count: position 3 is view row 2.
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

// clear() drops the current index as well as the selection, so currentRow() gives 0 afterwards;
// clearSelection() would leave the current row.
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

// Runs a command as if its menu entry were chosen, so a disabled entry does nothing. The result is
// false only if there is no entry or no handler; true does not promise that the command ran.
bool MainWindow::handOver(const QString &objectName)
{
    QAction *action = m_menus.action(objectName);
    const Command *command = m_commands.find(objectName);
    if (!action || !command || !command->handler)
        return false;
    action->trigger();
    return true;
}

void MainWindow::showTab(SectionId id)
{
    m_tabs->setCurrentIndex(sectionInfo(id).tabIndex);
}

Settings MainWindow::settings() const
{
    return m_settings.settings();
}

void MainWindow::expandNode(int number)
{
    m_treeView->expand(m_tree.indexOf(number));
}

void MainWindow::editNodeText(int number)
{
    m_treeView->edit(m_tree.indexOf(number));
}

// Brings the window to the state of a chosen mod node without loading or settling a document. A
// parent of 0 means that no node is left chosen.
void MainWindow::nodeRemoved(int parent)
{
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
}

// Sets the view's columns from m_layout, which counts in twips and numbers columns from 1, while
// the view counts from 0.
void MainWindow::applyColumnLayout()
{
    // setColumnWidth() calls columnResized() before it returns. Without the flag each width set
    // here would be recorded as one the user chose.
    m_applyingLayout = true;
    for (const ColumnLayout::Column &c : ColumnLayout::columns()) {
        QTreeView *list = m_lists[std::size_t(c.list)];
        // 1500 twips at 96 dpi are 100 pixels. The limit below is applied before rounding to an
        // integer, because the header refuses sections above its maximum.
        const double pixels = m_layout.width(c.list, c.number) * logicalDpiX() / 1440.0;
        list->setColumnWidth(c.number - 1,
                             qRound(qMin(pixels, double(list->header()->maximumSectionSize()))));
    }
    m_applyingLayout = false;
}

// Widens columns without a chosen width to suit their content, between the built-in width and
// kFittedColumnMax. It runs after each loaded document, but measures a column once, until
// resetLayout() clears m_fitted.
void MainWindow::fitUnsetColumns()
{
    m_applyingLayout = true;
    const double dpi = logicalDpiX();
    for (const ColumnLayout::Column &c : ColumnLayout::columns()) {
        QTreeView *list = m_lists[std::size_t(c.list)];
        const int column = c.number - 1;
        // The icon column has its picture's width; the last one fills the list.
        if (c.number == 1 || column >= list->header()->count() - 1 || m_layout.isSet(c.list, c.number))
            continue;
        // Fitted once, the first time the list shows rows; measured on its first
        // rows, as a long document would otherwise be measured row by row on every switch.
        const int model = list->model()->rowCount();
        // One number for list and column: list 2, column 3 gives 131. It stays unique while column
        // numbers are below 64.
        const int fittedSlot = int(c.list) * 64 + c.number;
        // An empty list is not marked as fitted, so it gets its turn with a later document that
        // has rows.
        if (model == 0 || m_fitted.contains(fittedSlot))
            continue;
        m_fitted.insert(fittedSlot);
        const int builtIn = qRound(c.builtIn * dpi / 1440.0);
        // Laying a cell out is dear: only the longest texts of those rows are.
        QAbstractItemModel *items = list->model();
        std::vector<std::pair<qsizetype, int>> lengths;
        for (int row = 0; row < std::min(model, kFittedRows); ++row)
            lengths.emplace_back(items->data(items->index(row, column)).toString().size(), row);
        // With fewer rows than kMeasuredRows this is the end of the vector, and all of them are
        // measured.
        const auto measured = lengths.begin() + std::min<qsizetype>(kMeasuredRows, qsizetype(lengths.size()));
        std::partial_sort(lengths.begin(), measured, lengths.end(), std::greater<>());
        // Starting from the header's own need keeps the caption readable above short values.
        int content = list->header()->sectionSizeHint(column);
        for (auto it = lengths.begin(); it != measured; ++it)
            content = std::max(content, list->sizeHintForIndex(items->index(it->second, column)).width());
        // The limit of 5760 twips is 384 pixels at 96 dpi: content of 500 pixels gets 384, content
        // of 200 stays 200.
        const int pixels = std::min(content, qRound(kFittedColumnMax * dpi / 1440.0));
        if (pixels <= builtIn)
            continue; // the designed width holds it
        list->setColumnWidth(column, pixels);
        // Recorded with fit() and not setWidth(), so that the column still counts as not chosen,
        // while applyColumnLayout() can set the same width again.
        m_layout.fit(c.list, c.number, pixels * 1440.0 / dpi);
    }
    m_applyingLayout = false;
}

void MainWindow::columnResized(SectionId id, int column, int pixels)
{
    // A width the user dragged is kept in twips; widths set from the layout already
    // are. The last column fills the list, so its width follows the window, not the user.
    const QHeaderView *header = m_lists[std::size_t(id)]->header();
    // Dragging column 1 of the view to 100 pixels at 96 dpi stores 1500 twips for column number 2.
    // View columns beyond columnCount() have no key and are ignored.
    if (!m_applyingLayout && column < ColumnLayout::columnCount(id) && column != header->count() - 1)
        m_layout.setWidth(id, column + 1, pixels * 1440.0 / logicalDpiX());
}

// Copies the widths of the command-line list, so it works only while that tab, index 0, is shown.
// The result holds for this run until saveLayout() writes it.
void MainWindow::setLayout()
{
    WaitCursor wait;
    if (currentTab() != 0) {
        m_context.services.prompter->information(this, ShellTexts::kOnlyOnCommandLine);
        return;
    }
    if (!m_context.services.prompter->questionYesNo(this, ShellTexts::kMakeColumnsAlike))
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

// Unlike setLayout(), this asks nothing and writes the result at once.
void MainWindow::resetLayout()
{
    {
        WaitCursor wait;
        m_layout.reset();
        m_fitted.clear(); // fitted again, as at the start
        applyColumnLayout();
    }
    saveLayout();
}

// Asks for the game folder as long as the one set does not hold the game. event() calls it at each
// activation of the window.
void MainWindow::checkGameFolder()
{
    // The boxes below run their own event loop, in which a new activation can call this again; the
    // flag prevents a second box on top of the first.
    if (m_checkingFolder || m_endingNow)
        return;
    if (GameFolder::holdsGame(m_settings.settings().Quake3Path))
        return;
    m_checkingFolder = true;
    if (m_settings.askForGameFolder(this, Prompter::Icon::Information))
        m_settings.execForGameFolder();
    m_checkingFolder = false;
}

void MainWindow::writeTreeSoon()
{
    // Changes that come together (a node and its children) make one write.
    if (m_treeWriteDue)
        return;
    // The zero timer fires after the current handler is done, so the write sees the finished tree
    // and not one halfway through a change.
    m_treeWriteDue = true;
    QTimer::singleShot(0, this, &MainWindow::writeTree);
}

void MainWindow::writeTree()
{
    // Lowered first, so that a change made while the write or its message is running starts a new
    // one.
    m_treeWriteDue = false;
    // The program is ending: closeEvent() has written the tree already, or endProgramNow() wants
    // nothing written.
    if (m_endingNow)
        return;
    ErrorInfo error;
    if (!WriteModTree(m_tree.tree(), m_context.path(DocumentTexts::kMenuFile), &error))
        reportFailure(error);
    m_outside.noteTree();
}

// Once a signal is ending the program, a message box would hold up the end waiting for an answer,
// so the text goes to stderr.
void MainWindow::reportFailure(const ErrorInfo &error)
{
    if (m_endingBySignal)
        QTextStream(stderr) << "fragkit: " << error.component << ": " << error.description << Qt::endl;
    else
        m_context.services.prompter->critical(this, error.generalErrorText());
}

// Ends the program without asking anything: keeps an open rename, saves or drops the document's
// changes by the Save setting, then closes, which writes the rest.
void MainWindow::endBySignal(const QString &signalName)
{
    if (m_endingNow)
        return;
    m_endingBySignal = true;
    // A rename still in its editor is kept, as Return would keep it.
    const QModelIndex renamed = m_treeView->currentIndex();
    // An open editor is the widget of its index. Emitting the delegate's signal makes the view
    // pass the text to the model, from where close() writes it.
    if (QWidget *editor = m_treeView->indexWidget(renamed); editor && renamed.isValid())
        Q_EMIT m_treeView->itemDelegateForIndex(renamed)->commitData(editor);
    QTextStream err(stderr);
    err << "fragkit: ended by " << signalName << ": the tree and the bot database are written";
    if (m_document.document_changed()) {
        const QString file = documentPath(m_context.programFolder, m_document.current_file_name);
        // A document whose lines were not read as rows is not saved here either, as nobody can be
        // asked about replacing it.
        if (m_settings.settings().Save && !m_rowsNotRead) {
            QString message;
            // Called directly, because saveCurrentDocument() may open message boxes.
            if (SaveConfigDocument(m_document, file, message))
                err << "; the changes of " << QDir::toNativeSeparators(file) << " are saved";
            else
                err << "; the changes of " << QDir::toNativeSeparators(file)
                    << " cannot be saved: " << QString(message).replace(u'\n', u' ');
        } else {
            err << "; the changes of " << QDir::toNativeSeparators(file)
                << " are dropped (the Save setting does not save them without asking)";
        }
        // With the mark gone, settleUnsavedChanges() has nothing to ask when close() reaches it.
        m_document.setDocumentChanged(false);
    }
    err << Qt::endl;
    close();
}

// The flag is raised before the signal, so that a close or a pending tree write that follows finds
// it and writes nothing.
void MainWindow::endProgramNow()
{
    m_endingNow = true;
    Q_EMIT endRequested();
}

bool MainWindow::event(QEvent *event)
{
    // Delayed until the activation has been handled, as the check may open a modal box.
    if (event->type() == QEvent::WindowActivate && !m_endingNow)
        QTimer::singleShot(0, this, &MainWindow::checkGameFolder);
    return QMainWindow::event(event);
}

// Writes everything once, in turn: the document, the tree, the open nodes, then whatever listens
// to shutdownWrites. A failure is reported and the next write still tried.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // Accepted before any question, so no answer can keep the window open.
    event->accept();
    if (m_endingNow)
        return;
    settleUnsavedChanges();
    ErrorInfo error;
    if (!WriteModTree(m_tree.tree(), m_context.path(DocumentTexts::kMenuFile), &error))
        reportFailure(error);
    QStringList expanded;
    // Open nodes 2 and 5 are stored as "2,5", the form load() splits again.
    for (int number : m_tree.tree().expandedNodes())
        expanded.append(QString::number(number));
    if (!m_context.store.write(SettingsStore::kMainSection, kExpandedKey, expanded.join(u','), &error))
        reportFailure(error);
    Q_EMIT shutdownWrites();
    // Raised only after the last write and before the signal, so that a further close event
    // returns early.
    m_endingNow = true;
    Q_EMIT endRequested();
}

namespace {

// The map pack a drag carries: one local .pk3 file; empty else.
QString droppedPack(const QMimeData *data)
{
    // Two files at once, or a web address, give an empty string. Below, only the name is tested,
    // in capitals or not; the file is not opened.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    return path.endsWith(u".pk3"_s, Qt::CaseInsensitive) ? path : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers the drop only if the drag was accepted, so an unsuitable one is turned away
    // here, while it is still over the window.
    if (m_packDropped && !droppedPack(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString pack = droppedPack(event->mimeData());
    if (!m_packDropped || pack.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag ends first: the inspection window is modal.
    QTimer::singleShot(0, this, [this, pack] { m_packDropped(pack); });
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimized is tested first, because a maximized window that is then minimized carries both
    // states; it is stored as "1".
    const QString state = isMinimized() ? u"1"_s : isMaximized() ? u"2"_s : u"0"_s;
    if (state == m_writtenWindowState)
        return;
    m_writtenWindowState = state;
    m_context.store.write(SettingsStore::kMainSection, kWindowKey, state);
}

namespace {

// The Menu key, Shift+F10, or the context-menu request the platform makes of them.
bool isMenuRequest(QEvent *event)
{
    // Only requests from the keyboard count: the mouse is served by the button releases in
    // eventFilter().
    if (event->type() == QEvent::ContextMenu)
        return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The modifiers must match exactly, so Ctrl+Shift+F10 is no menu request.
    return key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

// Below the current row, or at the top of the list when there is none.
QPoint menuPosition(QAbstractItemView *view)
{
    // Without a current row the rectangle is invalid and the corner of the viewport is used. Both
    // are in viewport coordinates, hence the mapping below.
    const QRect row = view->visualRect(view->currentIndex());
    const QPoint at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
    return view->viewport()->mapToGlobal(at);
}

} // namespace

// Returns true when the menu was opened, which tells eventFilter() to swallow the event so that
// the view does not handle it too.
bool MainWindow::popupByKeyboard(QAbstractItemView *view, QEvent *event, QMenu *menu)
{
    if (!isMenuRequest(event))
        return false;
    menu->popup(menuPosition(view));
    return true;
}

// Sorts events by the widget they were meant for: picture, tree, CFG list, then the section lists.
// It sees them before the widget does, so work that needs the widget's new current row is put off
// with a zero timer. True swallows an event; the others go on to their widget.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_picture) {
        if (type == QEvent::MouseButtonRelease)
            openUrlOrSay(m_context.services, this, homePageAddress());
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == m_treeView && isMenuRequest(event)) {
        // The File menu, as a right click on the node gives it.
        popupFileMenu(menuPosition(m_treeView));
        return true;
    }
    if (watched == m_treeView && type == QEvent::KeyPress) {
        // Moving through the tree with the keyboard chooses the node as a click does.
        QTimer::singleShot(0, this, [this] {
            // Read once the view has handled the key and moved. Comparing with m_selected keeps
            // other keys from loading the same document again.
            const int number = m_tree.numberOf(m_treeView->currentIndex());
            if (number > 0 && number != m_selected)
                SelectTreeNode(number);
        });
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == m_treeView->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A move event reports no button of its own, so the buttons held down are taken
            // instead.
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
                // The view handles the release first. Choosing a node can open message boxes or
                // the menu, which should not happen inside the mouse event.
                QTimer::singleShot(0, this, [this, number] { SelectTreeNode(number); });
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == m_cfg)
        return popupByKeyboard(m_cfg, event, m_menus.menu(u"MnuCfg"_s)) ||
               QMainWindow::eventFilter(watched, event);
    if (watched == m_cfg->viewport()) {
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            m_menus.menu(u"MnuCfg"_s)->popup(QCursor::pos());
        return QMainWindow::eventFilter(watched, event);
    }
    for (const SectionInfo &s : allSections()) {
        QTreeView *list = m_lists[std::size_t(s.id)];
        const auto popupOf = [this](const SectionInfo &section) {
            return m_menus.menu(section.kind == RowKind::Cvar  ? u"MnuEdit"_s
                                : section.kind == RowKind::Bot ? u"MnuBots"_s
                                                               : u"MnuMaps"_s);
        };
        if (watched == list && popupByKeyboard(list, event, popupOf(s)))
            return true;
        // Draws the name again after each key, also when the current row did not change.
        if (watched == list && type == QEvent::KeyRelease && s.id == SectionId::Manual_Bots)
            onListClicked(list);
        // Changes only when one of these two lists gets the focus, so it still tells which had it
        // last after the focus has gone elsewhere.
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
            // Needed beside the currentChanged signal: a click on the row that is already current
            // gives no signal, yet the help box may have been cleared by a change of tab.
            QTimer::singleShot(0, this, [this, list] { onListClicked(list); });
        } else if (button == Qt::RightButton) {
            popupOf(s)->popup(QCursor::pos());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
