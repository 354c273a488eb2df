// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotsTexts.h"
#include "bots/InternetBotDatabase.h"
#include "bots/InternetBotDatabaseDialog.h"
#include "bots/LocalBotDatabase.h"
#include "document/ConfigDocument.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"
#include "web/HttpServer.h"
#include "web/WebTexts.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

namespace {
const QString X = QStringLiteral("\u00A4");
}

// Checks the bot collections fetched over HTTP: first the parsing of the index and of one
// collection from raw bytes, then the window itself against a local server, and last a server that
// cannot be reached. The window tests each build their own fixture and point the window at a test
// address before opening it. What is added there must reach the document and the local collection.
class TstInternetBotDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void indexNames()
    {
        // A name from the index becomes a file name in the copies' folder, so anything with a
        // slash or backslash, the dot names, the empty line and the field separator are dropped.
        // ID lines are no names, wherever they stand. Repeats are kept.
        const QByteArray index = crlf({"ID=dblist.bin", "good.txt", "../BotBase.dat", "/etc/passwd", "a/b",
                                       "a\\b", "", ".", "..", "x" + X + "y", "ID=dblist.bin", "good.txt"});
        QCOMPARE(InternetBotDatabase::collectionNames(index), (QStringList{"good.txt", "good.txt"}));
    }

    void collectionLines()
    {
        // Eight lines: the ID line counts as nothing, two are bots and five are skipped. Skipped
        // are the short and the empty line, a ";" in the model, quotes in the name and a ";" in
        // the delay. The last line has a sixth field, which is dropped while its bot is kept.
        const QByteArray file = crlf(
            {"ID=c.txt", "^1A" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20", "short" + X + "line",
             "", "x" + X + "sarge;set rconpassword x" + X + "4" + X + "red" + X + "0",
             "\"q\"" + X + "Sarge" + X + "4" + X + "red" + X + "0",
             "d" + X + "Sarge" + X + "4" + X + "red" + X + "0;set rconpassword x",
             "B" + X + "Visor" + X + "I Can Win" + X + "blue" + X + "0" + X + "extra"});
        const auto c = InternetBotDatabase::readCollection(file, "c.txt");
        QCOMPARE(c.bots.size(), 2);
        QCOMPARE(c.bots[1], (BotEntry{"B", "Visor", "I Can Win", "blue", "0"}));
        QCOMPARE(c.skipped, 5);
    }

    void theWindowListsFetchesAndCopies()
    {
        // Declared before the fixture, so it is destroyed after it and can answer for as long as
        // the window exists.
        HttpServer server;
        server.route("/botdatabase/dblist.bin",
                     {200, crlf({"ID=dblist.bin", "clan.txt", "../BotBase.dat"}), 0, {}});
        server.route("/botdatabase/clan.txt",
                     {200,
                      crlf({"ID=clan.txt", "^1A" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20",
                            "bad;x" + X + "Sarge" + X + "Hardcore" + X + "red" + X + "20"}),
                      0,
                      {}});
        GuiFixture fx("Access=Direct\r\n");
        QVERIFY(fx.start());
        // Must come before the window opens, because the index is requested on opening.
        fx.windows().internetBots().setBaseUrl(server.base());
        fx.main().show();
        const int document = fx.newDocument();
        Q_UNUSED(document);
        SectionModel &bots = *fx.main().document().section(SectionId::Manual_Bots);
        // A new document may bring bots of its own; the count below should hold only the one added
        // here.
        bots.clear();
        QStringList names;
        QString caption;
        QString skipped;
        bool redName = false;
        // The window shows at once and lists the index when it has come.
        std::function<void(QWidget *)> whenListed = [&](QWidget *d) {
            auto *list = d->findChild<QListWidget *>("DBList");
            // An empty list means the index has not arrived. The callback then arms itself again
            // and returns, which lets the event loop go on and the reply come in.
            if (list->count() == 0) {
                whenModalNamed("Frm_InetBotDatabase", whenListed);
                return;
            }
            for (int i = 0; i < list->count(); ++i)
                names.append(list->item(i)->text());
            // The click fetches the collection, and it must be loaded by the time the click
            // returns: the caption is read straight after it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            caption = d->windowTitle();
            skipped = d->findChild<QLabel *>("LblSkipped")->text();
            auto *view = d->findChild<QTreeView *>("InternetBots");
            view->setCurrentIndex(view->model()->index(0, 1));
            redName = view->model()->rowCount() > 0 && drawsRed(view, view->model()->index(0, 1));
            // Without a bot there is nothing to add. The window is closed all the same, so that
            // trigger() returns and the checks below fail instead of the test hanging.
            if (view->model()->rowCount() == 0) {
                QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
                return;
            }
            // The same chosen bot goes to the document first and then to the local collection.
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAdd"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdAddToLocal"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("CmdCancel"), Qt::LeftButton);
        };
        whenModalNamed("Frm_InetBotDatabase", whenListed);
        fx.action("MnuBots_AddBotFromInternetDatabase")->trigger();
        // "../BotBase.dat" from the index is not offered.
        QCOMPARE(names, QStringList{"clan.txt"});
        QCOMPARE(caption, QStringLiteral("Internet Bot Database (1) Bots found"));
        // The skipped line is the one whose name holds ";".
        QVERIFY(skipped.startsWith("1 lines"));
        QVERIFY(redName); // "^1A" drawn red
        QCOMPARE(bots.count(), 1);
        QCOMPARE(std::get<BotRow>(bots.rowAt(1)).name(), QStringLiteral("^1A"));
        QCOMPARE(fx.windows().localBots().count(), 1);
        // The collections' copies live apart from the program's own files.
        QVERIFY(QFile::exists(fx.path("botdatabases/clan.txt")));
        // The bot added to the local collection is still only in memory here, since that file is
        // written when the main window closes.
        QVERIFY(!QFile::exists(fx.path("BotBase.dat")));
    }

    void aFailedFetchSaysSoAndCloses()
    {
        GuiFixture fx("Access=Direct\r\n");
        QVERIFY(fx.start());
        // A port of this machine where nothing is expected to listen, so the connection is refused
        // without waiting for a network.
        fx.windows().internetBots().setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        // Two messages are expected from the one command; allAnswered() below fails if only one
        // comes.
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.action("MnuDatabase_InternetBotDatabase")->trigger();
        QVERIFY(fx.fakes.prompter->allAnswered());
        // After the failure the window must not stay open with an empty list.
        QVERIFY(!fx.windows().internetBots().isVisible());
    }
};

QTEST_MAIN(TstInternetBotDatabase)
#include "tst_InternetBotDatabase.moc"
