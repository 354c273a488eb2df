// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppContext.h"
#include "platform/Settings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SettingsDialog;
}

// The settings of the program. Its load at start-up reads them; every Part
// reads them from here, and OK writes them all back.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(AppContext &context, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // Reads every setting into the controls.
    void load();
    // The settings as the controls hold them now: there is no Cancel, so a
    // change is in effect as soon as it is made.
    Settings settings() const;

    // The question asked when the game folder is missing; true for OK. On Cancel
    // the program cannot go on: endProgram is emitted.
    bool askForGameFolder(QWidget *parent, Prompter::Icon icon);
    // Shows the dialog with a line that says which folder to choose.
    void execForGameFolder();

Q_SIGNALS:
    void gridChanged(bool on);
    // The internet settings changed: the main window must close.
    void restartRequired();
    // The game folder was refused: the program ends at once.
    void endProgram();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void browse();
    // False, with a message saying why, when the settings file cannot hold the folder whole.
    bool isStorableGameFolder(const QString &folder);
    void accept() override;
    // There is no Cancel: Escape and the close box do what Ok does.
    void reject() override { accept(); }

    AppContext &m_context;
    std::unique_ptr<Ui::SettingsDialog> m_ui;
    QString m_access; // the stored text, kept until the user picks an entry
    bool m_internetTouched = false;
};
