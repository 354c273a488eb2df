// SPDX-License-Identifier: GPL-3.0-or-later
// The systemd unit of a setup: its name, its text, and what systemd itself
// makes of it (systemd-analyze verify, where the package systemd is installed).
#include "launch/ServiceUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Checks how a setup becomes a systemd unit, from the small helpers up to the whole text. Names
// and quoted words are compared on their own first, then the unit's lines for a set of options,
// and then systemd-analyze reads units written to a temporary folder. The last tests look at the
// options that must be turned down before a unit is made of them. No service is installed or
// started here.
class TstServiceUnit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesAreMadeSafe_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "My FFA server"
                                << "My-FFA-server";
        // The dots and slashes in front fall away and the slash inside becomes a hyphen, so the
        // name cannot lead out of the unit folder.
        QTest::newRow("a path") << "../../etc/passwd"
                                << "etc-passwd";
        // The percent sign in front is dropped, and the blank and dollar sign together give a
        // single hyphen.
        QTest::newRow("specifiers and variables") << "%h $HOME"
                                                  << "h-HOME";
        // The caret is dropped and É becomes a hyphen; the run of é, blank, tilde and blank
        // shrinks to one hyphen, which gives 1-t-2.
        QTest::newRow("colour codes and letters of other scripts") << "^1Été ~ 2"
                                                                   << "1-t-2";
        // An empty name is a possible result, so a caller has to be ready for it.
        QTest::newRow("nothing left") << "%%% ..."
                                      << "";
        QTest::newRow("long") << QString(100, u'a') << QString(64, u'a');
    }
    void namesAreMadeSafe()
    {
        QFETCH(QString, setup);
        QTEST(ServiceUnit::safeName(setup), "name");
    }

    void wordsAreQuotedAsSystemdReadsThem_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/fragkit-cli"
                               << "\"/usr/bin/fragkit-cli\"";
        QTest::newRow("blanks") << "/srv/My Games"
                                << "\"/srv/My Games\"";
        // systemd expands specifiers that begin with a percent sign; doubled, it stands for
        // itself.
        QTest::newRow("a specifier sign") << "/srv/50%"
                                          << "\"/srv/50%%\"";
        // In a command line systemd also replaces variables, and two dollar signs give one plain
        // one.
        QTest::newRow("a variable sign") << "/srv/$x"
                                         << "\"/srv/$$x\"";
        // Without the C++ escapes, a"b\c becomes "a\"b\\c" with its outer quotes.
        QTest::newRow("quote and backslash") << "a\"b\\c"
                                             << "\"a\\\"b\\\\c\"";
    }
    void wordsAreQuotedAsSystemdReadsThem()
    {
        QFETCH(QString, word);
        QTEST(ServiceUnit::quoted(word), "quoted");
    }

    void theUnitSaysWhatTheIssueAsks()
    {
        // One set of options is changed step by step down to the end of this test, so each check
        // also rests on the values left by the steps before it.
        ServiceUnit::Options o;
        o.name = "ffa";
        o.cli = "/usr/bin/fragkit-cli";
        o.programFolder = "/srv/fragkit";
        o.document = "/srv/fragkit/Data/Data1.frk";
        o.gameFolder = "/srv/q3";
        o.homeDirectory = "/home/q3";
        const QString user = ServiceUnit::unitText(o);
        // The text is split and each entry must equal a whole line, so RestartSec=50 would not
        // pass for RestartSec=5.
        for (const char *line :
             {"Type=notify", "NotifyAccess=main", "Restart=on-failure", "RestartSec=5", "WatchdogSec=30",
              "TimeoutStartSec=60", "KillMode=mixed", "NoNewPrivileges=yes", "PrivateTmp=yes",
              "ProtectSystem=strict", "ReadWritePaths=\"/srv/fragkit\" \"/srv/q3\"", "ProtectHome=read-only",
              "WantedBy=default.target",
              "ExecStart=\"/usr/bin/fragkit-cli\" \"--home\" \"/srv/fragkit\" \"serve\" "
              "\"/srv/fragkit/Data/Data1.frk\""})
            QVERIFY2(user.split(u'\n').contains(QString::fromLatin1(line)), line);
        QVERIFY(!user.contains("User="));
        // Reads the document's path back out of the finished text, so the quoting has to be undone
        // again.
        QCOMPARE(ServiceUnit::setupOf(user), o.document);
        // A folder in the home directory: the home stays writable.
        o.gameFolder = "/home/q3/game";
        // The program folder is still /srv/fragkit: one folder inside the home is enough to drop
        // the line.
        QVERIFY(!ServiceUnit::unitText(o).contains("ProtectHome"));
        o.system = true;
        o.runAs = "q3";
        const QString system = ServiceUnit::unitText(o);
        QVERIFY(system.contains("\nUser=q3\n"));
        QVERIFY(system.contains("\nWantedBy=multi-user.target\n"));
        // A neighbour of the home folder is not inside it.
        o.system = false;
        // "/home/al" is also how "/home/al-games" begins, so comparing the bare text would take
        // the neighbour for a folder inside the home.
        o.homeDirectory = "/home/al";
        o.programFolder = "/home/al-games/fragkit";
        o.gameFolder = "/home/al-games/q3";
        QVERIFY(ServiceUnit::unitText(o).contains("\nProtectHome=read-only\n"));
        o.programFolder = "/home/al/fragkit";
        // Now only the program folder lies in the home, the mirror image of the game folder case
        // above.
        QVERIFY(!ServiceUnit::unitText(o).contains("ProtectHome"));
        o.system = true;
        // A game folder under /tmp stays visible: no private /tmp, and the unit says why.
        o.gameFolder = "/tmp/q3";
        // With PrivateTmp the service would get a /tmp of its own and could not see /tmp/q3.
        const QString underTmp = ServiceUnit::unitText(o);
        QVERIFY(!underTmp.contains("PrivateTmp="));
        QVERIFY(underTmp.contains("# No PrivateTmp: the program or game folder is under /tmp"));
    }

    // systemd reads every form without a word: blanks and "%" in the paths, user and system.
    void systemdAcceptsTheUnits_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("programThere"); // fragkit-cli in that folder too, else in a plain one
        QTest::newRow("plain, user") << "plain" << false << true;
        QTest::newRow("blanks, user") << "My Games" << false << true;
        QTest::newRow("a percent sign and a dollar, system") << "50% off $5" << true << true;
        // The program stays in a plain folder here, because a double quote in its own path is
        // refused by executableProblem; the other paths of the unit still carry the quotes.
        QTest::newRow("quotes, system") << "it's \"cheap\"" << true << false;
    }
    void systemdAcceptsTheUnits()
    {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QFETCH(bool, programThere);
        const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed (Debian package systemd)");
        QTemporaryDir tmp;
        const QString base = tmp.filePath(folder);
        QVERIFY(QDir().mkpath(base + "/game"));
        const QString bin = programThere ? base : tmp.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(writeProgram(bin + "/fragkit-cli", "#!/bin/sh\n"));
        // Blanks, percent and dollar signs in the program's path are no problem; a double quote
        // would be one.
        QCOMPARE(ServiceUnit::executableProblem(bin + "/fragkit-cli").isEmpty(), !bin.contains(u'"'));
        ServiceUnit::Options o;
        o.name = ServiceUnit::safeName(folder);
        o.system = system;
        o.runAs = "root";
        o.cli = bin + "/fragkit-cli";
        o.programFolder = base;
        o.document = base + "/Data/Data1.frk";
        o.gameFolder = base + "/game";
        o.homeDirectory = "/home/nobody";
        // systemd tells the kind of a unit from its file name, so the file must carry the full
        // unit name.
        const QString unit = tmp.filePath(ServiceUnit::unitName(o.name));
        QVERIFY(writeBytes(unit, ServiceUnit::unitText(o).toUtf8()));
        QProcess verify;
        // Warnings go to standard error; merged, they end up in the text checked below.
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {"verify", unit});
        QVERIFY(verify.waitForFinished(60000));
        const QString said = QString::fromUtf8(verify.readAll());
        // The exit code alone is not enough, as systemd-analyze can warn and still exit with 0.
        QVERIFY2(verify.exitCode() == 0 && said.isEmpty(), qPrintable(said));
    }

    void whatNoUnitCanHoldIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("runAs");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "/srv/fragkit"
                               << "games" << false;
        QTest::newRow("a space and a percent sign") << "/srv/my 100% server"
                                                    << "games" << false;
        QTest::newRow("a line break would add a line to the unit") << "/srv/x\nExecStartPre=/bin/sh -c id"
                                                                   << "games" << true;
        QTest::newRow("a carriage return") << "/srv/x\ry"
                                           << "games" << true;
        QTest::newRow("an account that is no user name") << "/srv/fragkit"
                                                         << "games\nUser=root" << true;
        QTest::newRow("an account with a space") << "/srv/fragkit"
                                                 << "the games" << true;
    }

    // Each path of the unit is looked at on its own.
    void aLineBreakInAnyPathIsRefused()
    {
        ServiceUnit::Options o;
        o.name = "srv";
        o.cli = "/usr/bin/fragkit-cli";
        o.programFolder = "/srv/fragkit";
        o.document = "/srv/fragkit/Data/Data1.frk";
        o.gameFolder = "/srv/game";
        // The options pass as they stand, so a problem reported in the loop comes from the added
        // line break alone.
        QCOMPARE(ServiceUnit::optionsProblem(o), QString());
        // The pointers reach into o itself. Each path is spoiled and then put back, so there is
        // one bad path at a time.
        for (QString *path : {&o.programFolder, &o.document, &o.gameFolder}) {
            const QString kept = *path;
            *path += "\nExecStartPre=/bin/sh -c id";
            QVERIFY2(!ServiceUnit::optionsProblem(o).isEmpty(), qPrintable(*path));
            *path = kept;
        }
    }

    void whatNoUnitCanHoldIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, runAs);
        QFETCH(bool, refused);
        ServiceUnit::Options o;
        o.name = "srv";
        o.system = true;
        o.runAs = runAs;
        o.cli = "/usr/bin/fragkit-cli";
        o.programFolder = folder;
        // The document lies below the folder, so a bad folder spoils two paths at once; the test
        // above tells them apart.
        o.document = folder + "/Data/Data1.frk";
        o.gameFolder = "/srv/game";
        o.homeDirectory = "/home/games";
        // An empty text means the options are accepted, so a text that is not empty must go with
        // refused.
        QCOMPARE(!ServiceUnit::optionsProblem(o).isEmpty(), refused);
    }
};

QTEST_GUILESS_MAIN(TstServiceUnit)
#include "tst_ServiceUnit.moc"
