// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editing/CvarCatalogue.h"

#include <QDialog>

#include <memory>

class Prompter;
class SectionModel;

namespace Ui {
class CvarEditorDialog;
}

// Frm_EditVariable: adds a cvar row after the current row of a section, or
// changes the current row. Created once; its fields keep their texts between uses.
class CvarEditorDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        New,
        Edit
    };

    CvarEditorDialog(Prompter &prompter, QWidget *parent = nullptr);
    ~CvarEditorDialog() override;

    // Fills the Variable box from the catalogue file.
    void loadCatalogue(const QString &path);

    // Shows the dialog modally on the section. currentRow is the section's current
    // row (1-based), 0 for none: a new row then goes to the end. Returns when it closed.
    void OpenCvarEditor(Mode mode, SectionModel &section, int currentRow);

    Mode cvar_editor_mode = Mode::New;

private:
    // Ok: stores the fields into the section and closes the dialog.
    void ApplyCvarEditor();

    Prompter &m_prompter;
    std::unique_ptr<Ui::CvarEditorDialog> m_ui;
    SectionModel *m_section = nullptr;
    int m_currentRow = 0;
};
