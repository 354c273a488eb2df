// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class CommandTable;
class Downloader;
class WindowSeam;

namespace Ui {
class AboutDialog;
class UpdateDialog;
} // namespace Ui

// Frm_Update: the update notes of the program's web site, headed by the user's version.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateDialog(WindowSeam &window, Downloader &downloader, QWidget *parent = nullptr);
    ~UpdateDialog() override;

    // Downloads the notes and shows them; nothing is shown when the download fails.
    void open() override;

private:
    void reject() override;

    WindowSeam &m_window;
    Downloader &m_downloader;
    std::unique_ptr<Ui::UpdateDialog> m_ui;
};

// Frm_About: the version and the link to the program's web site.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(WindowSeam &window, QWidget *parent = nullptr);
    ~AboutDialog() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUnderlined(bool on);

    WindowSeam &m_window;
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

// Help, About and Search For New Version.
void registerWebCommands(CommandTable &table, AboutDialog &about, UpdateDialog &update);
