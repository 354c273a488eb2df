// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/DocumentTexts.h"
#include "maps/CatalogueLine.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "maps/TgaWriter.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QBuffer>
#include <QMimeData>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {

// Reads the model and not the widget, so lists on tab pages that are not in front can be read too.
// Only top-level rows are taken.
QStringList mapNames(QTreeView *list)
{
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        names.append(list->model()->index(i, 0).data().toString());
    return names;
}

} // namespace

// Drives the real main window through its menu actions. A modal dialog blocks the trigger that
// opens it, so each test first hands its steps to whenModalNamed, then triggers, and checks
// afterwards what the steps stored in local variables. Messages are scripted the same way, through
// the prompter, before the action that shows them. A QCOMPARE that fails inside such a lambda
// leaves only the lambda, not the test.
class TstMapEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    MainWindow &main() { return m_fx->main(); }
    ScriptedPrompter &prompter() { return *m_fx->fakes.prompter; }
    // The row numbers used with this section start at 1: the first map is inserted at 1 and read
    // back with rowAt(1).
    SectionModel &maps() { return *main().document().section(SectionId::Maps); }
    void trigger(const char *name) { m_fx->action(name)->trigger(); }
    static QTreeView *listOf(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QTreeView *>(name);
    }

    void writeCatalogue()
    {
        // Four maps cover the cases of the dialog's lists: two gametypes, one gametype, another
        // one, and a map without a type line.
        writeBytes(m_fx->path("Maplist.dat"), crlf({"{",
                                                    catalogueLine("map", "\"q3dm1\""),
                                                    catalogueLine("longname", "\"arena gate\""),
                                                    catalogueLine("type", "\"ffa tourney\""),
                                                    "}",
                                                    "",
                                                    "{",
                                                    catalogueLine("map", "\"q3ctf1\""),
                                                    catalogueLine("type", "\"ctf\""),
                                                    "}",
                                                    "",
                                                    "{",
                                                    catalogueLine("map", "\"q3dm17\""),
                                                    catalogueLine("type", "\"ffa\""),
                                                    "}",
                                                    "",
                                                    "{",
                                                    catalogueLine("map", "\"odd\""),
                                                    "}",
                                                    ""}));
        QDir().mkpath(m_fx->path("levelshots"));
        // Only q3dm1 and q3dm17 get a levelshot, one in each format, because the dialog shows them
        // in different labels. The list of all maps follows these files, so it has two names and
        // not four.
        QImage jpg(16, 16, QImage::Format_RGB32);
        jpg.fill(Qt::red);
        QVERIFY(jpg.save(m_fx->path("levelshots/q3dm1.jpg"), "JPG"));
        TgaSpec s;
        // The default TgaSpec is a raw 24-bit picture of 7 x 5 pixels, enough for a levelshot that
        // is not null.
        writeBytes(m_fx->path("levelshots/q3dm17.tga"), tgaFile(s, tgaPixels(s)));
    }

