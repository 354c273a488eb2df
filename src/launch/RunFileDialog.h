// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class RunFileDialog;
}

// The run-file picker: which program of the game folder to start.
class RunFileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RunFileDialog(std::function<QString()> gameFolder, QWidget *parent = nullptr);
    ~RunFileDialog() override;

    // The chosen file's bare name, empty when nothing was selected, or "Cancel".
    QString run_file_choice;

    // Cancel, and the Escape key.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<QString()> m_gameFolder;
    std::unique_ptr<Ui::RunFileDialog> m_ui;
};
