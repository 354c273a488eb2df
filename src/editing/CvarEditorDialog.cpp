// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/CvarEditorDialog.h"

#include "document/ConsoleName.h"

#include "document/DocumentTexts.h"
#include "document/Icons.h"
#include "document/SectionModel.h"
#include "platform/Cp1252.h"
#include "platform/Services.h"
#include "ui_CvarEditorDialog.h"

#include <QCompleter>

using namespace Qt::StringLiterals;

// Runs a modal form for one cvar row, both for adding and for changing. The constructor wires the
// buttons once; OpenCvarEditor remembers section, row and mode, fills the fields and blocks in
// exec(). Meanwhile Ok runs ApplyCvarEditor, which checks the fields and writes to the remembered
// section. A refused check leaves the dialog open with its texts intact.
CvarEditorDialog::CvarEditorDialog(Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_prompter(prompter)
    , m_ui(std::make_unique<Ui::CvarEditorDialog>())
{
    m_ui->setupUi(this);
    // A fixed border: the dialog keeps the size of its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->ImgVariable->setPixmap(fragkitIcon(u"Icon2"_s).pixmap(32, 32));
    m_ui->Set_Settings->addItems({u"//"_s, u"set"_s, u"+set"_s, u"seta"_s, u"sets"_s, u"setu"_s});
    m_ui->Set_Settings->setCurrentText(u"set"_s);
    // Any text may be typed and stays as typed: the lists only suggest, in a
    // pop-up, and a name that differs in case is not taken for a listed one.
    for (QComboBox *box : {m_ui->Set_Settings, m_ui->Cmb_Cvar}) {
        // An editable QComboBox brings its own completer, which ignores case and completes inline,
        // so it is replaced. Sharing the box's model lets the suggestions follow a later
        // loadCatalogue.
        auto *completer = new QCompleter(box->model(), box);
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        box->setCompleter(completer);
    }
    // Anything other than exactly "0" becomes "0": "1" and "25" both give "0", and only "0" gives
    // "1".
    connect(m_ui->Cmd_NulEen, &QPushButton::clicked, this,
            [this] { m_ui->TxtValue->setText(m_ui->TxtValue->text() == u"0"_s ? u"1"_s : u"0"_s); });
    connect(m_ui->Command1, &QPushButton::clicked, this,
            [this] { m_ui->TxtDescription->setText(m_ui->Cmb_Cvar->currentText()); });
    connect(m_ui->Cmd_Help, &QPushButton::clicked, this,
            [this] { m_ui->TxtHelp->setText(m_ui->Cmb_Cvar->currentText() + u" - Default \"\""_s); });
    connect(m_ui->Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->Cmd_Ok, &QPushButton::clicked, this, &CvarEditorDialog::ApplyCvarEditor);
}

CvarEditorDialog::~CvarEditorDialog() = default;

void CvarEditorDialog::loadCatalogue(const QString &path)
{
    // Refilling the box disturbs its edit text, so what was typed is saved here and put back last,
    // after index -1 has dropped any selected entry.
    const QString typed = m_ui->Cmb_Cvar->currentText();
    m_ui->Cmb_Cvar->clear();
    m_ui->Cmb_Cvar->addItems(CvarCatalogue::loadOrBuiltIn(path).sorted());
    m_ui->Cmb_Cvar->setCurrentIndex(-1);
    m_ui->Cmb_Cvar->setEditText(typed);
}

void CvarEditorDialog::OpenCvarEditor(Mode mode, SectionModel &section, int currentRow)
{
    m_section = &section;
    m_currentRow = currentRow;
    cvar_editor_mode = mode;
    if (mode == Mode::New) {
        // Set_Settings is not reset, so a new row starts with the set type last used.
        m_ui->Cmb_Cvar->setEditText(QString());
        m_ui->TxtValue->clear();
        m_ui->TxtDescription->clear();
        m_ui->TxtHelp->clear();
    } else {
        // The row must hold a CvarRow, and currentRow must name an existing row; std::get throws
        // on another kind.
        const auto &row = std::get<CvarRow>(section.rowAt(currentRow));
        m_ui->Set_Settings->setEditText(row.set_type());
        m_ui->TxtDescription->setText(row.description());
        m_ui->TxtValue->setText(row.value());
        m_ui->TxtHelp->setText(row.help());
        m_ui->Cmb_Cvar->setEditText(row.cvar());
    }
    m_ui->Cmb_Cvar->setFocus();
    exec();
    m_section = nullptr;
}

void CvarEditorDialog::ApplyCvarEditor()
{
    const QString setType = m_ui->Set_Settings->currentText();
    // Only the name is changed on the way in: "SV_Gravity" is stored as "sv_gravity".
    const QString cvar = m_ui->Cmb_Cvar->currentText().toLower();
    const QString value = m_ui->TxtValue->text();
    const QString description = m_ui->TxtDescription->text();
    const QString help = m_ui->TxtHelp->text();
    // All five fields are checked before anything is written, so a refusal leaves the section
    // untouched.
    for (const QString *field : {&setType, &cvar, &value, &description, &help}) {
        if (!Cp1252::isStorableField(*field)) {
            m_prompter.information(this, DocumentTexts::kUnstorableText);
            return;
        }
    }
    if (!m_section)
        return;
    // Nothing goes into the setup that would give the server a command of its own.
    if (const auto found = ConsoleName::rowFindings(
            m_section->id(), 0, CvarRow(setType, cvar, value, description, help, QString()));
        !found.isEmpty()) {
        m_prompter.information(this, found.first().message);
        return;
    }
    if (cvar_editor_mode == Mode::New) {
        // Rows count from 1. With 5 rows and row 2 current the new row becomes 3, with none
        // current 6, and in an empty section 1.
        const int position = m_section->count() == 0 ? 1
                             : m_currentRow == 0     ? m_section->count() + 1
                                                     : m_currentRow + 1;
        m_section->insertAt(position, CvarRow(setType, cvar, value, description, help, QString()));
    } else {
        // The highlight cannot be edited here, so it is carried over from the old row. The new row
        // is complete before replaceAt runs, so old is no longer needed once the section changes.
        const auto &old = std::get<CvarRow>(m_section->rowAt(m_currentRow));
        m_section->replaceAt(m_currentRow, CvarRow(setType, cvar, value, description, help, old.bold()));
    }
    accept();
}
