// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "document/OutsideChanges.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "shell/ColumnLayout.h"
#include "shell/MenuPlacement.h"

#include <QMainWindow>
#include <QSet>

#include <array>
#include <functional>

class CfgListWidget;
class QAbstractItemView;
class TabRowsWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTreeView;
class SettingsDialog;

// Frm_Fragkit: the MOD tree, the tabs with the lists of the current document,
// the help box, the menus and the toolbar. The commands behind the menus come
// from the subsystems through the command table; this window only places them.
class MainWindow : public QMainWindow, public WindowSeam
{
    Q_OBJECT

public:
    MainWindow(AppContext &context, SettingsDialog &settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The subsystems add their commands here before placeCommands() builds the menus.
    CommandTable &commands() { return m_commands; }
    void placeCommands();

    // The load at start-up: the tree file, the window state, the first tab, the
    // clipboard. False when the tree file is damaged: the message was shown and
    // the program must end.
    bool load();
    // Shows the window in the state it was closed in.
    void showInStoredState();
    // Asks for the game folder when it holds no game; ends the program on a refusal.
    void checkGameFolder();
    void setGridLines(bool on);
    // Ends the program without the save question and without writing any file.
    void endProgramNow();
    // Ends the program as a close does, without a question: for a signal
    // (a logout, a shutdown). A changed document is saved only when the Save
    // setting says so; what happens is said on standard error.
    void endBySignal(const QString &signalName);
    // A failed write: in the general error box, or on standard error when the
    // program ends by a signal and nobody is there to answer a box.
    void reportFailure(const ErrorInfo &error);

    CfgListWidget &cfgList() { return *m_cfg; }
    SettingsDialog &settingsDialog() { return m_settings; }

    // WindowSeam
    QWidget *window() override { return this; }
    AppContext &context() override { return m_context; }
    Settings settings() const override;
    ConfigDocument &document() override { return m_document; }
    ModTreeModel &treeModel() override { return m_tree; }
    int selectedNode() const override { return m_selected; }
    void SelectTreeNode(int number) override;
    void settleUnsavedChanges() override;
    bool saveCurrentDocument() override;
    int currentTab() const override;
    void showTab(SectionId id) override;
    int currentRow(SectionId id) const override;
    void setCurrentRow(SectionId id, int position) override;
    void forgetCurrentRow(SectionId id) override;
    void clearHelpAndTooltip(SectionId id) override;
    bool bots_list_focused() const override { return m_botsListFocused; }
    void clearColorName() override;
    bool handOver(const QString &objectName) override;
    void expandNode(int number) override;
    void editNodeText(int number) override;
    void nodeRemoved(int parent) override;
    void showServerStatus(const QString &text) override;
    void minimizeWindow() override { showMinimized(); }
    void closeWindow() override { close(); }

    // Column widths: restored at load; Set, Reset and Save Layout.
    const ColumnLayout &columnLayout() const { return m_layout; }
    void applyColumnLayout();
    // Columns whose width nobody chose yet start as wide as what they show (capped).
    void fitUnsetColumns();
    void setLayout();
    void resetLayout();
    void saveLayout();

    // What a .pk3 file dropped on the window goes to.
    void setPackDropHandler(std::function<void(const QString &)> handler) { m_packDropped = std::move(handler); }

    // No pop-up of tool bars: it would name the tool bar by its internal name
    // and could hide it with no way back.
    QMenu *createPopupMenu() override { return nullptr; }

Q_SIGNALS:
    // The program is to end: after the shutdown's writes, or at once.
    void endRequested();
    // The window closed normally: the other windows write what they keep.
    void shutdownWrites();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLists();
    void registerShellCommands();
    void applyCommandState(CommandState state);
    void setDocumentShown(bool shown);
    void setCurrent(const QString &modDir, const QString &fileName);
    void modCheck(const ModTreeNode &mod);
    void popupFileMenu(const QPoint &at);
    // The lists' pop-up menu for the Menu key and Shift+F10: true when the event was one.
    bool popupByKeyboard(QAbstractItemView *view, QEvent *event, QMenu *menu);
    // The text on the right side while no document is shown.
    void showPlaceholder();
    void onListClicked(QTreeView *list);
    // Draws a bot's name in its colours into the Bots tab's name box.
    void showColorName(const QString &name);
    void columnResized(SectionId id, int column, int pixels);
    // "Menu.dat" is written whenever the tree changes, not only at the close.
    void writeTreeSoon();
    void writeTree();
    // fragkit-cli (or another program) replaced the tree file or the open document.
    void treeReplacedOutside();
    void documentReplacedOutside();
    // Reads the current document's file again; false after saying why it failed.
    bool loadCurrentDocument(const ModTreeNode &node);

    AppContext &m_context;
    SettingsDialog &m_settings;
    CommandTable m_commands;
    ColumnLayout m_layout;
    bool m_applyingLayout = false;
    QSet<int> m_fitted; // the columns fitted to what they show, once each
    static constexpr int kFittedRows = 256;
    // Of those, the ones with the longest texts are laid out to find the width.
    static constexpr int kMeasuredRows = 8;

    ConfigDocument m_document;
    ModTreeModel m_tree;
    OutsideChanges m_outside;
    int m_selected = 0;
    Qt::MouseButton m_lastTreeButton = Qt::NoButton;
    bool m_botsListFocused = false;
    bool m_endingNow = false;
    bool m_endingBySignal = false;
    bool m_treeWriteDue = false;
    // The current document's file held lines no row was read from: a save would lose them.
    bool m_rowsNotRead = false;
    bool m_checkingFolder = false;
    QString m_writtenWindowState;

    QLabel *m_picture = nullptr;
    QTreeView *m_treeView = nullptr;
    QTabWidget *m_tabs = nullptr;
    TabRowsWidget *m_tabRows = nullptr;
    QLabel *m_placeholder = nullptr;
    QPlainTextEdit *m_help = nullptr;
    QLabel *m_colorName = nullptr;
    CfgListWidget *m_cfg = nullptr;
    std::array<QTreeView *, kSectionCount> m_lists{};
    std::array<QLabel *, 4> m_panels{};
    QLabel *m_serverStatus = nullptr;
    MenuPlacement m_menus{*this, m_commands};
    std::function<void(const QString &)> m_packDropped;
};
