// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapCommands.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "maps/MapEditorDialog.h"
#include "maps/MapsTexts.h"
#include "maps/MapPack.h"
#include "maps/PakInstallDialog.h"
#include "platform/AppContext.h"
#include "platform/GameFolder.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>

using namespace MapsTexts;
using namespace Qt::StringLiterals;

// Turns menu actions into edits of the document's Maps section, scans of the game folder and pack
// installs. Adding and editing first pass haveCatalogue, which may run a scan, and then hand over
// to the map editor; removing works on the section directly and marks the document changed. Both
// scans and a finished install end in scan(), which waits in a local event loop for the scanner's
// outcome. The window and the editor are held by reference and must outlive this object, which in
// turn must outlive the callbacks it registers.
MapCommands::MapCommands(WindowSeam &window, MapEditorDialog &editor)
    : m_window(window)
    , m_editor(editor)
{
}

void MapCommands::registerCommands(CommandTable &table)
{
    table.add({u"MnuMaps_AddMap"_s, u"Add Map"_s, [this] { AddMapCommand(); }});
    table.add({u"MnuMaps_EditMap"_s, u"Edit Map"_s, [this] { EditMapCommand(); }});
    table.add({u"MnuMaps_RemoveMap"_s, u"Remove Map"_s, [this] { RemoveMapCommand(); }});
    table.add({u"MnuMaps_RemoveAllMap"_s, u"Remove All Maps"_s, [this] { RemoveAllMapsCommand(); }});
    table.add({u"MnuOption_Scanformaps"_s, u"Scan for maps"_s, [this] { ScanForMaps(); }});
    table.add({u"MnuOption_Scanforbots"_s, u"Scan for bots"_s, [this] { ScanForBots(); }});
    table.add({u"MnuOption_InstallMapPack"_s, kInstallMapPack, [this] { InstallMapPack(); }});
}

bool MapCommands::haveCatalogue()
{
    if (QFileInfo::exists(m_window.context().path(kMapCatalogue)))
        return true;
    if (!m_window.context().services.prompter->questionYesNo(m_window.window(), kAskScan))
        return false;
    // The outcome is not looked at: after a cancelled scan the answer is still true, and the
    // editor's own check for empty lists takes over.
    ScanForMaps();
    return true;
}

void MapCommands::AddMapCommand()
{
    if (haveCatalogue())
        m_editor.openAdd();
}

void MapCommands::EditMapCommand()
{
    const SectionModel &maps = *m_window.document().section(SectionId::Maps);
    if (maps.count() == 0) {
        m_window.context().services.prompter->information(m_window.window(), kSelectMapFirst);
        return;
    }
    // Rows but none chosen: there is nothing to edit.
    const int current = m_window.currentRow(SectionId::Maps);
    // Rows count from 1, so 0 means that no row is current. It is tested first so that no scan is
    // offered when there is nothing to edit. openEdit checks the position against the row count
    // again.
    if (current == 0 || !haveCatalogue())
        return;
    m_editor.openEdit(current);
}

void MapCommands::RemoveMapCommand()
{
    SectionModel &maps = *m_window.document().section(SectionId::Maps);
    if (maps.count() == 0) {
        m_window.context().services.prompter->information(m_window.window(), kSelectMapFirst);
        return;
    }
    const int current = m_window.currentRow(SectionId::Maps);
    if (current == 0)
        return;
    maps.removeAt(current);
    // No other row becomes current, so a second remove takes nothing by accident.
    m_window.forgetCurrentRow(SectionId::Maps);
    m_window.document().setDocumentChanged(true);
}

void MapCommands::RemoveAllMapsCommand()
{
    if (!m_window.context().services.prompter->questionYesNo(m_window.window(), kRemoveAllMaps))
        return;
    m_window.document().section(SectionId::Maps)->clear();
    m_window.document().setDocumentChanged(true);
}

void MapCommands::ScanForMaps()
{
    scan(MapScanner::Kind::Maps);
}

void MapCommands::ScanForBots()
{
    scan(MapScanner::Kind::Bots);
}

