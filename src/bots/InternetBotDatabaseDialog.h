// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bots/LocalBotDatabase.h"

#include <QDialog>

#include <memory>

class Downloader;
class QAction;
class WindowSeam;

namespace Ui {
class InternetBotDatabaseDialog;
}

// Frm_InetBotDatabase: the published bot collections, to copy bots from into the
// current document or the local bot database.
class InternetBotDatabaseDialog : public QDialog
{
    Q_OBJECT

public:
    InternetBotDatabaseDialog(WindowSeam &window, Downloader &downloader, LocalBotDatabase &local,
                              QWidget *parent = nullptr);
    ~InternetBotDatabaseDialog() override;

    // The site the collections come from: the build's BotDatabaseBaseUrl.
    void setBaseUrl(const QString &base) { m_base = base; }
    // Fetches the index and shows the window modally.
    void openModal(bool addEnabled);

    void addToConfig();
    void addToLocal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCollection();
    void showCaption();
    void showSelectedName();
    int botToActOn();
    QString collectionsFolder() const;

    WindowSeam &m_window;
    Downloader &m_downloader;
    LocalBotDatabase &m_local;
    LocalBotDatabase m_bots; // the chosen collection, never saved
    std::unique_ptr<Ui::InternetBotDatabaseDialog> m_ui;
    QAction *m_addAction = nullptr;
    QString m_base;
};
