// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CfgListWidget.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "launch/AddCfgFileDialog.h"
#include "launch/CfgFiles.h"
#include "launch/GameLauncher.h"
#include "launch/LaunchTexts.h"
#include "platform/AppContext.h"
#include "platform/ErrorInfo.h"

#include <QDir>
#include <QFile>

// Shows the cfg files of the current document's MOD folder as a list with ticks, and adds, edits
// and deletes them on menu commands. The folder is worked out anew from the settings and the
// document at each use, while the rows stay as they were until FillCfgList runs again. A tick
// lives only in its row, and tickedCfgFiles reads it from there.
CfgListWidget::CfgListWidget(WindowSeam &window, QWidget *parent)
    : QListWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("Cfg"));
}

void CfgListWidget::registerCommands(CommandTable &table)
{
    table.add(
        {QStringLiteral("MnuCfg_AddCfgFile"), QStringLiteral("Add Cfg File"), [this] { addCfgFile(); }});
    table.add(
        {QStringLiteral("MnuCfg_EditCfgFile"), QStringLiteral("Edit Cfg File"), [this] { EditCfgFile(); }});
    table.add({QStringLiteral("MnuCfg_DeleteCfgFile"), QStringLiteral("Delete Cfg File"),
               [this] { DeleteCfgFile(); }});
}

QString CfgListWidget::modFolder() const
{
    return CfgFiles::modFolder(m_window.settings().Quake3Path, m_window.document().current_mod_dir);
}

void CfgListWidget::addName(const QString &name)
{
    auto *item = new QListWidgetItem(name, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void CfgListWidget::FillCfgList()
{
    // Clearing deletes the rows and their ticks with them. Without a MOD folder the list then
    // stays empty.
    clear();
    for (const QString &name : CfgFiles::list(modFolder()))
        addName(name);
}

QStringList CfgListWidget::tickedCfgFiles() const
{
    QStringList ticked;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->checkState() == Qt::Checked)
            ticked.append(item(i)->text());
    }
    return ticked;
}

void CfgListWidget::addCfgFile()
{
    if (!m_addDialog || m_addDialog->exec() != QDialog::Accepted)
        return;
    const QString name = m_addDialog->fileName();
    // A name already listed keeps its row and its tick. The match minds case, so "a.cfg" and
    // "A.cfg" get a row each.
    if (findItems(name, Qt::MatchExactly).isEmpty())
        addName(name);
}

void CfgListWidget::EditCfgFile()
{
    if (modFolder().isEmpty())
        return;
    if (QListWidgetItem *item = currentItem())
        openInEditor(m_window, QDir(modFolder()).filePath(item->text()));
}

void CfgListWidget::DeleteCfgFile()
{
    QListWidgetItem *item = currentItem();
    if (!item || modFolder().isEmpty())
        return;
    Prompter &prompter = *m_window.context().services.prompter;
    if (!prompter.questionYesNo(m_window.window(), LaunchTexts::deleteCfgQuestion(item->text())))
        return;
    QFile file(QDir(modFolder()).filePath(item->text()));
    if (!file.exists()) {
        prompter.information(m_window.window(), LaunchTexts::kNoFileToDelete);
        return;
    }
    if (!file.remove()) {
        prompter.critical(
            m_window.window(),
            ErrorInfo::fromFile(file, QDir::toNativeSeparators(file.fileName())).generalErrorText());
        return;
    }
    // Deleting the item also takes its row out of the list. This comes last, so the row stays when
    // the user declines or the removal fails.
    delete item;
}
