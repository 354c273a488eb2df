// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/AddModDialog.h"

#include "document/DocumentTexts.h"
#include "platform/Cp1252.h"
#include "platform/GameFolder.h"
#include "platform/Services.h"
#include "ui_AddModDialog.h"

// Asks for a MOD's display name and directory, and closes as accepted only when the name is filled
// in and storable and a directory is selected. Each showing refills the directory list and clears
// the selection, so accept() can insist on a fresh choice. A refused entry leaves the dialog open
// after a message.
AddModDialog::AddModDialog(Prompter &prompter, std::function<QString()> gameFolder, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_prompter(prompter)
    , m_gameFolder(std::move(gameFolder))
    , m_ui(std::make_unique<Ui::AddModDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->CmdOk, &QPushButton::clicked, this, &AddModDialog::accept);
    connect(m_ui->CmdCancel, &QPushButton::clicked, this, &AddModDialog::reject);
}

AddModDialog::~AddModDialog() = default;

QString AddModDialog::modName() const
{
    return m_ui->TxtModName->text();
}

QString AddModDialog::modDirectory() const
{
    return m_ui->CmbModDir->currentText();
}

void AddModDialog::showEvent(QShowEvent *event)
{
    m_ui->CmbModDir->clear();
    m_ui->CmbModDir->addItems(GameFolder::modDirectories(m_gameFolder()));
    // A combo box selects its first entry when an empty list is filled. Taking that back keeps
    // accept() from passing a directory nobody picked.
    m_ui->CmbModDir->setCurrentIndex(-1);
    QDialog::showEvent(event);
}

void AddModDialog::accept()
{
    if (modName().isEmpty()) {
        m_prompter.information(this, DocumentTexts::kGiveModName);
        return;
    }
    if (!Cp1252::isStorableField(modName())) {
        m_prompter.information(this, DocumentTexts::kUnstorableText);
        return;
    }
    if (m_ui->CmbModDir->currentIndex() < 0) {
        m_prompter.information(this, DocumentTexts::kSelectMod);
        return;
    }
    QDialog::accept();
}
