// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <signal.h>

using namespace TestSupport;

namespace {
const QString kEngine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
const QString kGameModule = QStringLiteral("/usr/lib/openarena-server/baseoa/qagamex86_64.so");

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, args);
    Run r;
    if (!process.waitForFinished(120000))
        return r;
    r.code = process.exitCode();
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}
} // namespace

// The demo of the README on Debian's OpenArena server: the script makes the game
// folder and the setup, and the server that Fragkit starts comes up and answers.
class TstOpenArenaDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo(kEngine).isExecutable() || !QFileInfo::exists(kGameModule))
            QSKIP("Debian's ioquake3-server and openarena-server are not installed (scripts/demo installs "
                  "them)");
    }

    void theDemoServerComesUpAndAnswersRcon()
    {
        QTemporaryDir tmp;
        const QString demo = tmp.path() + "/demo";
        const QString home = demo + "/home";
        const QString port = QString::number(freeUdpPort());
        const QString cli = FRAGKIT_CLI;
        const Run prepared = runProgram(FRAGKIT_SOURCE_DIR "/scripts/demo",
                                        {"--dir", demo, "--port", port, "--prepare-only", "--cli", cli});
        QVERIFY2(prepared.code == 0, qPrintable(prepared.err));
        const QString setup = home + "/Data/Data1.frk";

        // The setup passes the check against the scanned OpenArena data (and the
        // cvar catalogue the first command seeded).
        QVERIFY(QFileInfo::exists(home + "/Cvars.dat"));
        const Run checked = runProgram(cli, {"--home", home, "check", setup});
        QVERIFY2(checked.code == 0, qPrintable(checked.out + checked.err));

        const Run launched = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch up =
            QRegularExpression("^server up: map oa_dm1 on port " + port + " \\(pid (\\d+)\\)\n$")
                .match(launched.out);
        QVERIFY2(launched.code == 0 && up.hasMatch(), qPrintable(launched.out + launched.err));
        const pid_t pid = pid_t(up.captured(1).toLongLong());
        auto stop = qScopeGuard([pid] { TestSupport::signalProcess(pid, SIGTERM); });

        // The remote console's protocol reaches it with the setup's password.
        ConfigDocument document;
        QString message;
        QVERIFY(LoadConfigDocument(document, setup, message));
        QString password;
        for (const ConfigItem &item : document.section(SectionId::Server)->rows())
            if (std::get<CvarRow>(item).cvar() == "rconPassword")
                password = std::get<CvarRow>(item).value();
        QCOMPARE(password.size(), 12);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FRAGKIT_RCON_PASSWORD", password);
        const Run status = runProgram(
            cli, {"--home", home, "rcon", "--server", "127.0.0.1:" + port, "--status"}, environment);
        QVERIFY2(status.code == 0, qPrintable(status.err));
        QVERIFY2(status.out.contains("map: oa_dm1"), qPrintable(status.out));

        // A second launch of the setup while it runs is refused, and its log is left whole.
        const QString log = home + "/logs/server-" + port + ".log";
        const Run second = runProgram(cli, {"--home", home, "launch", setup});
        QCOMPARE(second.code, 1);
        QVERIFY2(second.err.contains("A server already answers on 127.0.0.1:" + port),
                 qPrintable(second.err));
        const QByteArray written = readBytes(log);
        QCOMPARE(written.count("==== "), 1);
        QVERIFY(written.startsWith("==== "));
        QVERIFY(!written.contains('\0'));
        QVERIFY2(!written.contains(password.toUtf8()), "the rcon password is in the log");

        // Stopped by its process id, it is gone.
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
        stop.dismiss();

        // With the port held by something that does not answer, the server takes the next one, and says so.
        QUdpSocket busy;
        QVERIFY(busy.bind(QHostAddress::LocalHost, quint16(port.toUInt())));
        const Run moved = runProgram(cli, {"--home", home, "launch", setup});
        const QRegularExpressionMatch movedPid = QRegularExpression("pid (\\d+)").match(moved.err);
        if (movedPid.hasMatch())
            TestSupport::signalProcess(movedPid.captured(1).toLongLong(), SIGTERM);
        QCOMPARE(moved.code, 1);
        QVERIFY2(moved.err.contains(QStringLiteral("the server took port %1 because %2 was busy")
                                        .arg(port.toUInt() + 1)
                                        .arg(port)),
                 qPrintable(moved.err));
        QCOMPARE(moved.out, QString());
    }
};

QTEST_GUILESS_MAIN(TstOpenArenaDemo)
#include "tst_OpenArenaDemo.moc"
