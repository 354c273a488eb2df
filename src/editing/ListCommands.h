// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"

#include <QString>

#include <optional>

class CommandTable;
class CvarEditorDialog;
class SectionModel;
class WindowSeam;

// The commands of the Edit menu and the toolbar on the section shown on the
// current tab, and on that section's current row.
class ListCommands
{
public:
    ListCommands(WindowSeam &window, CvarEditorDialog &editor);

    // The Edit menu's entries and the toolbar's Up and Down.
    void registerCommands(CommandTable &table);

    void New();
    void Edit();
    void Separator();
    void Bold();
    void Normal();
    void Delete();
    void MoveRowUp();
    void MoveRowDown();
    void CopyRow();
    void PasteRow();

private:
    // What a command acts on: a section, or another subsystem's command by its menu entry.
    struct Target
    {
        std::optional<SectionId> section;
        QString handOver;
    };
    Target newEditDeleteTarget(const char *bots, const char *maps, const char *cfg) const;
    // Separator, Bold, Normal, Copy and Paste: on the Bots tab always Bots_Settings.
    std::optional<SectionId> cvarTarget() const;
    std::optional<SectionId> moveTarget() const;
    void setBold(bool bold);
    void move(int step);
    // Where a new row goes: 1 in an empty section, else after the current row;
    // at the end when the section has rows but none is current.
    int insertPosition(SectionId id) const;
    SectionModel &section(SectionId id) const;
    void markChanged();

    WindowSeam &m_window;
    CvarEditorDialog &m_editor;
};
