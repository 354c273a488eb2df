#include "shell/FragkitWindows.h"

#include "document/AddModDialog.h"
#include "launch/RunFileDialog.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"

FragkitWindows::FragkitWindows(AppContext &context)
{
    // The settings come first: the other windows read them.
    m_settings = std::make_unique<SettingsDialog>(context);
    m_main = std::make_unique<MainWindow>(context, *m_settings);
    m_settings->setParent(m_main.get(), m_settings->windowFlags());
    auto gameFolder = [this] { return m_settings->settings().Quake3Path; };
    m_addMod = std::make_unique<AddModDialog>(*context.services.prompter, gameFolder, m_main.get());
    m_runFile = std::make_unique<RunFileDialog>(gameFolder, m_main.get());
    m_main->setDialogs(m_addMod.get(), m_runFile.get());
}

FragkitWindows::~FragkitWindows()
{
    // The dialogs are the main window's children: let it not delete them twice.
    m_settings->setParent(nullptr);
    m_addMod->setParent(nullptr);
    m_runFile->setParent(nullptr);
}

bool FragkitWindows::load()
{
    m_settings->load();
    return m_main->load();
}

void FragkitWindows::setCaptions()
{
    m_settings->setWindowTitle(QStringLiteral("Settings"));
    m_main->setWindowTitle(QStringLiteral("Fragkit"));
    m_addMod->setWindowTitle(QStringLiteral("Add Q3Mod"));
    m_runFile->setWindowTitle(QStringLiteral("Run File"));
}
