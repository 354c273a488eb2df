// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentTexts.h"
#include "editing/EditingTexts.h"
#include "launch/CfgListWidget.h"
#include "launch/LaunchTexts.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "shell/ShellTexts.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

// Drives the main window's editing commands through their actions and reads the results from the
// section models, the clipboard, the files and the column layout. Before each test init() builds a
// new window with a new document, and cleanup() then checks that the messages the test announced
// were shown. A test chooses a tab, fills a section, sets the current row and triggers an action.
// Dialog handlers and expected messages must be set up before the action that raises them, because
// the dialog is answered while trigger() is still running. Rows count from 1.
class TstListCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    // Looks the window up through m_fx on each call, so the helpers still work in tests that
    // replace the fixture halfway.
    MainWindow &main() { return m_fx->main(); }
    ScriptedPrompter &prompter() { return *m_fx->fakes.prompter; }
    SectionModel &section(SectionId id) { return *main().document().section(id); }
    void trigger(const char *name) { m_fx->action(name)->trigger(); }
    // The tabs used here are 0 command line, 1 server, 2 network, 3 game, 4 Q3Mod, 5 bots, 6 maps,
    // 8 info and 9 cfg files. The commands act on the tab in front, so a test must choose it
    // first.
    void showTab(int tab) { main().findChild<QTabWidget *>("TabMain")->setCurrentIndex(tab); }
    QStringList cvars(SectionId id)
    {
        QStringList names;
        // Works only for sections made of cvar rows: std::get throws when an item holds another
        // kind, such as the BotRow items of Manual_Bots.
        for (const ConfigItem &item : section(id).rows())
            names.append(std::get<CvarRow>(item).cvar());
        return names;
    }
    void fill(SectionId id, const QStringList &names)
    {
        SectionModel &s = section(id);
        // Removing row 1 until the count is zero empties the section whatever its length, as the
        // rows behind it move up.
        while (s.count() > 0)
            s.removeAt(1);
        // Inserting at count + 1 appends, so the rows keep the order of the names.
        for (const QString &n : names)
            s.insertAt(s.count() + 1, CvarRow{"set", n, "1", n, "help of " + n, ""});
        // Clears the flag last, so that a later document_changed() tells what the tested command
        // did and not what the filling did.
        main().document().setDocumentChanged(false);
    }
    // Fills the cvar editor when it opens and presses Ok.
    void whenEditorOpens(const QString &cvar, const QString &value = QString())
    {
        // Captures copies, because the handler runs after this function has returned, when the
        // caller's strings may be gone.
        whenModal([cvar, value](QWidget *dialog) {
            dialog->findChild<QComboBox *>("Cmb_Cvar")->setEditText(cvar);
            // A null value, which is the default, leaves the box as the editor filled it. An empty
            // but non-null string would clear it.
            if (!value.isNull())
                dialog->findChild<QLineEdit *>("TxtValue")->setText(value);
            clickButton(dialog, "Cmd_Ok");
        });
    }

