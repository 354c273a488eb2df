// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class Prompter;

namespace Ui {
class AddModDialog;
}

// Adds a MOD node: a display name and one of the game folder's directories.
class AddModDialog : public QDialog
{
    Q_OBJECT

public:
    // gameFolder tells where the MOD directories are, each time the dialog shows.
    AddModDialog(Prompter &prompter, std::function<QString()> gameFolder, QWidget *parent = nullptr);
    ~AddModDialog() override;

    QString modName() const;
    QString modDirectory() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void accept() override;

    Prompter &m_prompter;
    std::function<QString()> m_gameFolder;
    std::unique_ptr<Ui::AddModDialog> m_ui;
};
