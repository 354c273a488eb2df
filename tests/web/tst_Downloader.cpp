// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"
#include "support/FailingWrites.h"
#include "support/FakeServices.h"
#include "support/TestSupport.h"
#include "web/Downloader.h"
#include "web/HttpServer.h"
#include "web/WebTexts.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace TestSupport;
using Kind = ScriptedPrompter::Kind;

// Runs Downloader::DownloadFile against small local servers and checks the returned verdict, the
// messages that reach the scripted prompter and, in some tests, the file left in the work folder.
// A message is expected before the call that raises it, and allAnswered() is checked after. The
// work folder is shared by the tests and not emptied between them, so a test that looks at a file
// there either writes it first or uses a name of its own.
class TstDownloader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString local(const QString &name) const { return QDir(m_work.path()).filePath(name); }

    // The starting point that tests copy and then change. The values are text, which lets a test
    // put in a time-out or port that is no number.
    static Settings direct()
    {
        Settings s;
        s.Access = QStringLiteral("Direct");
        s.Timeout = QStringLiteral("5");
        return s;
    }

private Q_SLOTS:
    // Test mode points the standard paths at separate test locations, so the user's own settings
    // and data stay untouched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void responses_data()
    {
        // The verdict and the message are separate columns because they differ: a stored body with
        // the wrong first line returns false without a message, while an empty answer returns
        // false with one.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("message");
        QTest::newRow("the file") << 200 << QByteArray("ID=updates.dat\r\nA\r\n") << true << false;
        QTest::newRow("CR alone ends the line") << 200 << QByteArray("ID=updates.dat\rA") << true << false;
        QTest::newRow("an error page is stored and fails")
            << 404 << QByteArray("<html>gone</html>") << false << false;
        QTest::newRow("LF alone does not end the line")
            << 200 << QByteArray("ID=updates.dat\nA\n") << false << false;
        QTest::newRow("case matters") << 200 << QByteArray("ID=Updates.dat\r\n") << false << false;
        // Status 200 is not enough: with no bytes at all the transfer counts as failed and is
        // announced.
        QTest::newRow("an empty answer") << 200 << QByteArray() << false << true;
    }
    void responses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(bool, message);
        HttpServer server;
        server.route("/updates/updates.dat", {status, body, 0, {}});
        auto [services, fakes] = FakeServices::make();
        // The older copy makes the last comparison meaningful: its text must have given way to the
        // new body, even in the rows where DownloadFile returns false.
        writeBytes(local("updates.dat"), "an older copy");
        if (message)
            fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        Downloader downloader(*services.prompter);
        QCOMPARE(downloader.DownloadFile(server.base(), "/updates/updates.dat", "updates.dat", direct(),
                                         m_work.path(), nullptr),
                 accepted);
        QVERIFY(fakes.prompter->allAnswered());
        // Checked for rejected rows too, so the 404 page must be on disk exactly as it was sent.
        QCOMPARE(readBytes(local("updates.dat")), body);
    }

    // The one column picks the special case and also names the path and the file: "slow" asks for
    // /slow and saves as slow.
    void failuresOfTheTransfer_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("no server") << "refused";
        QTest::newRow("too slow") << "slow";
        QTest::newRow("a redirect loop") << "loop";
        QTest::newRow("a redirect away from http") << "ftp";
        QTest::newRow("a body over 16 MiB") << "large";
        QTest::newRow("a time-out that is no number") << "timeout";
        QTest::newRow("a proxy without a port") << "proxy";
    }
    void failuresOfTheTransfer()
    {
        QFETCH(QString, what);
        HttpServer server;
        // The answer comes after 3000 ms, while this row lowers Timeout to 1.
        server.route("/slow", {200, "ID=slow\r\n", 3000, {}});
        server.route("/loop", {302, {}, 0, "/loop"});
        server.route("/ftp", {302, {}, 0, "ftp://127.0.0.1/ftp"});
        // 17 * 1024 * 1024 is 17,825,792 bytes, against a limit of 16,777,216. The ID line is
        // correct, so the size is what must fail the transfer.
        server.route("/large", {200, "ID=large\r\n" + QByteArray(17 * 1024 * 1024, 'x'), 0, {}});
        // This route and the two after it hold an acceptable answer. If the bad setting or address
        // were ignored, the download would succeed and the test would fail.
        server.route("/timeout", {200, "ID=timeout\r\n", 0, {}});
        server.route("/proxy", {200, "ID=proxy\r\n", 0, {}});
        server.route("/refused", {200, "ID=refused\r\n", 0, {}});
        Settings settings = direct();
        QString base = server.base();
        if (what == "refused")
            base = QStringLiteral("http://127.0.0.1:1");
        if (what == "slow")
            settings.Timeout = QStringLiteral("1");
        if (what == "timeout")
            settings.Timeout = QStringLiteral("soon");
        if (what == "proxy") {
            settings.Access = QStringLiteral("Proxy");
            settings.Proxy = QStringLiteral("127.0.0.1");
            // An empty port with Access set to Proxy must fail rather than fall back to a direct
            // connection, which would reach the /proxy route.
            settings.Port = QString();
        }
        auto [services, fakes] = FakeServices::make();
        fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        Downloader downloader(*services.prompter);
        QVERIFY(!downloader.DownloadFile(base, "/" + what, what, settings, m_work.path(), nullptr));
        QVERIFY(fakes.prompter->allAnswered());
    }

    void redirectsAreFollowedUpToFive_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }
    // With hops = 2, /hop2 answers with the relative "hop1", and /hop1 with the absolute address
    // of /moved: two redirects, then the file. With hops = 1 only the absolute form is used.
    void redirectsAreFollowedUpToFive()
    {
        QFETCH(int, hops);
        QFETCH(bool, accepted);
        HttpServer server;
        // /hop6 -> /hop5 -> ... -> /hop1 -> the file; the relative and absolute forms both.
        for (int i = hops; i >= 1; --i)
            server.route("/hop" + QByteArray::number(i),
                         {301,
                          {},
                          0,
                          i == 1 ? server.base().toLatin1() + "/moved" : "hop" + QByteArray::number(i - 1)});
        // The ID line matches the file name passed to DownloadFile, "moved", and not the /hop path
        // that was asked for.
        server.route("/moved", {200, "ID=moved\r\n", 0, {}});
        auto [services, fakes] = FakeServices::make();
        if (!accepted)
            fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        Downloader downloader(*services.prompter);
        QCOMPARE(downloader.DownloadFile(server.base(), "/hop" + QString::number(hops), "moved", direct(),
                                         m_work.path(), nullptr),
                 accepted);
        QVERIFY(fakes.prompter->allAnswered());
    }

    // A download begun over https is never taken over plain http.
    void neverDownFromHttpsToHttp()
    {
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            QSKIP(
                "openssl is not installed (Debian package openssl): the test makes its certificate with it");
        if (!QSslSocket::supportsSsl())
            QSKIP("this Qt has no TLS backend");
        // A certificate of the test's own for 127.0.0.1, which the client is told to trust.
        QTemporaryDir keys;
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                  keys.filePath("key.pem"), "-out", keys.filePath("cert.pem"), "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        const QList<QSslCertificate> certificate = QSslCertificate::fromPath(keys.filePath("cert.pem"));
        // An unreadable file gives an empty list, so this must come before first() is called.
        QCOMPARE(certificate.size(), 1);
        QFile keyFile(keys.filePath("key.pem"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate.first());
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        // The default configuration is shared by the whole process. This copy is what the guard
        // puts back, also when a failed QVERIFY leaves the function early.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate.first());
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });

        HttpServer plain;
        plain.route("/notes", {200, "ID=notes\r\n", 0, {}});
        HttpServer secure(&tls);
        secure.route("/good", {200, "ID=good\r\n", 0, {}});
        // The redirect leads to a plain server that holds an acceptable file, so following it
        // would make the download succeed.
        secure.route("/down", {302, {}, 0, plain.base().toLatin1() + "/notes"});
        auto [services, fakes] = FakeServices::make();
        Downloader downloader(*services.prompter);
        // https itself works here, so the redirect below is reached.
        QVERIFY(downloader.DownloadFile(secure.base(), "/good", "good", direct(), m_work.path(), nullptr));
        // Expected only now, since the https download before it must succeed without a message.
        fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        QVERIFY(!downloader.DownloadFile(secure.base(), "/down", "notes", direct(), m_work.path(), nullptr));
        // The return value alone could hide a request whose answer was thrown away. Zero requests
        // shows that the plain server was never asked.
        QCOMPARE(plain.requests, 0);
        QVERIFY(fakes.prompter->allAnswered());
    }

    void aCopyCutShortByAFullDiskIsNotKept()
    {
        // The ID line fits before the disk is full; the rest does not.
        HttpServer server;
        // The body is 8 bytes of ID line plus 2000 more, 2008 in all, against the limit of 100 set
        // below.
        server.route("/big", {200, "ID=big\r\n" + QByteArray(2000, 'x'), 0, {}});
        auto [services, fakes] = FakeServices::make();
        fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        Downloader downloader(*services.prompter);
        {
            FileSizeLimit limit(100);
            QVERIFY(!downloader.DownloadFile(server.base(), "/big", "big", direct(), m_work.path(), nullptr));
        }
        QVERIFY(fakes.prompter->allAnswered());
        // Unlike the complete 404 page in responses(), which stays stored, a partial copy must not
        // be left behind.
        QVERIFY(!QFile::exists(local("big")));
    }

    void aSecondRequestWhileOneWaitsIsRefused()
    {
        HttpServer server;
        // The delay of 1000 ms keeps the first request waiting when the timer fires after 100 ms.
        server.route("/slow", {200, "ID=slow\r\n", 1000, {}});
        auto [services, fakes] = FakeServices::make();
        Downloader downloader(*services.prompter);
        // The refusal cancels the running transfer, which then fails in its turn.
        fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        fakes.prompter->expect(Kind::Information, WebTexts::kTransferFailed);
        // Starts as true so that the check below fails if the timer's function never runs or stops
        // at its own QVERIFY, which returns only from the lambda.
        bool second = true;
        // The test itself does not go back to the event loop, so this runs from inside the outer
        // DownloadFile call while that call waits for its answer.
        QTimer::singleShot(100, [&] {
            QVERIFY(downloader.isBusy());
            second =
                downloader.DownloadFile(server.base(), "/slow", "other", direct(), m_work.path(), nullptr);
        });
        QVERIFY(!downloader.DownloadFile(server.base(), "/slow", "slow", direct(), m_work.path(), nullptr));
        QVERIFY(!second);
        // Both calls have returned by now, and neither the refusal nor the cancelled transfer may
        // leave the downloader marked as busy.
        QVERIFY(!downloader.isBusy());
        QVERIFY(fakes.prompter->allAnswered());
    }

    void updateNotes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("headed by the version")
            << QByteArray("ID=updates.dat\r\nA\r\nB\r\n") << "You have Fragkit version 6.00\n\nA\nB\n";
        // Each ID line is replaced, not just the first, so the heading and its blank line appear
        // twice.
        QTest::newRow("a second ID line")
            << QByteArray("ID=updates.dat\r\nA\r\nID=updates.dat\r\n")
            << "You have Fragkit version 6.00\n\nA\nYou have Fragkit version 6.00\n\n";
        // A CR alone ends the ID line here too, and the last line gains a line end that the file
        // did not have.
        QTest::newRow("HTML stays text")
            << QByteArray("ID=updates.dat\r<b>bold</b>") << "You have Fragkit version 6.00\n\n<b>bold</b>\n";
    }
    void updateNotes()
    {
        QFETCH(QByteArray, file);
        // QTEST compares with the "shown" column of the current row, which is why that column is
        // not fetched.
        QTEST(updateNotesText(file), "shown");
    }

    void throughAProxyOnAHighPort()
    {
        HttpServer proxy;
        proxy.route("/updates/updates.dat", {200, "ID=updates.dat\r\n", 0, {}});
        Settings settings = direct();
        settings.Access = QStringLiteral("Proxy");
        settings.Proxy = QStringLiteral("127.0.0.1");
        settings.Port = QString::number(proxy.port()); // often above 32767
        auto [services, fakes] = FakeServices::make();
        Downloader downloader(*services.prompter);
        // Names under .invalid do not resolve, so success means that the request went to the
        // proxy. The server cuts the whole address down to /updates/updates.dat before it looks up
        // the route.
        QVERIFY(downloader.DownloadFile(QStringLiteral("http://updates.invalid"), "/updates/updates.dat",
                                        "updates.dat", settings, m_work.path(), nullptr));
        QCOMPARE(proxy.requests, 1);
        // Direct passes the proxy by, whatever it holds.
        settings.Access = QStringLiteral("Direct");
        // Proxy still holds an address and the port is now unusable, so the download succeeds only
        // if both are ignored.
        settings.Port = QStringLiteral("no number");
        QVERIFY(downloader.DownloadFile(proxy.base(), "/updates/updates.dat", "updates.dat", settings,
                                        m_work.path(), nullptr));
    }
};

QTEST_MAIN(TstDownloader)
#include "tst_Downloader.moc"
