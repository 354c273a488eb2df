// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GuiFixture.h"

#include "platform/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

// Builds a temporary installation on disk, opens the program's windows over it and drives them
// with real mouse clicks and actions. The constructor prepares folders, settings and context, but
// no windows: start() or startShown() must come before main(), action() or a click, which all go
// through m_windows. Clicks need the window on screen, hence startShown() for those tests.
GuiFixture::GuiFixture(const QByteArray &settings, bool withGameFolder)
{
    ProgramFolder::seed(m_home.path());
    if (withGameFolder) {
        QDir game(m_game.path());
        for (const char *dir : {"baseq3", "pb", "osp", "Extras", "CPMA"})
            game.mkpath(QString::fromLatin1(dir));
        QFile program(game.filePath(QStringLiteral("Quake3.exe")));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        TestSupport::writeGameArchives(game.path());
    }
    // Replaces any settings file the seeding left. The extra settings come last, so they fall in
    // the [Fragkit] section unless they open another. Without a game folder the path still names
    // an existing, empty directory.
    TestSupport::writeBytes(path(QStringLiteral("Fragkit.ini")),
                            "[Fragkit]\r\nQuake3Path=" + gameFolder().toUtf8() + "\r\n" + settings);
    auto [services, made] = FakeServices::make();
    // Moving the services hands over ownership without moving the fakes themselves, so these
    // pointers stay usable.
    fakes = made;
    m_context = std::make_unique<AppContext>(m_home.path(), std::move(services));
}

GuiFixture::~GuiFixture() = default;

QString GuiFixture::path(const QString &relative) const
{
    return QDir(m_home.path()).filePath(relative);
}

bool GuiFixture::start()
{
    m_windows = std::make_unique<FragkitWindows>(*m_context);
    return m_windows->load();
}

MainWindow &GuiFixture::main()
{
    return m_windows->main();
}

QAction *GuiFixture::action(const char *objectName)
{
    auto *a = main().findChild<QAction *>(QString::fromLatin1(objectName));
    // qFatal ends the process, so callers can use the result without a null check.
    if (!a)
        qFatal("no action %s", objectName);
    return a;
}

void GuiFixture::clickNode(int number)
{
    auto *tree = main().findChild<QTreeView *>(QStringLiteral("fs_game"));
    const QModelIndex index = main().treeModel().indexOf(number);
    // An item outside the visible part has no spot to click, so it is scrolled into view before
    // its rectangle is read.
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    // On a timeout this macro records the failure and leaves only clickNode; the caller carries
    // on.
    QTRY_COMPARE(main().selectedNode(), number);
}

bool GuiFixture::startShown()
{
    if (!start())
        return false;
    main().show();
    return QTest::qWaitForWindowExposed(&main());
}

int GuiFixture::newDocument()
{
    clickNode(1);
    action("MnuFile_AddConfigFile")->trigger();
    // Takes the new node to be the last, with numbers starting at 1: if seven nodes become eight,
    // node 8 is clicked.
    const int number = main().treeModel().tree().count();
    clickNode(number);
    return number;
}

void clickButton(QWidget *dialog, const char *objectName)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(objectName)), Qt::LeftButton);
}