void MapCommands::InstallMapPack(const QString &given)
{
    AppContext &context = m_window.context();
    Prompter &prompter = *context.services.prompter;
    QString game = m_window.settings().Quake3Path;
    if (game.isEmpty() || !QFileInfo(game).isDir()) {
        prompter.information(m_window.window(), kNoGameFolderForPack);
        return;
    }
    // MapPack joins folder names to this path by plain concatenation: "/games/q3" becomes
    // "/games/q3/" and then "/games/q3/baseq3".
    if (!game.endsWith(u'/'))
        game += u'/';
    QString path = given;
    if (path.isEmpty()) {
        const auto chosen =
            context.services.fileDialogs->openFile(m_window.window(), QDir::homePath(), QString(), kPackFilter);
        if (!chosen)
            return;
        path = *chosen;
    }
    // Into the MOD of the setup shown, else the base game.
    const QString mod =
        m_window.document().current_mod_dir.isEmpty() ? u"baseq3"_s : m_window.document().current_mod_dir;
    // The file name is lowered, so "MyMap.PK3" is installed as "mymap.pk3". compare gets the same
    // lowered name, because the name decides the pack's place in the load order.
    const QString target = QDir(game + mod).filePath(QFileInfo(path).fileName().toLower());
    MapPack::Report report;
    {
        // The block ends the WaitCursor's life before the next dialog opens.
        WaitCursor wait;
        report = MapPack::inspect(path);
        MapPack::compare(report, game, mod, QFileInfo(target).fileName());
    }
    PakInstallDialog dialog(m_window.window());
    dialog.setReport(path, report, QDir::toNativeSeparators(target));
    // The report is shown even when it holds errors, but an Error stops the install although the
    // dialog was accepted.
    if (dialog.exec() != QDialog::Accepted || report.has(MapPack::Severity::Error))
        return;
    // exists() follows a symbolic link and is false when its target is gone, so isSymLink() is
    // needed to notice a dangling link that occupies the name.
    const bool there = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (there && !prompter.questionYesNo(m_window.window(), replacePack(QDir::toNativeSeparators(target))))
        return;
    QString reason;
    bool installed;
    {
        WaitCursor wait;
        // At this point there is true only if the user agreed to the replacement.
        installed = GameFolder::installFile(path, target, there, &reason);
    }
    if (!installed) {
        prompter.critical(m_window.window(), packNotInstalled(reason));
        return;
    }
    // The map editor reads the new catalogue the next time it opens.
    ScanForMaps();
}

void MapCommands::scan(MapScanner::Kind kind)
{
    AppContext &context = m_window.context();
    MapScanner scanner(m_window.settings().Quake3Path, context.programFolder);
    scanner.readScanBudget(context.store);
    QProgressDialog progress(m_window.window());
    progress.setObjectName(u"Frm_ScanProgress"_s);
    progress.setWindowTitle(kind == MapScanner::Kind::Maps ? u"Scan for maps"_s : u"Scan for bots"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // With Qt's defaults the dialog would reset and hide itself as soon as done reaches total,
    // even if finished has not come yet. It stays up until close() below.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QObject::connect(&scanner, &MapScanner::progress, &progress,
                     [&progress](const QString &folder, int done, int total) {
                         // The maximum goes first: the bar ignores a value above its current
                         // maximum, which starts at 100, so step 150 of 200 would be lost the
                         // other way round.
                         progress.setMaximum(total);
                         progress.setValue(done);
                         progress.setLabelText(scanningFolder(folder, done, total));
                     });
    QObject::connect(&progress, &QProgressDialog::canceled, &scanner, &MapScanner::cancel);
    MapScanner::Outcome outcome;
    {
        WaitCursor wait;
        QEventLoop loop;
        QObject::connect(&scanner, &MapScanner::finished, &loop, [&](const MapScanner::Outcome &o) {
            outcome = o;
            loop.quit();
        });
        // The finished connection stands before the start, since the signal may come while start()
        // still runs. A quit() at that moment would precede exec() and be lost, so the loop is
        // entered only while the scanner is running; otherwise it would wait for a signal already
        // gone.
        scanner.start(kind);
        if (scanner.isRunning())
            loop.exec();
    }
    // Closing a QProgressDialog emits canceled, so this reaches the scanner's cancel as well. The
    // outcome has already been stored by then.
    progress.close();
    Prompter &prompter = *context.services.prompter;
    for (const QString &notice : outcome.notices)
        prompter.information(m_window.window(), notice);
    if (!outcome.damaged.isEmpty())
        prompter.information(m_window.window(), MapScanner::damagedText(outcome.damaged));
    if (outcome.systemError)
        prompter.critical(m_window.window(), outcome.systemError->generalErrorText());
    // After a cancel just this closing message is held back; notices, damaged files and a system
    // error are shown above whatever the status.
    if (outcome.status != MapScanner::Outcome::Status::Cancelled && !outcome.message.isEmpty())
        prompter.information(m_window.window(), outcome.message);
}
