// SPDX-License-Identifier: GPL-3.0-or-later
// The SDK client against a stand-in sidecar on 127.0.0.1: what it sends, and
// how it rides out a sidecar that fails, says nothing, is gone or redirects.
#include "launch/AgonesSdk.h"
#include "support/FakeSidecar.h"

#include <QSignalSpy>
#include <QTest>

// The network tests start a FakeSidecar, point an AgonesSdk at its port and let the event loop run
// until idle() or a signal tells that the work is done. They then compare the calls the sidecar
// recorded. Requests only queue work, so nothing can be checked before the loop has run. The label
// and port tests need no sidecar, as they call static functions with tables of input.
class TstAgonesSdk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCallsAndTheirBodies()
    {
        FakeSidecar sidecar;
        AgonesSdk sdk(sidecar.port());
        sdk.ready();
        sdk.health();
        sdk.setLabel("map", "q3dm17");
        sdk.setLabel("players", "3");
        QTRY_VERIFY(sdk.idle());
        // Calls go out in the order they were asked for, which lets the checks below use fixed
        // positions.
        QCOMPARE(sidecar.calls.size(), 4);
        QCOMPARE(sidecar.calls[0].method, "POST");
        QCOMPARE(sidecar.calls[0].path, "/ready");
        QCOMPARE(sidecar.calls[0].body, "{}");
        QCOMPARE(sidecar.calls[0].contentType, "application/json");
        QCOMPARE(sidecar.calls[1].path, "/health");
        QCOMPARE(sidecar.calls[1].body, "{}");
        QCOMPARE(sidecar.calls[2].method, "PUT");
        QCOMPARE(sidecar.labels(),
                 (QList<QByteArray>{R"({"key":"map","value":"q3dm17"})", R"({"key":"players","value":"3"})"}));

        // Ready is said once; a label the sidecar has is not sent again, a changed one is.
        sdk.ready();
        sdk.setLabel("map", "q3dm17");
        sdk.setLabel("players", "4");
        QTRY_VERIFY(sdk.idle());
        QCOMPARE(sidecar.count("/ready"), 1);
        // Two labels came from the first round. Only players changed, from 3 to 4, so the second
        // round adds one and makes three.
        QCOMPARE(sidecar.labels().size(), 3);
        QCOMPARE(sidecar.labels().last(), R"({"key":"players","value":"4"})");

        // The end: sent before all else, and after it nothing more.
        QSignalSpy sent(&sdk, &AgonesSdk::shutdownSent);
        sdk.shutdown(5000);
        sdk.health();
        QTRY_COMPARE(sent.size(), 1);
        // True means that the sidecar took the call; theEndIsGivenUpOnInTime() covers false.
        QCOMPARE(sent[0][0].toBool(), true);
        QCOMPARE(sidecar.calls.last().path, "/shutdown");
        // Gives the ping asked for after shutdown() time to arrive, if it were sent at all.
        QTest::qWait(300);
        QCOMPARE(sidecar.calls.last().path, "/shutdown");
    }

    void aSidecarAwayForAWhile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("500") << 0 << "does not take /ready: HTTP status 500; trying again";
        // The reason after the colon is left open, and only the start of the line is compared.
        QTest::newRow("no answer") << 1 << "does not take /ready: ";
        QTest::newRow("not listening") << 2 << "does not take /ready: Connection refused; trying again";
        QTest::newRow("a redirect") << 3 << "does not take /ready: HTTP status 307; trying again";
    }
    void aSidecarAwayForAWhile()
    {
        QFETCH(int, kind);
        QFETCH(QString, said);
        FakeSidecar sidecar;
        if (kind == 0)
            sidecar.setMode(FakeSidecar::Mode::Error);
        else if (kind == 1)
            sidecar.setMode(FakeSidecar::Mode::Silent);
        else if (kind == 2)
            sidecar.close();
        else
            sidecar.setMode(FakeSidecar::Mode::Redirect);
        AgonesSdk sdk(sidecar.port());
        QSignalSpy lines(&sdk, &AgonesSdk::said);
        sdk.ready();
        // Pings asked for meanwhile pile up as one.
        QElapsedTimer away;
        away.start();
        // Asks for a ping about every 100 ms, some 45 in all, while /ready is still failing.
        while (away.elapsed() < 4500) {
            sdk.health();
            QTest::qWait(100);
        }
        QVERIFY(!sdk.idle());
        // The trouble is reported once, however many tries fail.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0][0].toString().contains(said), qPrintable(lines[0][0].toString()));
        // Tried again with growing pauses, not at the rate asked: 0.25, 0.5, 1, 2 s.
        QVERIFY2(sidecar.calls.size() <= 6, qPrintable(QString::number(sidecar.calls.size())));
        // A redirect counts as a failure, and its target is not called.
        QCOMPARE(sidecar.count("/followed"), 0);
        // The pings wait behind /ready, which has to succeed first.
        QCOMPARE(sidecar.count("/health"), 0);

        // Back: the calls resume within the longest pause (and a call's timeout).
        if (kind == 2)
            QVERIFY(sidecar.listen());
        sidecar.setMode(FakeSidecar::Mode::Ok);
        // Marks the moment of return, so that the counts below leave out the failed tries.
        const qint64 back = sidecar.now();
        // At worst the client has just begun its longest pause or is still waiting for a silent
        // call to time out. One second is added as slack.
        QTRY_VERIFY_WITH_TIMEOUT(sdk.idle(), AgonesSdk::kMaxPauseMs + AgonesSdk::kCallTimeoutMs + 1000);
        QVERIFY(sidecar.first("/ready", back) >= 0);
        QCOMPARE(sidecar.count("/health", back), 1);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1][0].toString().endsWith("takes calls again"));
    }

    void theEndIsGivenUpOnInTime()
    {
        FakeSidecar sidecar;
        sidecar.setMode(FakeSidecar::Mode::Silent);
        AgonesSdk sdk(sidecar.port());
        QSignalSpy sent(&sdk, &AgonesSdk::shutdownSent);
        QElapsedTimer clock;
        clock.start();
        // The sidecar never answers, so the 1500 ms limit has to end the wait. The signal then
        // carries false, and nothing is left queued.
        sdk.shutdown(1500);
        QVERIFY(sent.wait(5000));
        QCOMPARE(sent[0][0].toBool(), false);
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(sdk.idle());
    }

    void labelValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "q3dm17" << "q3dm17";
        QTest::newRow("underscore and dot") << "oa_dm1.v2" << "oa_dm1.v2";
        // The signs at both ends are dropped and the blank inside becomes an underscore.
        QTest::newRow("colours and blanks") << "^1Bad map!" << "1Bad_map";
        QTest::newRow("a slash") << "maps/x" << "maps_x";
        QTest::newRow("only signs") << "---" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("long") << QString(70, 'a') << QString(63, 'a');
        // The text has 64 characters. Cutting it to 63 leaves a "-" at the end, which is then
        // dropped, so trimming has to follow the cut.
        QTest::newRow("long, ending in a sign at 63") << QString(62, 'a') + "-b" << QString(62, 'a');
    }
    void labelValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(AgonesSdk::labelValue(text), value);
    }

    void thePortFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("value"); // null: not set
        QTest::addColumn<int>("port");      // 0: refused
        QTest::newRow("not set") << QString() << int(AgonesSdk::kDefaultPort);
        QTest::newRow("given") << "9400" << 9400;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too large") << "70000" << 0;
        QTest::newRow("a word") << "http" << 0;
    }
    void thePortFromTheEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(int, port);
        QProcessEnvironment environment;
        // Leaves the variable out for a null value, which differs from setting it to an empty
        // string.
        if (!value.isNull())
            environment.insert("AGONES_SDK_HTTP_PORT", value);
        // Having the variable is enough to count as in a pod, even when its value is not a usable
        // port.
        QCOMPARE(AgonesSdk::inPod(environment), !value.isNull());
        QString problem;
        const auto found = AgonesSdk::portFrom(environment, &problem);
        // A refused value gives no port, which value_or() turns into the table's 0. No valid port
        // is 0, so the two cannot be confused.
        QCOMPARE(found.value_or(0), port);
        // The problem text is filled exactly when the port is refused; an unset variable is no
        // problem.
        QCOMPARE(problem.isEmpty(), port != 0);
    }
};

QTEST_GUILESS_MAIN(TstAgonesSdk)
#include "tst_AgonesSdk.moc"
