// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"
#include "platform/Settings.h"

#include <QString>

class ConfigDocument;
class ModTreeModel;
class QWidget;
struct AppContext;

// What the subsystems' commands need of the main window. The main window
// implements it; no subsystem includes the main window itself.
class WindowSeam
{
public:
    virtual ~WindowSeam() = default;

    // The window that message boxes and dialogs are shown over.
    virtual QWidget *window() = 0;
    virtual AppContext &context() = 0;
    // The settings in effect now.
    virtual Settings settings() const = 0;

    virtual ConfigDocument &document() = 0;
    virtual ModTreeModel &treeModel() = 0;
    // The chosen node of the tree, from 1; 0 when none.
    virtual int selectedNode() const = 0;
    // Makes the node current: settles unsaved changes, then loads a document or hides the tabs.
    virtual void SelectTreeNode(int number) = 0;
    // The save question (or the automatic save) for unsaved changes.
    virtual void settleUnsavedChanges() = 0;
    // Writes the current document to its file; false when that failed (the message was shown).
    virtual bool saveCurrentDocument() = 0;

    virtual int currentTab() const = 0;
    virtual void showTab(SectionId id) = 0;
    // The current row of a section's list, from 1; 0 when none is current.
    virtual int currentRow(SectionId id) const = 0;
    virtual void setCurrentRow(SectionId id, int position) = 0;
    virtual void forgetCurrentRow(SectionId id) = 0;
    virtual void clearHelpAndTooltip(SectionId id) = 0;
    virtual bool bots_list_focused() const = 0;
    // Empties the Bots tab's box with the selected bot's coloured name.
    virtual void clearColorName() = 0;

    // Runs another subsystem's command by its menu entry; false when that command is not there.
    virtual bool handOver(const QString &objectName) = 0;

    // The tree view: show a node's children, start editing a node's text.
    virtual void expandNode(int number) = 0;
    virtual void editNodeText(int number) = 0;
    // A node was removed: its parent becomes current and the tabs are hidden.
    virtual void nodeRemoved(int parent) = 0;

    // The status bar's line about the started server.
    virtual void showServerStatus(const QString &text) = 0;

    // After a launch: minimise the window, or close it (which ends the program).
    virtual void minimizeWindow() = 0;
    virtual void closeWindow() = 0;
};
