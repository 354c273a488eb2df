// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BuildInfo.h"
#include "shell/FragkitWindows.h"
#include "shell/MainWindow.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"
#include "web/WebTexts.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

class TstWebWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theVersionInTheProgramsForm()
    {
        QCOMPARE(program_version(), QStringLiteral("6.00"));
        // Paths such as "/updates/updates.dat" bring their own slash, so one at the end of the
        // base would double it.
        QVERIFY(!HomeBaseUrl().endsWith(u'/'));
    }

    void theAboutBoxOpensTheWebSite()
    {
        GuiFixture fx;
        QVERIFY(fx.start());
        QString version;
        // Registered before the action, since a modal dialog holds up trigger(). The version text
        // is copied out while the dialog is open and compared afterwards.
        whenModalNamed("Frm_About", [&](QWidget *d) {
            version = d->findChild<QLabel *>("LBLversion")->text();
            QTest::mouseClick(d->findChild<QLabel *>("Label4"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        });
        fx.action("MnuHelp_About")->trigger();
        QCOMPARE(version, QStringLiteral("Version 6.00"));
        // Comparing the whole list also catches an address opened twice.
        QCOMPARE(fx.fakes.desktop->urls, QStringList{HomeBaseUrl()});
    }

    void withoutTheSiteTheUpdateWindowSaysSoTwice()
    {
        // The build's web site is not reached from the tests: a failed connection is
        // reported by the download and once more by the window, which then closes.
        GuiFixture fx("Access=Proxy\r\nProxy=127.0.0.1\r\nPort=1\r\nTimeout=2\r\n");
        QVERIFY(fx.start());
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.action("MnuHelp_SearchForNewVersion")->trigger();
        QVERIFY(fx.fakes.prompter->allAnswered());
        // The window must be hidden but still exist, as findChild has to return it here.
        QVERIFY(!fx.main().findChild<QWidget *>("Frm_Update")->isVisible());
    }

    void theUpdateWindowSaysItIsChecking()
    {
        // A proxy that takes the connection and says nothing: the window waits.
        QTcpServer proxy;
        // No port is given, so the system picks a free one, which goes into the settings as %1.
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        GuiFixture fx(QStringLiteral("Access=Proxy\r\nProxy=127.0.0.1\r\nPort=%1\r\nTimeout=10\r\n")
                          .arg(proxy.serverPort())
                          .toLatin1());
        QVERIFY(fx.start());
        QString shown;
        bool visible = false;
        // Runs while trigger() is still waiting for the fetch, the moment at which the checking
        // text can be read.
        connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
            QTcpSocket *client = proxy.nextPendingConnection();
            auto *window = fx.main().findChild<QWidget *>("Frm_Update");
            visible = window && window->isVisible();
            // If the window is not found, visible stays false and the QVERIFY below fails instead
            // of a null pointer being used.
            if (window)
                shown = window->findChild<QPlainTextEdit *>("Txtupdate")->toPlainText();
            client->abort(); // the fetch fails now
        });
        // The aborted connection is reported twice, as in the test above.
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fx.action("MnuHelp_SearchForNewVersion")->trigger();
        QVERIFY(visible);
        QCOMPARE(shown, WebTexts::kChecking);
    }
};

QTEST_MAIN(TstWebWindows)
#include "tst_WebWindows.moc"
