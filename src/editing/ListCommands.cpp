// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/ListCommands.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "editing/CvarEditorDialog.h"
#include "editing/EditingTexts.h"
#include "editing/ItemClipboard.h"
#include "platform/AppContext.h"

#include <QApplication>
#include <QClipboard>

using namespace Qt::StringLiterals;

namespace {

// Carries out edit commands on whatever the current tab shows. A command first resolves its target
// from the tab, on the Bots tab sometimes also from the focus, and then works on that section's
// current row, where 0 means none. New and Edit open the editor dialog for cvar rows, while lists
// of another kind are handed over to the window by command name. Sections, current rows and the
// changed flag are reached through the window, so no command relies on state kept here by an
// earlier one.
constexpr int kBotsTab = 5;
constexpr int kMapsTab = 6;
constexpr int kCfgTab = 9;

} // namespace

ListCommands::ListCommands(WindowSeam &window, CvarEditorDialog &editor)
    : m_window(window)
    , m_editor(editor)
{
}

void ListCommands::registerCommands(CommandTable &table)
{
    const unsigned doc = unsigned(CommandState::Document);
    auto add = [&](const char *name, const char *caption, void (ListCommands::*command)(),
                   const char *key = "") {
        // The stored lambda copies this and the member pointer, so it outlives add itself; this
        // object must live as long as the table may run its commands.
        table.add({QString::fromLatin1(name), QString::fromLatin1(caption),
                   [this, command] { (this->*command)(); }, doc, QString::fromLatin1(key)});
    };
    add("MnuEdit_New", "New", &ListCommands::New, "New");
    add("MnuEdit_Edit", "Edit", &ListCommands::Edit, "Edit");
    add("MnuEdit_Copy", "Copy", &ListCommands::CopyRow);
    add("MnuEdit_Paste", "Paste", &ListCommands::PasteRow);
    add("MnuEdit_Separator", "Separator", &ListCommands::Separator);
    add("MnuEdit_Bold", "Bold", &ListCommands::Bold);
    add("MnuEdit_Normal", "Normal", &ListCommands::Normal);
    add("MnuEdit_Delete", "Delete", &ListCommands::Delete, "Delete");
    // The toolbar's Up and Down have no menu entry.
    add("MoveRowUp", "Up", &ListCommands::MoveRowUp, "Up");
    add("MoveRowDown", "Down", &ListCommands::MoveRowDown, "Down");
}

SectionModel &ListCommands::section(SectionId id) const
{
    // The result is dereferenced unchecked, so id must name a section the document has.
    return *m_window.document().section(id);
}

void ListCommands::markChanged()
{
    m_window.document().setDocumentChanged(true);
}

// Either section is set, or it is empty and handOver names the command to pass on. On the Bots tab
// the focus decides: the bot list hands over, anything else means the cvar rows of Bots_Settings.
ListCommands::Target ListCommands::newEditDeleteTarget(const char *bots, const char *maps,
                                                       const char *cfg) const
{
    const int tab = m_window.currentTab();
    if (tab == kBotsTab) {
        if (m_window.bots_list_focused())
            return {std::nullopt, QString::fromLatin1(bots)};
        return {SectionId::Bots_Settings, {}};
    }
    if (tab == kMapsTab)
        return {std::nullopt, QString::fromLatin1(maps)};
    if (tab == kCfgTab)
        return {std::nullopt, QString::fromLatin1(cfg)};
    return {cvarTarget(), {}};
}

std::optional<SectionId> ListCommands::cvarTarget() const
{
    const int tab = m_window.currentTab();
    if (tab == kBotsTab)
        return SectionId::Bots_Settings;
    // The negative index must be ruled out before sectionForTab, whose result is dereferenced at
    // once. An empty result tells the callers that the tab has no cvar rows to work on.
    if (tab == kMapsTab || tab == kCfgTab || tab < 0)
        return std::nullopt;
    return m_window.document().sectionForTab(tab)->id();
}

// Moving reaches further than the cvar commands, since it also covers the bot list and the maps.
// The cfg tab falls through to cvarTarget and gives nothing.
std::optional<SectionId> ListCommands::moveTarget() const
{
    const int tab = m_window.currentTab();
    if (tab == kBotsTab)
        return m_window.bots_list_focused() ? SectionId::Manual_Bots : SectionId::Bots_Settings;
    if (tab == kMapsTab)
        return SectionId::Maps;
    return cvarTarget();
}

// With 4 rows and row 2 current the result is 3; with none current it is 5, and in an empty
// section 1.
int ListCommands::insertPosition(SectionId id) const
{
    const int count = section(id).count();
    const int current = m_window.currentRow(id);
    if (count == 0 || current == 0)
        return count + 1;
    return current + 1;
}

void ListCommands::New()
{
    const Target t = newEditDeleteTarget("MnuBots_AddBot", "MnuMaps_AddMap", "MnuCfg_AddCfgFile");
    if (!t.section) {
        m_window.handOver(t.handOver);
        return;
    }
    m_editor.OpenCvarEditor(CvarEditorDialog::Mode::New, section(*t.section),
                            m_window.currentRow(*t.section));
}

