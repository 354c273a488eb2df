// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class Prompter;

namespace Ui {
class AddCfgFileDialog;
}

// Frm_AddCfgFile: makes a new, empty cfg file in the current MOD's folder.
class AddCfgFileDialog : public QDialog
{
    Q_OBJECT

public:
    // modFolder tells the folder at the moment of Ok; added receives the new entry's name.
    AddCfgFileDialog(Prompter &prompter, std::function<QString()> modFolder, QWidget *parent = nullptr);
    ~AddCfgFileDialog() override;

    // The name of the file the last Ok made or found.
    QString fileName() const { return m_fileName; }

private:
    // Ok: names the file, creates it when it is missing, and closes.
    void AddCfgFile();

    Prompter &m_prompter;
    std::function<QString()> m_modFolder;
    std::unique_ptr<Ui::AddCfgFileDialog> m_ui;
    QString m_fileName;
};
