// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/TreeCommands.h"

#include "document/AddModDialog.h"
#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTreeModel.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "platform/WaitCursor.h"

#include <QFile>

using namespace Qt::StringLiterals;

// Carries out the menu's work on the tree by asking the window for the selected node, the current
// document and the tree model, and the app context for prompts and file dialogs. Registration ties
// each action to a lambda, so the table's entries call back into this object and it must outlive
// their use. Opening and adding share one path: require a MOD node, build the document under a
// wait cursor, report a failure or hang a new node under the MOD, then expand it. The object holds
// only references, so the selection is read afresh on each call.
TreeCommands::TreeCommands(WindowSeam &window, AddModDialog &addMod)
    : m_window(window)
    , m_addMod(addMod)
{
}

void TreeCommands::registerCommands(CommandTable &table)
{
    // The flags are combined, so opening and adding apply both in the initial state and on a MOD
    // node, while the two save commands are tied to the document state.
    const unsigned modOrNone = CommandState::Initial | CommandState::ModNode;
    const unsigned doc = unsigned(CommandState::Document);
    table.add({u"MnuFile_OpenConfigFile"_s, u"Open Config File"_s, [this] { openConfigFile(); }, modOrNone,
               u"Open"_s});
    table.add(
        {u"MnuFile_AddConfigFile"_s, u"Add Config File"_s, [this] { addConfigFile(); }, modOrNone, u"Add"_s});
    table.add({u"MnuFile_Save"_s, u"Save"_s, [this] { saveDocument(); }, doc, u"Save"_s});
    table.add({u"MnuFile_SaveConfigFileAs"_s, u"Save Config File As"_s, [this] { saveDocumentAs(); }, doc});
    table.add({u"MnuFile_AddMOD"_s, u"Add MOD"_s, [this] { addMod(); }});
    table.add({u"MnuFile_EditName"_s, u"Edit Name"_s, [this] { editName(); }});
    // kAlways is spelled out here because the text after it is positional and cannot be given
    // without a state.
    table.add(
        {u"MnuFile_Delete"_s, u"Delete"_s, [this] { deleteNode(); }, Command::kAlways, u"Delete File"_s});
}

int TreeCommands::selectedModNode()
{
    const int selected = m_window.selectedNode();
    // Nodes count from 1 and 0 means no selection, so the number is tested before the model is
    // asked for the node. A selected document is refused too, since new documents go under a MOD.
    if (selected > 0 && !m_window.treeModel().node(selected).isDocument())
        return selected;
    m_window.context().services.prompter->information(m_window.window(), DocumentTexts::kChooseModFirst);
    return 0;
}

void TreeCommands::showNewDocumentResult(const NewDocumentResult &result)
{
    Prompter &prompter = *m_window.context().services.prompter;
    // A system error takes precedence and is shown as critical; otherwise last_error_message is
    // shown as plain information.
    if (result.system_error)
        prompter.critical(m_window.window(), result.system_error->generalErrorText());
    else
        prompter.information(m_window.window(), result.last_error_message);
}

void TreeCommands::openConfigFile()
{
    const int mod = selectedModNode();
    if (mod == 0)
        return;
    AppContext &context = m_window.context();
    const auto chosen = context.services.fileDialogs->openFile(
        m_window.window(), context.path(DocumentTexts::kConfigsFolder + u'/'), u"*.frk"_s, u"frk (*.frk)"_s);
    if (!chosen)
        return;
    // The result is declared outside the block so that it outlives the wait cursor, which is gone
    // before any message box opens.
    NewDocumentResult result;
    {
        WaitCursor wait;
        result = ImportConfigDocument(*chosen, context.path(DocumentTexts::kDataFolder));
    }
    if (!result.ok) {
        showNewDocumentResult(result);
        return;
    }
    // A successful import can still carry a message, which is shown before the node appears; the
    // version 4 notice follows once it is in the tree.
    if (result.conversion.message)
        context.services.prompter->information(m_window.window(), *result.conversion.message);
    m_window.treeModel().addDocument(mod, result.node_text, result.file_name);
    if (result.conversion.version == 4)
        context.services.prompter->information(m_window.window(), DocumentTexts::kVersion4Notice);
    m_window.expandNode(mod);
}

void TreeCommands::addConfigFile()
{
    const int mod = selectedModNode();
    if (mod == 0)
        return;
    AppContext &context = m_window.context();
    m_window.document().clear();
    NewDocumentResult result;
    {
        WaitCursor wait;
        result = CreateConfigDocument(
            context.path(DocumentTexts::kConfigsFolder + u'/' + DocumentTexts::kTemplateName),
            context.path(DocumentTexts::kDataFolder));
    }
    if (!result.ok) {
        showNewDocumentResult(result);
        return;
    }
    m_window.treeModel().addDocument(mod, result.node_text, result.file_name);
    m_window.expandNode(mod);
}

void TreeCommands::saveDocument()
{
    m_window.saveCurrentDocument();
    m_window.document().setDocumentChanged(false);
}

void TreeCommands::saveDocumentAs()
{
    // Pending changes are settled first, so the save question is dealt with before a target file
    // is chosen.
    m_window.settleUnsavedChanges();
    const int selected = m_window.selectedNode();
    if (selected == 0)
        return;
    AppContext &context = m_window.context();
    const QString text = m_window.treeModel().node(selected).text;
    // A node text of "duel", if usable as a file name, suggests "duel.frk"; an unusable one falls
    // back to the fixed name.
    const QString name = isUsableFileName(text) ? text + u".frk"_s : u"New Config File.frk"_s;
    const auto chosen = context.services.fileDialogs->saveFile(m_window.window(), context.programFolder, name,
                                                               u"frk (*.frk)"_s);
    if (!chosen)
        return;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = SaveConfigDocument(m_window.document(), *chosen, error);
    }
    if (!ok)
        context.services.prompter->information(m_window.window(), error);
}

void TreeCommands::addMod()
{
    // The dialog's fields are read only after it was accepted; cancelling leaves the tree as it
    // was.
    if (m_addMod.exec() == QDialog::Accepted)
        m_window.treeModel().addMod(m_addMod.modName(), m_addMod.modDirectory());
}

void TreeCommands::editName()
{
    const int selected = m_window.selectedNode();
    // Nodes numbered up to kProtectedNodes keep their names, and the request is dropped without a
    // message.
    if (selected > ModTree::kProtectedNodes)
        m_window.editNodeText(selected);
}

void TreeCommands::deleteNode()
{
    const int selected = m_window.selectedNode();
    if (selected == 0)
        return;
    AppContext &context = m_window.context();
    // Held by value, so the text, tag and parent stay readable whatever happens to the model's
    // nodes.
    const ModTreeNode node = m_window.treeModel().node(selected);
    if (!context.services.prompter->questionYesNo(m_window.window(),
                                                  DocumentTexts::removeQuestion(node.text)))
        return;
    if (ModTree::isProtected(selected)) {
        context.services.prompter->information(m_window.window(), DocumentTexts::kCannotRemove);
        return;
    }
    // Only documents have a file to delete; an empty path means there is nothing to remove on
    // disk.
    if (node.isDocument()) {
        const QString file = documentPath(context.programFolder, node.tag);
        if (!file.isEmpty())
            QFile::remove(file);
    }
    const int parent = node.parent;
    // The model drops the node before the window is told, so the window moves to the parent in a
    // tree that no longer holds it.
    m_window.treeModel().removeNode(selected);
    m_window.nodeRemoved(parent);
    m_window.document().clear();
    m_window.document().setDocumentChanged(false);
}