void ListCommands::Edit()
{
    const Target t = newEditDeleteTarget("MnuBots_EditBot", "MnuMaps_EditMap", "MnuCfg_EditCfgFile");
    if (!t.section) {
        // On the Maps tab an empty list ends Edit silently; on the other tabs the command is
        // handed over without looking at a count.
        if (m_window.currentTab() != kMapsTab || section(SectionId::Maps).count() > 0)
            m_window.handOver(t.handOver);
        return;
    }
    const int current = m_window.currentRow(*t.section);
    // The editor reads the row at this position in Edit mode, so 0 must not reach it.
    if (section(*t.section).count() == 0 || current == 0)
        return;
    m_editor.OpenCvarEditor(CvarEditorDialog::Mode::Edit, section(*t.section), current);
}

void ListCommands::Delete()
{
    const Target t = newEditDeleteTarget("MnuBots_RemoveBot", "MnuMaps_RemoveMap", "MnuCfg_DeleteCfgFile");
    if (!t.section) {
        m_window.handOver(t.handOver);
        markChanged();
        return;
    }
    SectionModel &s = section(*t.section);
    if (s.count() == 0) {
        m_window.context().services.prompter->information(m_window.window(), EditingTexts::kNothingToDelete);
        markChanged();
        return;
    }
    const int current = m_window.currentRow(*t.section);
    if (current == 0)
        return;
    // The row number is read before the removal; afterwards the same number would stand for the
    // row that moved up into its place.
    s.removeAt(current);
    // No other row becomes current, so a second Delete removes nothing by accident.
    m_window.forgetCurrentRow(*t.section);
    m_window.clearHelpAndTooltip(*t.section);
    markChanged();
}

void ListCommands::Separator()
{
    const auto id = cvarTarget();
    if (!id) {
        markChanged();
        return;
    }
    const Settings settings = m_window.settings();
    // A separator is an ordinary cvar row with set type "//" and an empty name: Sep2 goes in as
    // its value and Sep1 as its description.
    section(*id).insertAt(insertPosition(*id), CvarRow(u"//"_s, {}, settings.Sep2, settings.Sep1, {}, {}));
    markChanged();
}

// Serves both Bold and Normal. The highlight belongs to the row itself, so only the current row of
// the cvar section is touched.
void ListCommands::setBold(bool bold)
{
    const auto id = cvarTarget();
    if (!id || section(*id).count() == 0) {
        markChanged();
        return;
    }
    const int current = m_window.currentRow(*id);
    if (current == 0)
        return;
    if (bold)
        section(*id).highlight(current);
    else
        section(*id).unhighlight(current);
    markChanged();
}

void ListCommands::Bold()
{
    setBold(true);
}

void ListCommands::Normal()
{
    setBold(false);
}

void ListCommands::move(int step)
{
    const auto id = moveTarget();
    if (!id)
        return;
    const int p = m_window.currentRow(*id);
    if (p == 0)
        return;
    const bool moved = step < 0 ? section(*id).moveUp(p) : section(*id).moveDown(p);
    // The current row follows the moved one: row 3 moved up makes row 2 current. If the model
    // reports no move, the current row stays.
    if (moved)
        m_window.setCurrentRow(*id, p + step);
}

void ListCommands::MoveRowUp()
{
    move(-1);
}

void ListCommands::MoveRowDown()
{
    move(+1);
}

void ListCommands::CopyRow()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Clearing comes first, so a Copy without a target or a current row leaves an empty clipboard
    // rather than an older text that Paste might take.
    clipboard->clear();
    const auto id = cvarTarget();
    if (!id)
        return;
    const int current = m_window.currentRow(*id);
    if (current == 0)
        return;
    clipboard->setText(ItemClipboard::toText(std::get<CvarRow>(section(*id).rowAt(current))));
}

void ListCommands::PasteRow()
{
    const auto id = cvarTarget();
    if (!id) {
        markChanged();
        return;
    }
    auto fail = [this] {
        m_window.context().services.prompter->information(m_window.window(), EditingTexts::kCouldNotPaste);
    };
    SectionModel &s = section(*id);
    const int current = m_window.currentRow(*id);
    // Unlike insertPosition, Paste does not append when the section has rows but none is current;
    // it reports failure before reading the clipboard.
    if (s.count() > 0 && current == 0)
        return fail();
    const ItemClipboard::Parsed parsed = ItemClipboard::parse(QApplication::clipboard()->text());
    switch (parsed.outcome) {
    case ItemClipboard::Parsed::Outcome::Failed:
        return fail();
    case ItemClipboard::Parsed::Outcome::Foreign:
        markChanged();
        return;
    case ItemClipboard::Parsed::Outcome::Row:
        // The check above guarantees a current row whenever the section has rows, so current + 1
        // is a real place: after row 2 the pasted row becomes 3.
        s.insertAt(s.count() == 0 ? 1 : current + 1, parsed.row);
        markChanged();
        return;
    }
}
