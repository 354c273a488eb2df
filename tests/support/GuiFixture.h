// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppContext.h"
#include "shell/FragkitWindows.h"
#include "support/FakeServices.h"

#include <QTemporaryDir>

class MainWindow;
class QAction;
class QWidget;

// Clicks the push button of that name in a dialog.
void clickButton(QWidget *dialog, const char *objectName);

#include <memory>

// A program folder seeded from the installation files, a game folder with a
// game program and its baseq3 and pb folders, and the program's windows over
// them with scripted services.
class GuiFixture
{
public:
    // settings: extra lines of the [Fragkit] section, after Quake3Path.
    explicit GuiFixture(const QByteArray &settings = {}, bool withGameFolder = true);
    ~GuiFixture();

    QString programFolder() const { return m_home.path(); }
    QString gameFolder() const { return m_game.path() + u'/'; }
    QString path(const QString &relative) const;

    // Builds the windows and runs their load; false when the load refused.
    bool start();
    // The same, then shows the main window and waits until it is on screen.
    bool startShown();

    AppContext &context() { return *m_context; }
    MainWindow &main();
    QAction *action(const char *objectName);
    // Clicks a node of the tree as the user would, and waits until it is chosen.
    void clickNode(int number);
    // A new document under "Tournament", chosen in the tree; returns its node number.
    int newDocument();
    FragkitWindows &windows() { return *m_windows; }
    FakeServices fakes{};

private:
    QTemporaryDir m_home;
    QTemporaryDir m_game;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<FragkitWindows> m_windows;
};
