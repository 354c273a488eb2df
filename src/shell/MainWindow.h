#pragma once

#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "launch/WriteServerConfig.h"
#include "shell/AppContext.h"
#include "shell/ColumnLayout.h"

#include <QMainWindow>
#include <QMap>
#include <QSet>

#include <array>
#include <memory>

class AddCfgFileDialog;
class AddModDialog;
class CvarEditorDialog;
class GameLauncher;
class ListCommands;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QTreeView;
class RunFileDialog;
class SettingsDialog;

// Frm_Fragkit: the MOD tree, the tabs with the lists of the current document,
// the help box, the menus and the toolbar.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum class CommandState
    {
        Initial,
        ModNode,
        Document,
        LoadFailure
    };

    MainWindow(AppContext &context, SettingsDialog &settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    void setDialogs(AddModDialog *addMod, RunFileDialog *runFile, CvarEditorDialog *cvarEditor,
                    AddCfgFileDialog *addCfg);

    // The load at start-up: the tree file, the window state, the first tab, the
    // clipboard. False when the tree file is damaged: the message was shown and
    // the program must end.
    bool load();
    // Shows the window in the state it was closed in.
    void showInStoredState();

    ConfigDocument &document() { return m_document; }
    ModTreeModel &treeModel() { return m_tree; }
    int selectedNode() const { return m_selected; }
    bool bots_list_focused() const { return m_botsListFocused; }

    // Makes the node current: settles unsaved changes, then loads a document or hides the tabs.
    void SelectTreeNode(int number);
    // The save question (or the automatic save) for unsaved changes; clears document_changed.
    void settleUnsavedChanges();
    // Asks for the game folder when it holds no game; ends the program on a refusal.
    void checkGameFolder();

    // What the generator needs of the current document and the settings.
    ServerConfigInput serverConfigInput(bool withCommandLineBlock) const;
    QStringList tickedCfgFiles() const;
    void showMapsTab();
    void setGridLines(bool on);
    // Ends the program without the save question and without writing any file.
    void endProgramNow();

    AppContext &context() { return m_context; }
    SettingsDialog &settingsDialog() { return m_settings; }
    int currentTab() const;
    // The current row of a section's list, from 1; 0 when none is current.
    int currentRow(SectionId id) const;
    void setCurrentRow(SectionId id, int position);
    void forgetCurrentRow(SectionId id);
    void clearHelpAndTooltip(SectionId id);
    // Runs another Part's command by its menu entry; false when that command is not there.
    bool handOver(const QString &actionName);

    // The extra cfg files of the current MOD, all unticked.
    void FillCfgList();
    QString modFolder() const;
    void EditCfgFile();
    void DeleteCfgFile();

    // Column widths: restored at load; Set, Reset and Save Layout.
    const ColumnLayout &columnLayout() const { return m_layout; }
    void applyColumnLayout();
    void setLayout();
    void resetLayout();
    void saveLayout();

Q_SIGNALS:
    // The program is to end: after the shutdown's writes, or at once.
    void endRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLists();
    void buildMenus();
    void buildToolbar();
    QAction *addCommand(QMenu *menu, const QString &objectName, const QString &caption, bool wired = true);
    void applyCommandState(CommandState state);
    void setCommandEnabled(QAction *action, bool enabled);
    void setDocumentShown(bool shown);
    void setCurrent(const QString &modDir, const QString &fileName);
    void modCheck(const ModTreeNode &mod);
    bool saveCurrentDocument();
    QString dataFilePath(const QString &tag) const;
    int selectedModNode();
    void showNewDocumentResult(const struct NewDocumentResult &result);
    void popupFileMenu();
    void onListClicked(QTreeView *list);

    void openConfigFile();
    void addConfigFile();
    void saveDocument();
    void saveDocumentAs();
    void addMod();
    void editName();
    void deleteNode();
    void onToolbarKey(const QString &key);
    void addCfgFile();
    void columnResized(SectionId id, int column, int pixels);

    AppContext &m_context;
    SettingsDialog &m_settings;
    AddModDialog *m_addMod = nullptr;
    RunFileDialog *m_runFile = nullptr;
    CvarEditorDialog *m_cvarEditor = nullptr;
    AddCfgFileDialog *m_addCfg = nullptr;
    std::unique_ptr<GameLauncher> m_launcher;
    std::unique_ptr<ListCommands> m_commands;
    ColumnLayout m_layout;
    bool m_applyingLayout = false;

    ConfigDocument m_document;
    ModTreeModel m_tree;
    int m_selected = 0;
    Qt::MouseButton m_lastTreeButton = Qt::NoButton;
    bool m_botsListFocused = false;
    bool m_endingNow = false;
    bool m_checkingFolder = false;
    QString m_writtenWindowState;

    QLabel *m_picture = nullptr;
    QTreeView *m_treeView = nullptr;
    QTabWidget *m_tabs = nullptr;
    QPlainTextEdit *m_help = nullptr;
    QLabel *m_colorName = nullptr;
    QListWidget *m_cfg = nullptr;
    std::array<QTreeView *, kSectionCount> m_lists{};
    std::array<QLabel *, 4> m_panels{};
    QToolBar *m_toolbar = nullptr;

    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_botsMenu = nullptr;
    QMenu *m_mapsMenu = nullptr;
    QMenu *m_cfgMenu = nullptr;
    QAction *m_fileLastSeparator = nullptr;
    QMap<QString, QAction *> m_actions;     // by objectName
    QMap<QString, QAction *> m_toolButtons; // by key
    QSet<QAction *> m_unwired;              // shown, but their commands come later
};
