// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotCommands.h"

#include "bots/BotEditorDialog.h"
#include "bots/BotsTexts.h"
#include "bots/InternetBotDatabaseDialog.h"
#include "bots/LocalBotDatabase.h"
#include "bots/LocalBotDatabaseDialog.h"
#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"

using namespace BotsTexts;
using namespace Qt::StringLiterals;

// Carries out the bot menu commands on the Manual_Bots section of the window's document and on the
// local bot database. The table calls the lambdas, which capture this object, so it must live as
// long as the table can run them. Commands on one bot first ask selectedBot for a row and stop at
// 0, while the two database windows open with a flag from documentChosen. Edits made here to the
// section end by marking the document changed.
BotCommands::BotCommands(WindowSeam &window, BotEditorDialog &editor, LocalBotDatabase &database,
                         LocalBotDatabaseDialog &databaseWindow)
    : m_window(window)
    , m_editor(editor)
    , m_database(database)
    , m_databaseWindow(databaseWindow)
{
}

void BotCommands::registerCommands(CommandTable &table)
{
    table.add({u"MnuBots_AddBot"_s, u"Add Bot"_s, [this] { AddBot(); }});
    table.add({u"MnuBots_EditBot"_s, u"Edit Bot"_s, [this] { EditBot(); }});
    table.add({u"MnuBots_AddBotFromLocalDatabase"_s, u"Add Bot From Local Database"_s,
               [this] { AddBotFromLocalDatabase(); }});
    table.add({u"MnuBots_AddBotToLocalDatabase"_s, u"Add Bot To Local Database"_s,
               [this] { AddBotToLocalDatabase(); }});
    table.add({u"MnuBots_RemoveBot"_s, u"Remove Bot"_s, [this] { RemoveBot(); }});
    table.add({u"MnuBots_RemoveAllBot"_s, u"Remove All Bot"_s, [this] { RemoveAllBot(); }});
    table.add(
        {u"MnuDatabase_LocalBotDatabase"_s, u"Local Bot Database"_s, [this] { LocalBotDatabaseWindow(); }});
    // Tested once, at registration: the window must be set before this call, or both entries stay
    // out of the table.
    if (m_internetWindow) {
        table.add({u"MnuDatabase_InternetBotDatabase"_s, u"Internet Bot Database"_s,
                   [this] { InternetBotDatabaseWindow(); }});
        table.add({u"MnuBots_AddBotFromInternetDatabase"_s, u"Add Bot From Internet Database"_s,
                   [this] { m_internetWindow->openModal(true); }});
    }
}

// Gives the row to act on, or 0 for none. The user is told only when the section is empty; with
// bots present, a current row of 0 makes the callers stop silently.
int BotCommands::selectedBot()
{
    if (m_window.document().section(SectionId::Manual_Bots)->count() == 0) {
        m_window.context().services.prompter->information(m_window.window(), kSelectBotFirst);
        return 0;
    }
    return m_window.currentRow(SectionId::Manual_Bots);
}

void BotCommands::AddBot()
{
    m_editor.openAdd();
}

void BotCommands::EditBot()
{
    if (const int row = selectedBot())
        m_editor.openEdit(row);
}

void BotCommands::RemoveBot()
{
    const int row = selectedBot();
    if (row == 0)
        return;
    m_window.document().section(SectionId::Manual_Bots)->removeAt(row);
    // The rows after the removed one move up, so a kept number would point at another bot: with
    // row 2 of 3 removed, 2 would now mean the former row 3.
    m_window.forgetCurrentRow(SectionId::Manual_Bots);
    m_window.clearColorName();
    m_window.document().setDocumentChanged(true);
}

void BotCommands::RemoveAllBot()
{
    if (!m_window.context().services.prompter->questionYesNo(m_window.window(), kRemoveAllBots))
        return;
    m_window.document().section(SectionId::Manual_Bots)->clear();
    m_window.clearColorName();
    m_window.document().setDocumentChanged(true);
}

void BotCommands::AddBotToLocalDatabase()
{
    const int row = selectedBot();
    if (row == 0)
        return;
    // std::get throws if the row is of another kind, so this section must hold only BotRow. The
    // document itself stays unmarked, since only the database gains a row.
    m_database.append(std::get<BotRow>(m_window.document().section(SectionId::Manual_Bots)->rowAt(row)));
}

void BotCommands::AddBotFromLocalDatabase()
{
    m_databaseWindow.openModal(true);
}

bool BotCommands::documentChosen() const
{
    // The order matters: node() is asked only for a number above 0, and a MOD node then fails
    // isDocument().
    const int selected = m_window.selectedNode();
    // After a failed load it would add to half a document.
    return selected > 0 && m_window.treeModel().node(selected).isDocument() &&
           !m_window.document().current_file_name.isEmpty();
}

void BotCommands::LocalBotDatabaseWindow()
{
    const bool document = documentChosen();
    if (document)
        m_window.showTab(SectionId::Manual_Bots);
    m_databaseWindow.openModal(document);
}

void BotCommands::InternetBotDatabaseWindow()
{
    const bool document = documentChosen();
    if (document)
        m_window.showTab(SectionId::Manual_Bots);
    // Used without a null check, relying on registerCommands to offer this command only when the
    // window exists.
    m_internetWindow->openModal(document);
}
