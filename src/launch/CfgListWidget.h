// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

class AddCfgFileDialog;
class CommandTable;
class WindowSeam;

// Cfg: the extra cfg files of the current MOD, each with a tick that makes the
// generated config run it.
class CfgListWidget : public QListWidget
{
    Q_OBJECT

public:
    CfgListWidget(WindowSeam &window, QWidget *parent = nullptr);

    void setAddDialog(AddCfgFileDialog *dialog) { m_addDialog = dialog; }
    // The pop-up menu's three entries.
    void registerCommands(CommandTable &table);

    // The MOD folder of the current document in the game folder.
    QString modFolder() const;
    // Lists the MOD folder's cfg files, all unticked.
    void FillCfgList();
    QStringList tickedCfgFiles() const;

    void addCfgFile();
    void EditCfgFile();
    void DeleteCfgFile();

private:
    void addName(const QString &name);

    WindowSeam &m_window;
    AddCfgFileDialog *m_addDialog = nullptr;
};