private Q_SLOTS:
    // Turns the standard paths to Qt's test locations, so that a run does not touch the user's own
    // settings. It must happen before the first window is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_fx = std::make_unique<GuiFixture>();
        QVERIFY(m_fx->startShown());
        m_fx->newDocument();
    }
    void cleanup()
    {
        // Must come before the reset, since the prompter belongs to the fixture.
        QVERIFY2(prompter().allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    // Each new row goes directly after the unchanged current row.
    void newRowsGoAfterTheCurrentRow()
    {
        showTab(1);
        fill(SectionId::Server, {"1", "2", "3", "4", "5"});
        main().setCurrentRow(SectionId::Server, 2);
        // Row 2 stays current, so each new row lands at row 3 and pushes the earlier ones down:
        // first a, then b a, then c b a.
        for (const char *name : {"A", "B", "C"}) {
            whenEditorOpens(QString::fromLatin1(name));
            trigger("MnuEdit_New");
        }
        // The names were typed as capitals; the editor stores them in lower case.
        QCOMPARE(cvars(SectionId::Server), (QStringList{"1", "2", "c", "b", "a", "3", "4", "5"}));
        QCOMPARE(main().currentRow(SectionId::Server), 2);
        QVERIFY(main().document().document_changed());
        QCOMPARE(std::get<CvarRow>(section(SectionId::Server).rowAt(3)).set_type(), QStringLiteral("set"));
    }

    void newInAnEmptySectionIsRowOne()
    {
        showTab(4);
        // With no rows there is nothing to insert after, so no current row is needed.
        fill(SectionId::Q3Mod, {});
        whenEditorOpens("SV_HostName", "x");
        m_fx->action("Toolbar1_New")->trigger();
        QCOMPARE(cvars(SectionId::Q3Mod), QStringList{"sv_hostname"});
    }

    void editorButtonsAndTypeBox()
    {
        showTab(3);
        fill(SectionId::Game, {"g_speed"});
        SectionModel &game = section(SectionId::Game);
        // Replaces the plain row made by fill() with one whose type is not "set" and which is
        // highlighted, to show that an edit keeps both.
        game.replaceAt(1, CvarRow{"seta", "g_speed", "320", "Speed", "old help", "bold"});
        main().document().setDocumentChanged(false);
        main().setCurrentRow(SectionId::Game, 1);
        whenModal([](QWidget *d) {
            QCOMPARE(d->findChild<QComboBox *>("Set_Settings")->currentText(), QStringLiteral("seta"));
            d->findChild<QComboBox *>("Cmb_Cvar")->setEditText("G_Speed");
            auto *value = d->findChild<QLineEdit *>("TxtValue");
            // The button toggles between 0 and 1, and text that is neither, such as "yes", becomes
            // 0 first.
            value->setText("yes");
            clickButton(d, "Cmd_NulEen");
            QCOMPARE(value->text(), QStringLiteral("0"));
            clickButton(d, "Cmd_NulEen");
            QCOMPARE(value->text(), QStringLiteral("1"));
            // Command1 copies the name as typed into the description, capitals included. Lower
            // case is applied only to the stored name, as the row below shows.
            clickButton(d, "Command1");
            QCOMPARE(d->findChild<QLineEdit *>("TxtDescription")->text(), QStringLiteral("G_Speed"));
            // The value box holds 1 by now, yet the quotes stay empty: the help text shows the
            // default, not the current value.
            clickButton(d, "Cmd_Help");
            QCOMPARE(d->findChild<QLineEdit *>("TxtHelp")->text(), QStringLiteral("G_Speed - Default \"\""));
            clickButton(d, "Cmd_Ok");
        });
        trigger("MnuEdit_Edit");
        const auto &row = std::get<CvarRow>(game.rowAt(1));
        // The editor has no say over the highlight here, so "bold" must survive the edit along
        // with the type.
        QCOMPARE(row, (CvarRow{"seta", "g_speed", "1", "G_Speed", "G_Speed - Default \"\"", "bold"}));
        // New keeps the Type box's last text and empties the rest; Cancel changes nothing.
        main().document().setDocumentChanged(false);
        whenModal([](QWidget *d) {
            QCOMPARE(d->findChild<QComboBox *>("Set_Settings")->currentText(), QStringLiteral("seta"));
            QCOMPARE(d->findChild<QLineEdit *>("TxtValue")->text(), QString());
            clickButton(d, "Cmd_Cancel");
        });
        trigger("MnuEdit_New");
        QCOMPARE(game.count(), 1);
        QVERIFY(!main().document().document_changed());
    }

    void editorRefusesWhatAFileCannotHold()
    {
        showTab(1);
        fill(SectionId::Server, {});
        // A refused Ok leaves the dialog open, so one dialog can go through all four refusals.
        // Each message is announced before its click because it appears during the click.
        whenModal([this](QWidget *d) {
            d->findChild<QComboBox *>("Cmb_Cvar")->setEditText("sv_x");
            // U+00A4 separates the fields in an item's clipboard text, and U+0416 cannot be
            // written in Windows-1252. Both are refused with the same message.
            d->findChild<QLineEdit *>("TxtValue")->setText("a\u00A4b");
            prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
            clickButton(d, "Cmd_Ok");
            QVERIFY(d->isVisible());
            d->findChild<QLineEdit *>("TxtValue")->setText("\u0416");
            prompter().expect(Kind::Information, DocumentTexts::kUnstorableText);
            clickButton(d, "Cmd_Ok");
            // Nor what would give the server a command of its own.
            d->findChild<QLineEdit *>("TxtValue")->setText("1");
            d->findChild<QComboBox *>("Cmb_Cvar")->setEditText("sv_x;rconpassword pwned");
            prompter().expect(Kind::Information,
                              "The cvar \"sv_x;rconpassword pwned\" holds \";\", which would start another "
                              "console command: the server must not get it. Change it, or remove the row.");
            clickButton(d, "Cmd_Ok");
            // Puts back a good name, so that the quote in the value is the only thing left to
            // refuse.
            d->findChild<QComboBox *>("Cmb_Cvar")->setEditText("sv_x");
            d->findChild<QLineEdit *>("TxtValue")->setText("say \"hi\"");
            prompter().expect(Kind::Information,
                              "The value of sv_x holds a double quote, which ends its quoted text early and "
                              "breaks the generated line. Remove the double quote.");
            clickButton(d, "Cmd_Ok");
            QVERIFY(d->isVisible());
            clickButton(d, "Cmd_Cancel");
        });
        trigger("MnuEdit_New");
        // None of the refused attempts left a row behind, and neither did Cancel.
        QCOMPARE(section(SectionId::Server).count(), 0);
    }

    void deleteBoldNormalAndSeparator()
    {
        showTab(2);
        fill(SectionId::Network, {"a", "b", "c"});
        main().setCurrentRow(SectionId::Network, 2);
        trigger("MnuEdit_Bold");
        QVERIFY(std::get<CvarRow>(section(SectionId::Network).rowAt(2)).highlighted());
        trigger("MnuEdit_Normal");
        // Normal must leave the field empty, not holding some other word.
        QCOMPARE(std::get<CvarRow>(section(SectionId::Network).rowAt(2)).bold(), QString());
        // The separator texts are the settings dialog's, as it holds them now.
        m_fx->windows().settings().findChild<QLineEdit *>("TxtSep1")->setText("== new ==");
        trigger("MnuEdit_Separator");
        trigger("MnuEdit_Separator");
        // The separators went in after row 2, so both stand between b and c. Their cvar names are
        // empty.
        QCOMPARE(cvars(SectionId::Network), (QStringList{"a", "b", "", "", "c"}));
        // A separator is an ordinary cvar row of type "//": 40 dashes as its value and the text
        // from the settings dialog as its description.
        const auto &sep = std::get<CvarRow>(section(SectionId::Network).rowAt(3));
        QCOMPARE(sep, (CvarRow{"//", "", QString(40, u'-'), "== new ==", "", ""}));
        main().document().setDocumentChanged(false);
        // Row 2 is still current after the two separators, so b is the row that goes.
        m_fx->action("Toolbar1_Delete")->trigger();
        QCOMPARE(cvars(SectionId::Network), (QStringList{"a", "", "", "c"}));
        QVERIFY(main().document().document_changed());
        // No row is current after a delete: a second one removes nothing.
        m_fx->action("Toolbar1_Delete")->trigger();
        QCOMPARE(section(SectionId::Network).count(), 4);
    }

    void deleteOnAnEmptySectionSays()
    {
        showTab(8);
        fill(SectionId::Info, {});
        // The command removes nothing and says so, but it still marks the document as changed.
        prompter().expect(Kind::Information, EditingTexts::kNothingToDelete);
        trigger("MnuEdit_Delete");
        QVERIFY(main().document().document_changed());
        // Bold on an empty section changes nothing but the flag.
        main().document().setDocumentChanged(false);
        trigger("MnuEdit_Bold");
        QVERIFY(main().document().document_changed());
    }

    void separatorOnAnEmptySectionIsItsFirstRow()
    {
        showTab(3);
        fill(SectionId::Game, {});
        // Unlike Delete, this command shows no message on an empty section and needs no current
        // row.
        trigger("MnuEdit_Separator");
        QCOMPARE(section(SectionId::Game).count(), 1);
        QCOMPARE(std::get<CvarRow>(section(SectionId::Game).rowAt(1)).set_type(), QStringLiteral("//"));
    }

    void deleteOnTheMapsTabMarksTheDocumentChanged()
    {
        showTab(6);
        main().document().setDocumentChanged(false);
        // No row was made current on this tab, yet the flag is set all the same.
        trigger("MnuEdit_Delete");
        QVERIFY(main().document().document_changed());
    }

    void upAndDownAtTheEnds()
    {
        showTab(0);
        fill(SectionId::CommandLine, {"a", "b"});
        main().setCurrentRow(SectionId::CommandLine, 2);
        // The current row follows the row it moves, from 2 to 1, so that Up can be pressed again
        // and again for the same row.
        m_fx->action("Toolbar1_Up")->trigger();
        QCOMPARE(cvars(SectionId::CommandLine), (QStringList{"b", "a"}));
        QCOMPARE(main().currentRow(SectionId::CommandLine), 1);
        QVERIFY(main().document().document_changed());
        main().document().setDocumentChanged(false);
        // At the top Up has nowhere to go: order and flag stay as they were. Down on the last row
        // behaves the same way.
        m_fx->action("Toolbar1_Up")->trigger();
        QCOMPARE(cvars(SectionId::CommandLine), (QStringList{"b", "a"}));
        QVERIFY(!main().document().document_changed());
        main().setCurrentRow(SectionId::CommandLine, 2);
        m_fx->action("Toolbar1_Down")->trigger();
        QVERIFY(!main().document().document_changed());
    }

    void botsTabFollowsTheFocus()
    {
        showTab(5);
        SectionModel &bots = section(SectionId::Manual_Bots);
        fill(SectionId::Bots_Settings, {"x", "y"});
        auto *botList = main().findChild<QTreeView *>("Manual_Bots");
        auto *cvarList = main().findChild<QTreeView *>("Bots_Settings");
        // Takes a copy of the name, since the row at position 1 changes when the bots are moved.
        // The new document must bring at least two bots for the move to show.
        const QString first = std::get<BotRow>(bots.rowAt(1)).name();
        botList->setFocus();
        // Focus changes arrive through the event loop, so the test waits for the window to notice.
        // Triggering at once could act on the wrong list.
        QTRY_VERIFY(main().bots_list_focused());
        // Both lists get a current row, so that only the focus decides which one Down moves.
        main().setCurrentRow(SectionId::Manual_Bots, 1);
        main().setCurrentRow(SectionId::Bots_Settings, 1);
        m_fx->action("Toolbar1_Down")->trigger();
        QCOMPARE(std::get<BotRow>(bots.rowAt(2)).name(), first);
        QCOMPARE(cvars(SectionId::Bots_Settings), (QStringList{"x", "y"}));
        trigger("MnuEdit_Bold"); // always the lower list
        QVERIFY(std::get<CvarRow>(section(SectionId::Bots_Settings).rowAt(1)).highlighted());
        cvarList->setFocus();
        QTRY_VERIFY(!main().bots_list_focused());
        m_fx->action("Toolbar1_Down")->trigger();
        QCOMPARE(cvars(SectionId::Bots_Settings), (QStringList{"y", "x"}));
        main().setCurrentRow(SectionId::Bots_Settings, 1);
        // Delete follows the focus too: y is at row 1 of the lower list, and x remains.
        trigger("MnuEdit_Delete");
        QCOMPARE(cvars(SectionId::Bots_Settings), QStringList{"x"});
    }

    void copyAndPasteAcrossSectionsAndDocuments()
    {
        showTab(1);
        fill(SectionId::Server, {"sv_a"});
        // Highlights the source row to show that the highlight stays behind when the row is
        // copied.
        section(SectionId::Server).highlight(1);
        main().setCurrentRow(SectionId::Server, 1);
        trigger("MnuEdit_Copy");
        // Pasting leaves the current row where it is, so the second paste also goes after row 1.
        trigger("MnuEdit_Paste");
        trigger("MnuEdit_Paste");
        QCOMPARE(cvars(SectionId::Server), (QStringList{"sv_a", "sv_a", "sv_a"}));
        QVERIFY(!std::get<CvarRow>(section(SectionId::Server).rowAt(2)).highlighted());
        showTab(3);
        fill(SectionId::Game, {"g_1", "g_2"});
        main().setCurrentRow(SectionId::Game, 1);
        trigger("MnuEdit_Paste");
        // The text carries no section, so a row copied from Server can be pasted into Game.
        QCOMPARE(cvars(SectionId::Game), (QStringList{"g_1", "sv_a", "g_2"}));
        // Rows but none current: nothing to paste after.
        main().forgetCurrentRow(SectionId::Game);
        prompter().expect(Kind::Information, EditingTexts::kCouldNotPaste);
        trigger("MnuEdit_Paste");
        // Another document.
        prompter().expect(Kind::YesNo, "Save changes ?", false);
        m_fx->newDocument();
        showTab(5);
        fill(SectionId::Bots_Settings, {});
        trigger("MnuEdit_Paste");
        // The copied row outlives the document it came from, and an empty section takes it as row
        // 1 without a current row.
        QCOMPARE(cvars(SectionId::Bots_Settings), QStringList{"sv_a"});
    }

    void copyOnTheMapsTabEmptiesTheClipboard()
    {
        QApplication::clipboard()->setText("another program's text");
        showTab(6);
        // There is no cvar row to copy on this tab, so the command clears the clipboard instead of
        // leaving the other program's text there.
        trigger("MnuEdit_Copy");
        QCOMPARE(QApplication::clipboard()->text(), QString());
        showTab(1);
        // Gives the paste a current row, so that the message comes from the empty clipboard and
        // not from a missing row.
        main().setCurrentRow(SectionId::Server, 1);
        prompter().expect(Kind::Information, EditingTexts::kCouldNotPaste);
        trigger("MnuEdit_Paste");
    }

    void foreignClipboardContents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("words") << 0;
        QTest::newRow("10 MB of text") << 1;
        QTest::newRow("an image") << 2;
        QTest::newRow("binary") << 3;
    }
    void foreignClipboardContents()
    {
        QFETCH(int, kind);
        QClipboard *clipboard = QApplication::clipboard();
        if (kind == 0) {
            clipboard->setText("hello world");
        } else if (kind == 1) {
            // Ten million characters and more, to check that a big foreign text is turned away
            // like a short one.
            clipboard->setText(QString(10 * 1024 * 1024, u'z'));
        } else if (kind == 2) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            clipboard->setImage(image);
        } else {
            // The clipboard takes ownership in setMimeData(), so the object must not be deleted
            // here.
            auto *data = new QMimeData;
            // The length is needed because the first byte is zero: without it the array would end
            // there and be empty.
            data->setData("application/octet-stream", QByteArray("\x00\x01\x02", 3));
            clipboard->setMimeData(data);
        }
        showTab(1);
        const int before = section(SectionId::Server).count();
        main().setCurrentRow(SectionId::Server, 1);
        main().document().setDocumentChanged(false);
        // Kinds 0 and 1 are text and are dropped silently, while the image and the binary data
        // hold no text and bring up a message. In no case is a row added.
        const bool text = kind < 2;
        if (!text)
            prompter().expect(Kind::Information, EditingTexts::kCouldNotPaste);
        trigger("MnuEdit_Paste");
        QCOMPARE(section(SectionId::Server).count(), before);
        QCOMPARE(main().document().document_changed(), text); // ignored without a word, but marked
    }

    void cfgFiles()
    {
        const QString mod = m_fx->gameFolder() + "baseq3/";
        // The file is there before the nodes are clicked, so that the list shows it once the mod
        // is chosen.
        writeBytes(mod + "server.cfg", "seta x 1\r\n");
        m_fx->clickNode(1);
        m_fx->clickNode(5);
        auto *list = main().findChild<QListWidget *>("Cfg");
        QCOMPARE(list->count(), 1);
        showTab(9);
        // Names are typed without an ending: "binds" creates binds.cfg in the mod's folder.
        auto addNamed = [this](const QString &typed) {
            whenModal([typed](QWidget *d) {
                d->findChild<QLineEdit *>("Text1")->setText(typed);
                clickButton(d, "Command1");
            });
            trigger("MnuEdit_New"); // on the CFG tab New adds a cfg file
        };
        addNamed("binds");
        addNamed("server"); // exists: listed once, not emptied
        QCOMPARE(readBytes(mod + "server.cfg"), QByteArray("seta x 1\r\n"));
        QVERIFY(QFile::exists(mod + "binds.cfg"));
        whenModal([this](QWidget *d) {
            // A path that climbs, an absolute path and an empty name all get the same message. The
            // dialog stays open after each, so Command2 is needed to close it.
            for (const char *bad : {"../../x", "/etc/passwd", ""}) {
                d->findChild<QLineEdit *>("Text1")->setText(QString::fromLatin1(bad));
                prompter().expect(Kind::Information, LaunchTexts::kGiveCfgName);
                clickButton(d, "Command1");
            }
            clickButton(d, "Command2");
        });
        trigger("MnuCfg_AddCfgFile");
        QCOMPARE(list->count(), 2);
        QVERIFY(!QFile::exists(m_fx->gameFolder() + "x.cfg"));

        // A new file goes to the end of the list; sorting by name would have put binds.cfg first.
        QCOMPARE(list->item(0)->text(), QStringLiteral("server.cfg"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("binds.cfg"));
        // Ticking a file is what puts its exec line into the generated config, which the action
        // below writes out.
        list->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(main().cfgList().tickedCfgFiles(), QStringList{"server.cfg"});
        trigger("MnuOption_Showconfigfile");
        QVERIFY(readBytes(m_fx->path("Fragkit.cfg")).contains("\r\nexec server.cfg\r\n"));

        list->setCurrentRow(1);
        trigger("MnuEdit_Edit");
        // The fake desktop records the path it is asked to open, so no real text editor starts.
        QCOMPARE(m_fx->fakes.desktop->textFiles.last(), QDir(mod).filePath("binds.cfg"));
        // Removes the file behind the program's back. The question still comes first, then the
        // message that there is no file, and the entry stays in the list.
        QFile::remove(mod + "binds.cfg");
        prompter().expect(Kind::YesNo, LaunchTexts::deleteCfgQuestion("binds.cfg"), true);
        prompter().expect(Kind::Information, LaunchTexts::kNoFileToDelete);
        trigger("MnuEdit_Delete");
        QCOMPARE(list->count(), 2);
        list->setCurrentRow(0);
        // With the file present, the same answer removes both the file and its entry.
        prompter().expect(Kind::YesNo, LaunchTexts::deleteCfgQuestion("server.cfg"), true);
        trigger("MnuCfg_DeleteCfgFile");
        QVERIFY(!QFile::exists(mod + "server.cfg"));
        QCOMPARE(list->count(), 1);
    }

    void cfgFileInAMissingModFolder()
    {
        // The mod is added to the tree only, without a folder on disk. The message is expected
        // twice, while this node and the one after it are chosen.
        const int mod = main().treeModel().addMod("Missing", "missing");
        const QString notFound = "The MOD [Missing] is not found in the [missing] directory\n\n"
                                 "1. Make a directory named [missing] on the Quake3 directory\n"
                                 "2. Copy the MOD [Missing] to this directory";
        prompter().expect(Kind::Information, notFound);
        m_fx->clickNode(mod);
        trigger("MnuFile_AddConfigFile");
        prompter().expect(Kind::Information, notFound);
        m_fx->clickNode(mod + 1);
        showTab(9);
        QCOMPARE(main().findChild<QListWidget *>("Cfg")->count(), 0);
        whenModal([this](QWidget *d) {
            d->findChild<QLineEdit *>("Text1")->setText("server");
            // The rest of the message depends on the system, so only its start is compared. The
            // dialog stays open after the failure, and no entry is added.
            prompter().expectStartingWith(Kind::Critical, "Error \n");
            clickButton(d, "Command1");
            QVERIFY(d->isVisible());
            clickButton(d, "Command2");
        });
        trigger("MnuCfg_AddCfgFile");
        QCOMPARE(main().findChild<QListWidget *>("Cfg")->count(), 0);
    }

    void layoutCommands()
    {
        m_fx = std::make_unique<GuiFixture>(QByteArray());
        // The widths are added between building the fixture and start(), so that the window finds
        // them as it starts. This is why the fixture from init() is replaced.
        writeBytes(m_fx->path("Fragkit.ini"),
                   readBytes(m_fx->path("Fragkit.ini")) +
                       "[ColumnHeaders]\r\nCommandLine_Colom_2=1234.5\r\nServer_Colom_3=x\r\n");
        QVERIFY(m_fx->start());
        m_fx->newDocument();
        const ColumnLayout &layout = main().columnLayout();
        QCOMPARE(layout.width(SectionId::CommandLine, 2), 1234.5);
        // Garbage is no chosen width: the column keeps at least its design width, wider to fit its values.
        QVERIFY(!layout.isSet(SectionId::Server, 3));
        QVERIFY(layout.width(SectionId::Server, 3) >= 2500.0);
        QVERIFY(layout.isSet(SectionId::CommandLine, 2));
        // Both widths are kept for comparison: Server's must change only after the question is
        // answered, and that of Maps must not change at all.
        const double server = layout.width(SectionId::Server, 2);
        const double maps = layout.width(SectionId::Maps, 2);
        showTab(1);
        // On another tab the command only shows a message, so the widths must be as before.
        prompter().expect(Kind::Information, ShellTexts::kOnlyOnCommandLine);
        trigger("MnuOption_SetLayout");
        QCOMPARE(layout.width(SectionId::Server, 2), server);
        showTab(0);
        prompter().expect(Kind::YesNo, ShellTexts::kMakeColumnsAlike, true);
        trigger("MnuOption_SetLayout");
        // The command line's 1234.5 is passed on as the whole number 1234. Server and Info take
        // it, while Maps keeps its own widths.
        QCOMPARE(layout.width(SectionId::Server, 2), 1234.0);
        QCOMPARE(layout.width(SectionId::Info, 2), 1234.0);
        QCOMPARE(layout.width(SectionId::Maps, 2), maps);
        trigger("MnuOption_SaveLayout");
        // Reads the stored value back with an empty default, so a key that was not written would
        // show up as an empty string.
        QCOMPARE(m_fx->context().store.read("ColumnHeaders", "PB_Colom_2", "", 100), QStringLiteral("1234"));
        // Reset also writes the store: 3000 replaces 1234 without another SaveLayout.
        trigger("MnuOption_ResetLayout");
        QCOMPARE(m_fx->context().store.read("ColumnHeaders", "PB_Colom_2", "", 100), QStringLiteral("3000"));
        QCOMPARE(m_fx->context().store.read("ColumnHeaders", "Maps_Colom_6", "", 100),
                 QStringLiteral("1000"));
    }

    void theCvarEditorKeepsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Completion would turn this into a longer listed name. It must be stored just as typed.
        QTest::newRow("the start of a listed name") << "sv_master"
                                                    << "sv_master";
        QTest::newRow("a listed name in other case") << "SV_HostName"
                                                     << "sv_hostname";
    }
    void theCvarEditorKeepsWhatIsTyped()
    {
        QFETCH(QString, typed);
        showTab(1);
        fill(SectionId::Server, {});
        QString shown;
        QString description;
        // Capturing by reference works because the handler runs inside trigger() below, while
        // these variables still exist.
        whenModal([&](QWidget *dialog) {
            auto *box = dialog->findChild<QComboBox *>("Cmb_Cvar");
            box->setFocus();
            // Sends real key presses, so that completion gets its chance to interfere. Setting the
            // text directly, as the other tests do, would go round it.
            QTest::keyClicks(box, typed);
            // Leaving the box must not complete or re-case the text.
            dialog->findChild<QLineEdit *>("TxtValue")->setFocus();
            QTest::keyClick(dialog->findChild<QLineEdit *>("TxtValue"), Qt::Key_1);
            shown = box->currentText();
            clickButton(dialog, "Command1");
            description = dialog->findChild<QLineEdit *>("TxtDescription")->text();
            clickButton(dialog, "Cmd_Ok");
        });
        trigger("MnuEdit_New");
        QCOMPARE(shown, typed);
        QCOMPARE(description, typed);
        // value(0) gives an empty string when no row was added, so the comparison fails instead of
        // reading past the end.
        QTEST(cvars(SectionId::Server).value(0), "stored");
    }

    void columnWidthsThroughTheRealHeaders()
    {
        m_fx = std::make_unique<GuiFixture>(QByteArray());
        // As in layoutCommands(), the widths must be in the file before start().
        writeBytes(m_fx->path("Fragkit.ini"), readBytes(m_fx->path("Fragkit.ini")) +
                                                  "[ColumnHeaders]\r\nCommandLine_Colom_2=1440\r\n"
                                                  "Server_Colom_2=1e300\r\n");
        QVERIFY(m_fx->start());
        m_fx->newDocument();
        auto *commandLine = main().findChild<QTreeView *>("CommandLine");
        auto *server = main().findChild<QTreeView *>("Server");
        const int dpi = main().logicalDpiX();
        // The view counts columns from 0 and the layout from 1, so view column 1 is layout column
        // 2. Comparing with the screen's dpi keeps the test valid at any resolution.
        QCOMPARE(commandLine->columnWidth(1), dpi); // 1440 twips are one inch
        // A hand-edited huge width is capped, and the header shows it without overflow.
        QCOMPARE(main().columnLayout().width(SectionId::Server, 2), ColumnLayout::kMaxWidth);
        QVERIFY(server->columnWidth(1) > 0);
        QVERIFY(server->columnWidth(1) <= server->header()->maximumSectionSize());
        // A width the user drags is kept in twips.
        commandLine->header()->resizeSection(1, dpi * 2);
        QCOMPARE(main().columnLayout().width(SectionId::CommandLine, 2), 2880.0);
    }

    // A setup built with the editor alone reaches the generated config.
    void aSetupBuiltByHandReachesTheConfig()
    {
        showTab(1);
        fill(SectionId::Server, {});
        whenEditorOpens("sv_hostname", "My Server");
        trigger("MnuEdit_New");
        showTab(3);
        // A new document can already have rows in this section, so one is made current for New to
        // insert after.
        main().setCurrentRow(SectionId::Game, 1);
        whenEditorOpens("g_gravity", "400");
        trigger("MnuEdit_New");
        trigger("MnuOption_Showconfigfile");
        const QByteArray cfg = readBytes(m_fx->path("Fragkit.cfg"));
        // The line breaks on both sides pin down the whole line, including the blank after the
        // closing quote.
        QVERIFY(cfg.contains("\r\nset sv_hostname \"My Server\" \r\n"));
        QVERIFY(cfg.contains("\r\nset g_gravity \"400\" \r\n"));
    }
};

QTEST_MAIN(TstListCommands)
#include "tst_ListCommands.moc"