private Q_SLOTS:
    // Test mode moves the standard locations to test folders, so the user's own settings are
    // neither read nor written. It has to come before the first fixture is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // A new fixture for each test means that no rows, files or scripted answers carry over.
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(m_fx->startShown());
        m_fx->newDocument();
        // The Edit menu acts on the tab in front, so editReplacesTheChosenRow needs the Maps tab
        // to be current.
        main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(6);
        maps().clear();
        // Clearing the rows may mark the document as changed. The mark is taken off so that a
        // later document_changed() speaks for the test's own action.
        main().document().setDocumentChanged(false);
    }
    void cleanup()
    {
        // This has to run before the reset, since the prompter belongs to the fixture. It catches
        // a message that was scripted but never came up.
        QVERIFY2(prompter().allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    void addStaysOpenForMapAfterMap()
    {
        writeCatalogue();
        QStringList ffa, tour, notDetect, all;
        QString label;
        bool jpgShown = false;
        bool tgaDrawn = false;
        whenModalNamed("Frm_EditMap", [&](QWidget *d) {
            auto *ok = d->findChild<QPushButton *>("CmdOk");
            // The ampersand marks the shortcut letter and is removed before comparing. The same
            // button reads "Ok" when a row is edited.
            QCOMPARE(ok->text().remove(u'&'), QStringLiteral("Add"));
            // A new map starts with the first FFA map filled in already, before anything is
            // clicked.
            QCOMPARE(d->findChild<QLineEdit *>("TxtMapNaam")->text(), QStringLiteral("q3dm1"));
            label = d->findChild<QLabel *>("Label5")->text();
            ffa = mapNames(listOf(d, "FFA_Maps"));
            tour = mapNames(listOf(d, "TOUR_Maps"));
            notDetect = mapNames(listOf(d, "NotDetect_Maps"));
            all = mapNames(listOf(d, "ALL_Maps"));
            // A click shows the map's name and its levelshot.
            QTreeView *list = listOf(d, "FFA_Maps");
            // A click on the centre of the row goes through the view's own mouse handling, as a
            // user's would. Row 1 is q3dm17, the map with the TGA levelshot.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 0)).center());
            QCOMPARE(d->findChild<QLineEdit *>("TxtMapNaam")->text(), QStringLiteral("q3dm17"));
            // For a TGA the JPG label must be hidden and the other label must hold a picture. Both
            // are read while the dialog is open, because they are gone with it.
            tgaDrawn = !d->findChild<QLabel *>("Pic_JPG")->isVisible() &&
                       !d->findChild<QLabel *>("Pic_TGA")->pixmap().isNull();
            // Going back to q3dm1 checks the switch in the other direction and leaves that map
            // chosen for the first Add.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            jpgShown = d->findChild<QLabel *>("Pic_JPG")->isVisible();
            // A limit that was typed and not picked from the list has to reach the row too; it is
            // looked for below as "15".
            d->findChild<QComboBox *>("Cmb_Timelimit")->setEditText("15");
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(!ok->isEnabled()); // the same map twice needs a change first
            QVERIFY(d->isVisible());
            // Changing the name is what enables the button again, so a second map can follow in
            // the same dialog.
            d->findChild<QLineEdit *>("TxtMapNaam")->setText("mymap");
            QVERIFY(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
            // Cancel only closes the dialog here: the two maps added before it stay in the
            // document.
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuMaps_AddMap");
        QCOMPARE(label.remove(u'&'), QStringLiteral("g_gametype 2"));
        QCOMPARE(ffa, (QStringList{"q3dm1", "q3dm17"}));
        // The list has the two maps whose type line names ffa, in name order. q3dm1 is in the
        // tourney list as well, because its type line names both.
        QCOMPARE(tour, QStringList{"q3dm1"});
        QCOMPARE(notDetect, QStringList{"odd"});
        // q3ctf1 and odd are missing here because they have no levelshot file.
        QCOMPARE(all, (QStringList{"q3dm1", "q3dm17"}));
        QVERIFY(tgaDrawn);
        QVERIFY(jpgShown);
        QCOMPARE(maps().count(), 2);
        // The second field is the time limit typed in the dialog. The gametype comes from the list
        // in which the map was clicked.
        QCOMPARE(std::get<MapRow>(maps().rowAt(1)), (MapRow{"q3dm1", "15", "0", "0", "FFA"}));
        QCOMPARE(std::get<MapRow>(maps().rowAt(2)).map_name(), QStringLiteral("mymap"));
        QVERIFY(main().document().document_changed());
    }

    void editReplacesTheChosenRow()
    {
        writeCatalogue();
        maps().insertAt(1, MapRow{"q3dm17", "10", "20", "0", "FFA"});
        maps().insertAt(2, MapRow{"q3ctf1", "10", "0", "8", "CTF"});
        // The second of two rows is chosen, so an edit that always took the first would be
        // noticed.
        main().setCurrentRow(SectionId::Maps, 2);
        int tab = -1;
        QString chosen;
        whenModalNamed("Frm_EditMap", [&](QWidget *d) {
            QCOMPARE(d->findChild<QPushButton *>("CmdOk")->text().remove(u'&'), QStringLiteral("Ok"));
            // The dialog must open on the page for the row's gametype with the row's map selected,
            // not on the first page as for a new map.
            tab = d->findChild<QTabWidget *>("SSTab1")->currentIndex();
            QTreeView *ctf = listOf(d, "CTF_Maps");
            chosen = ctf->currentIndex().data().toString();
            QCOMPARE(d->findChild<QComboBox *>("Cmb_Capturelimit")->currentText(), QStringLiteral("8"));
            // The capture limit is the fourth field of the row: 8 becomes 5 and the other fields
            // have to stay as they were.
            d->findChild<QComboBox *>("Cmb_Capturelimit")->setEditText("5");
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
        });
        trigger("MnuEdit_Edit"); // the Edit menu hands over on the Maps tab
        QCOMPARE(tab, 3);
        QCOMPARE(chosen, QStringLiteral("q3ctf1"));
        QCOMPARE(std::get<MapRow>(maps().rowAt(2)), (MapRow{"q3ctf1", "10", "0", "5", "CTF"}));
        QVERIFY(main().document().document_changed());
    }

    void textsADocumentCannotHoldAreRefused()
    {
        writeCatalogue();
        whenModalNamed("Frm_EditMap", [&](QWidget *d) {
            d->findChild<QLineEdit *>("TxtMapNaam")->setText(QStringLiteral("a\u00A4b"));
            // The message is scripted before the click, because the click shows it at once.
            prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdOk"), Qt::LeftButton);
            // The refusal leaves the dialog open with the text still in it, so it has to be closed
            // by hand. The count of 0 below shows that nothing was added.
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuMaps_AddMap");
        QCOMPARE(maps().count(), 0);
    }

    void removeAndRemoveAll()
    {
        // With no rows at all, both Remove and Edit ask for a map to be selected first.
        prompter().expect(Kind::Information, MapsTexts::kSelectMapFirst);
        trigger("MnuMaps_RemoveMap");
        prompter().expect(Kind::Information, MapsTexts::kSelectMapFirst);
        trigger("MnuMaps_EditMap");
        maps().insertAt(1, MapRow{"a", "1", "1", "1", "FFA"});
        maps().insertAt(2, MapRow{"b", "1", "1", "1", "FFA"});
        // Inserting may leave a row chosen. This brings about the state of rows without a choice.
        main().forgetCurrentRow(SectionId::Maps);
        trigger("MnuMaps_RemoveMap"); // rows, but none chosen: nothing goes
        QCOMPARE(maps().count(), 2);
        main().setCurrentRow(SectionId::Maps, 1);
        // The inserts may have marked the document, so the mark is cleared to see whether Remove
        // sets it.
        main().document().setDocumentChanged(false);
        trigger("MnuMaps_RemoveMap");
        // The row behind the removed one moves up, so "b" is now row 1.
        QCOMPARE(std::get<MapRow>(maps().rowAt(1)).map_name(), QStringLiteral("b"));
        QVERIFY(main().document().document_changed());
        // The last argument is the answer given: with No the remaining row stays, with Yes, a few
        // lines on, it goes.
        prompter().expect(Kind::YesNo, MapsTexts::kRemoveAllMaps, false);
        trigger("MnuMaps_RemoveAllMap");
        QCOMPARE(maps().count(), 1);
        prompter().expect(Kind::YesNo, MapsTexts::kRemoveAllMaps, true);
        trigger("MnuMaps_RemoveAllMap");
        QCOMPARE(maps().count(), 0);
    }

    void withoutACatalogue()
    {
        // No: nothing happens.
        prompter().expect(Kind::YesNo, MapsTexts::kAskScan, false);
        trigger("MnuMaps_AddMap");
        // An empty catalogue: the editor says so and does not open.
        writeBytes(m_fx->path("Maplist.dat"), "");
        // The file exists now, so there is no question about scanning, only the message.
        prompter().expect(Kind::Information, MapsTexts::kNoMapsFound);
        trigger("MnuMaps_AddMap");
        QCOMPARE(maps().count(), 0);
    }

    void cancellingAScanChangesNothing()
    {
        // Enough archives that the scan is still reading when Cancel is pressed.
        writeBytes(m_fx->path("Maplist.dat"), "old catalogue\r\n");
        QDir().mkpath(m_fx->gameFolder() + "baseq3");
        // The number is padded to four digits, pak0000 to pak1999. The pictures alone come to 2000
        // * 64 KiB = 125 MiB.
        for (int i = 0; i < 2000; ++i)
            QVERIFY(ZipWriter()
                        .add(QStringLiteral("levelshots/m%1.jpg").arg(i).toUtf8(), QByteArray(64 * 1024, 'j'))
                        .add(QStringLiteral("scripts/m%1.arena").arg(i).toUtf8(), "{\nmap \"m\"\n}\n")
                        .save(m_fx->gameFolder() + QStringLiteral("baseq3/pak%1.pk3").arg(i, 4, 10, QChar(u'0'))));
        QString label;
        whenModalNamed("Frm_ScanProgress", [&](QWidget *progress) {
            // Waits until the progress text appears, which shows that the reading has begun; a
            // click before that would not test stopping a scan under way.
            QTRY_VERIFY(!progress->findChild<QLabel *>()->text().isEmpty());
            label = progress->findChild<QLabel *>()->text();
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QElapsedTimer timer;
        timer.start();
        trigger("MnuOption_Scanformaps");
        // The trigger returns only when the scan has ended, so the time covers the start, the wait
        // for the text and the stop after Cancel.
        QVERIFY(timer.elapsed() < 8000);
        QVERIFY2(label.startsWith("Reading the archives of "), qPrintable(label));
        // The old text must still be there byte for byte, and no levelshots folder may have
        // appeared: a cancelled scan leaves none of its results behind.
        QCOMPARE(readBytes(m_fx->path("Maplist.dat")), QByteArray("old catalogue\r\n"));
        QVERIFY(!QFileInfo::exists(m_fx->path("levelshots")));
    }

    // Option, Install Map Pack: the pack's maps with their levelshots and its
    // findings; Install puts it into the game and the map editor lists its map.
    void aMapPackIsInspectedAndInstalledFromTheWindow()
    {
        // The levelshot has to be a real picture, since the window makes an icon of it. It is
        // encoded in memory and goes straight into the archive.
        QImage shot(16, 16, QImage::Format_RGB32);
        shot.fill(Qt::blue);
        QBuffer jpg;
        jpg.open(QIODevice::WriteOnly);
        QVERIFY(shot.save(&jpg, "JPG"));
        const QString pack = m_fx->path("Downloads/NewMap.pk3");
        QVERIFY(QDir().mkpath(m_fx->path("Downloads")));
        // The least a pack needs for this test: a map file, an arena script that gives its long
        // name and type, and a levelshot of the same name.
        QVERIFY(ZipWriter()
                    .add("maps/newmap.bsp", "IBSP")
                    .add("scripts/newmap.arena", "{\nmap \"newmap\"\nlongname \"New Map\"\ntype \"ffa\"\n}\n")
                    .add("levelshots/newmap.jpg", jpg.data())
                    .save(pack));
        // The file dialog's answer is set beforehand, because the menu action asks for the file at
        // once.
        m_fx->fakes.fileDialogs->answer(pack);
        QStringList shown;
        bool levelshotShown = false;
        whenModalNamed("Frm_InstallMapPack", [&](QWidget *d) {
            auto *list = d->findChild<QTreeWidget *>("LstMaps");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                shown.append(QStringList{list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1),
                                         list->topLevelItem(i)->text(2)}
                                 .join('|'));
            // The count is checked first, because topLevelItem(0) is null when the list is empty.
            levelshotShown = list->topLevelItemCount() > 0 && !list->topLevelItem(0)->icon(0).isNull();
            QCOMPARE(d->findChild<QTreeWidget *>("LstFindings")->topLevelItem(0)->text(0), MapsTexts::kPackClean);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdInstall"), Qt::LeftButton);
        });
        // The test's pak0.pk3 is empty: the scan says it lacks the game's list of arenas.
        prompter().expectStartingWith(Kind::Information, "The game's own list of arenas");
        // Installing goes on to a scan for maps by itself, so the scan's closing message belongs
        // to this action. The catalogue and levelshot written by that scan are what the map editor
        // reads further down.
        prompter().expect(Kind::Information, MapsTexts::kSearchComplete);
        trigger("MnuOption_InstallMapPack");
        // The script says "New Map", but the window shows it in lower case, as the catalogue does.
        QCOMPARE(shown, QStringList{"newmap|new map|ffa"});
        QVERIFY(levelshotShown);
        // The pack is copied unchanged and under its own name into baseq3.
        QCOMPARE(readBytes(m_fx->gameFolder() + "baseq3/newmap.pk3"), readBytes(pack));

        QStringList all;
        whenModalNamed("Frm_EditMap", [&](QWidget *d) {
            all = mapNames(listOf(d, "ALL_Maps"));
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        trigger("MnuMaps_AddMap");
        // Only the presence of the new map matters here, so the rest of the list is left open and
        // printed if the check fails.
        QVERIFY2(all.contains("newmap"), qPrintable(all.join(',')));
    }

    // A hostile pack dropped on the window: its errors are shown, and it cannot be installed.
    void aDroppedPackWithErrorsCannotBeInstalled()
    {
        const QString pack = m_fx->path("evil.pk3");
        // The second entry is stored as a link, with the text given as its target, in place of a
        // picture.
        QVERIFY(ZipWriter()
                    .add("maps/evil.bsp", "IBSP")
                    .add("textures/evil.tga", "/etc/passwd", ZipWriter::link())
                    .save(pack));
        // Starts as true so that the wait below can end only after the dialog has opened and its
        // button was found disabled.
        bool installOffered = true;
        QString finding;
        whenModalNamed("Frm_InstallMapPack", [&](QWidget *d) {
            installOffered = d->findChild<QPushButton *>("CmdInstall")->isEnabled();
            finding = d->findChild<QTreeWidget *>("LstFindings")->topLevelItem(0)->text(0);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        });
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(pack)});
        // The window has to accept the drag before the drop. Both events are sent directly, so no
        // pointer has to move.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main(), &drop);
        // The dialog need not be open yet when sendEvent returns, so this keeps the event loop
        // running until the steps above have read the button.
        QTRY_VERIFY(!installOffered);
        QVERIFY2(finding.contains("textures/evil.tga is a link"), qPrintable(finding));
        // Nothing of the pack may reach the game folder when it is refused.
        QVERIFY(!QFileInfo::exists(m_fx->gameFolder() + "baseq3/evil.pk3"));
    }

    void scanForMapsFromTheMenu()
    {
        QDirIterator it(fixture("maps/game"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Cuts the fixture's root and the slash behind it off the path: "<root>/baseq3/x"
            // becomes "baseq3/x". The game folder ends in a separator, so the rest can be appended
            // directly.
            const QString target = m_fx->gameFolder() + path.mid(fixture("maps/game").size() + 1);
            // QFile::copy makes no folders, so the target's folder must exist first.
            QDir().mkpath(QFileInfo(target).path());
            QFile::remove(target); // the fixture's own archives in place of the empty ones
            // QFile::copy does not overwrite, so without the removal above an archive already in
            // place would stay.
            QFile::copy(path, target);
        }
        prompter().expect(Kind::Information, MapsTexts::kSearchComplete);
        trigger("MnuOption_Scanformaps");
        // The whole catalogue is compared byte for byte with the stored one, so line ends, padding
        // and the order of the blocks count too.
        FRAGKIT_COMPARE_BYTES(readBytes(m_fx->path("Maplist.dat")), readBytes(fixture("maps/Maplist.dat")));
        prompter().expect(Kind::Information, MapsTexts::kSearchComplete);
        trigger("MnuOption_Scanforbots");
        // The scan for bots ends with the same message but writes its own list, one bot file per
        // line.
        QCOMPARE(readBytes(m_fx->path("BotList.dat")), QByteArray("grunt.bot\r\nvisor.bot\r\n"));
    }
};

QTEST_MAIN(TstMapEditor)
#include "tst_MapEditor.moc"
