// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentTexts.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "shell/ShellTexts.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

// Drives the settings dialog as a user would and checks the widgets, the bytes of Fragkit.ini and
// the signals sent. A test calls start() first, because the fixture behind dialog() and control()
// does not exist before that and its settings text differs from test to test. Messages and file
// dialogs are answered from a script, so an expected message or file is queued before the click
// that brings it up. After each test cleanup() fails if a queued message never appeared, then
// drops the fixture.
class TstSettingsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> m_fx;
    SettingsDialog &dialog() { return m_fx->windows().settings(); }
    template <typename T> T *control(const char *name)
    {
        // The lookup goes by object name and type together. A wrong name or a wrong type gives
        // null, which the callers dereference unchecked.
        return dialog().findChild<T *>(QString::fromLatin1(name));
    }
    void start(const QByteArray &settings = {})
    {
        m_fx = std::make_unique<GuiFixture>(settings);
        QVERIFY(m_fx->start());
    }

private Q_SLOTS:
    // Moves Qt's standard locations to test folders, so that a run leaves the user's own settings
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        // Has to come before the reset, because the prompter is reached through the fixture.
        QVERIFY2(m_fx->fakes.prompter->allAnswered(), "a message the test expected was not shown");
        m_fx.reset();
    }

    // The last two columns are the expected states of Option1 and Option2, not what is stored.
    // Stored as True and True they come out as false and true, so Option2 wins; stored as False
    // and False neither is checked.
    void optionPairShowsTheStoredChoice_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("exit");
        QTest::newRow("defaults") << QByteArray() << true << false;
        QTest::newRow("both true") << QByteArray("Option1=True\r\nOption2=True\r\n") << false << true;
        QTest::newRow("both false") << QByteArray("Option1=False\r\nOption2=False\r\n") << false << false;
    }
    void optionPairShowsTheStoredChoice()
    {
        QFETCH(QByteArray, settings);
        start(settings);
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(control<QRadioButton>("Option1")->isChecked(), "minimise");
        QTEST(control<QRadioButton>("Option2")->isChecked(), "exit");
    }

    void okWritesEverySettingInOrder()
    {
        // An access type the combo box does not know: the box falls back to Default, while the
        // stored text has to come through Ok unchanged.
        start("Access=Carrier pigeon\r\nTimeout=45\r\n");
        QCOMPARE(control<QComboBox>("Access")->currentText(), QStringLiteral("Default"));
        control<QLineEdit>("Txt_Cvar_String")->setText(QString());
        control<QCheckBox>("Check3")->setChecked(true);
        // The value itself consists of equals signs. The line becomes "Sep1===": the first sign
        // ends the key, the other two are the value.
        control<QLineEdit>("TxtSep1")->setText("==");
        QSignalSpy restart(&dialog(), &SettingsDialog::restartRequired);
        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        // No Internet setting had the focus here, so Ok must not ask for a restart. The comparison
        // that follows covers the whole file, so key order, CR LF endings and empty values such as
        // "Proxy=" all count.
        QCOMPARE(restart.count(), 0);
        // The unknown access type is kept until the user picks another.
        FRAGKIT_COMPARE_BYTES(
            readBytes(m_fx->path("Fragkit.ini")),
            "[Fragkit]\r\nQuake3Path=" + m_fx->gameFolder().toUtf8() +
                "\r\nAccess=Carrier pigeon\r\nTimeout=45\r\nMessage=1\r\nGrid=0\r\nSave=1\r\n"
                "Option1=True\r\nOption2=False\r\nProxy=\r\nPort=\r\nSep1===\r\n"
                "Sep2=----------------------------------------\r\nCvarString=\r\n");
        // The settings in memory must have taken the change too, not just the file.
        QVERIFY(dialog().settings().Save);
    }

    // Takes both answers to the question in turn: agreeing leads to the file dialog, declining
    // ends the program.
    void okWithoutAGameAsksAndBrowses()
    {
        start();
        const QByteArray before = readBytes(m_fx->path("Fragkit.ini"));
        control<QLineEdit>("TxtQuake3Path")->setText("/nowhere/");
        m_fx->fakes.prompter->expect(Kind::OkCancel, ShellTexts::kNoGameFolderQuestion, true);
        // The dialog answers with a file, and the box must end up with its folder alone.
        // gameFolder() already ends in a separator, so the two parts join without one.
        m_fx->fakes.fileDialogs->answer(m_fx->gameFolder() + "Quake3.exe");
        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        QCOMPARE(m_fx->fakes.prompter->shown.first().icon, Prompter::Icon::Question);
        QCOMPARE(control<QLineEdit>("TxtQuake3Path")->text(), m_fx->gameFolder());
        QCOMPARE(readBytes(m_fx->path("Fragkit.ini")), before); // nothing written yet

        // The first round put a good folder in the box, so a bad one is needed again to bring the
        // question back.
        control<QLineEdit>("TxtQuake3Path")->setText("/nowhere/");
        // Connected before the click, since a spy records just the signals sent after it was made.
        QSignalSpy ended(&m_fx->windows().main(), &MainWindow::endRequested);
        m_fx->fakes.prompter->expect(Kind::OkCancel, ShellTexts::kNoGameFolderQuestion, false);
        m_fx->fakes.prompter->expect(Kind::Critical, ShellTexts::kNoGameFolderEnd);
        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
    }

    void separatorsRefuseWhatADocumentCannotHold_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // U+00A4 does exist in Windows-1252, so this row can fail only because of its role as
        // field separator. The next row covers the characters the encoding lacks.
        QTest::newRow("field separator") << "TxtSep1"
                                         << "--\u00A4--";
        QTest::newRow("outside Windows-1252") << "TxtSep2"
                                              << "\u2500\u2500";
    }
    void separatorsRefuseWhatADocumentCannotHold()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        start();
        const QByteArray before = readBytes(m_fx->path("Fragkit.ini"));
        // The dialog must be on screen first, or the later isVisible() could not tell a refused Ok
        // from one that closed it.
        dialog().show();
        control<QLineEdit>(box.toLatin1().constData())->setText(text);
        m_fx->fakes.prompter->expect(Kind::Information, DocumentTexts::kUnstorableText);
        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(dialog().isVisible());
        QCOMPARE(readBytes(m_fx->path("Fragkit.ini")), before);
    }

    void aGameFolderTheSettingsFileCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // 1 + 120 + 1 = 122 characters, the number the expected message quotes.
        const QString longFolder = "/" + QString(120, u'q') + "/";
        QTest::newRow("longer than 100 characters") << longFolder << ShellTexts::gameFolderTooLong(122);
        QTest::newRow("outside Windows-1252")
            << QStringLiteral("/spiele/\u65E5/") << ShellTexts::kGameFolderUnstorable;
    }
    void aGameFolderTheSettingsFileCannotHoldIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        start();
        // The program name is added to the picked path but does not count: the message speaks of
        // 122 characters, the folder alone.
        m_fx->fakes.fileDialogs->answer(folder + "ioq3ded");
        m_fx->fakes.prompter->expect(Kind::Information, message);
        QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
        // A refused pick leaves the former folder in the box.
        QCOMPARE(control<QLineEdit>("TxtQuake3Path")->text(), m_fx->gameFolder());
        // Typed into the box the same way: Ok says why.
        control<QLineEdit>("TxtQuake3Path")->setText(folder.left(100));
        if (folder.size() <= 100) {
            m_fx->fakes.prompter->expect(Kind::Information, message);
            QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        }
    }

    void theGameFolderQuestionLeadsToAHint()
    {
        start();
        control<QLineEdit>("TxtQuake3Path")->setText("/nowhere/");
        auto *hint = control<QLabel>("LblChooseGame");
        QVERIFY(!hint->isVisible());
        // Starts as false, so the test also fails if no modal dialog ever comes up. The lambda
        // just records what it saw, because a QVERIFY inside it would leave the lambda and not the
        // test.
        bool shown = false;
        m_fx->fakes.prompter->expect(Kind::OkCancel, ShellTexts::kNoGameFolderQuestion, true);
        // Must be set up before checkGameFolder(), since the dialog has opened and closed again by
        // the time that call returns.
        whenModal([&](QWidget *d) {
            shown = hint->isVisible() && hint->text() == ShellTexts::kChooseGameFolder;
            // A valid folder lets Ok go through without the question being asked a second time,
            // for which no answer is queued.
            d->findChild<QLineEdit *>("TxtQuake3Path")->setText(m_fx->gameFolder());
            QTest::mouseClick(d->findChild<QPushButton *>("Command2"), Qt::LeftButton);
        });
        m_fx->windows().main().checkGameFolder();
        QVERIFY(shown);
        QVERIFY(!hint->isVisible());
    }

    // Giving the box the focus is enough; its text stays as it was. Ok must still show the message
    // and ask the main window to end.
    void touchingAnInternetSettingRestarts()
    {
        start();
        dialog().show();
        // A window can take the focus only once it is exposed, and the focus itself may arrive
        // later, hence the retrying check below.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
        control<QLineEdit>("Timeout")->setFocus();
        QTRY_VERIFY(control<QLineEdit>("Timeout")->hasFocus());
        QSignalSpy ended(&m_fx->windows().main(), &MainWindow::endRequested);
        m_fx->fakes.prompter->expect(Kind::Information, ShellTexts::kInternetChanged);
        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QVERIFY(QFile::exists(m_fx->path("Menu.dat")));
    }

    void gridLinesOnEveryListButPunkBuster()
    {
        start();
        // There is no click on Ok: ticking the box must reach the lists at once.
        control<QCheckBox>("Check2")->setChecked(true);
        MainWindow &main = m_fx->windows().main();
        for (const char *name : {"CommandLine", "Server", "Manual_Bots", "Maps", "Info"})
            QVERIFY2(main.findChild<QTreeView *>(QString::fromLatin1(name))->property("gridLines").toBool(),
                     name);
        QVERIFY(!main.findChild<QTreeView *>("pb")->property("gridLines").toBool());
    }
};

QTEST_MAIN(TstSettingsDialog)
#include "tst_SettingsDialog.moc"
