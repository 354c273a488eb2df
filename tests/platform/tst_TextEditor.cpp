// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEditor.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::writeBytes;

// Tests how the editor for a text file is found and how its command line is built. commandFor()
// goes from the desktop's association files to a desktop entry and its Exec line, expandExec()
// turns such a line into a program and separate arguments, and inTerminal() wraps a launch whose
// entry asks for a terminal. The lookups get a made-up environment whose folders lie in a
// temporary directory, so the desktop set up on the machine has no influence.
class TstTextEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The field codes of a desktop entry decide the form of the file: %U gives a file URL, %F and
    // %f give the plain path.
    void expandsTheExecLine_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("file code") << "gedit %U"
                                   << "gedit" << QStringList{"file:///srv/q3/Fragkit.cfg"};
        QTest::newRow("local file") << "mousepad --new %F"
                                    << "mousepad" << QStringList{"--new", "/srv/q3/Fragkit.cfg"};
        // An Exec line without a file code would open the editor empty, so the path is added as
        // the last argument.
        QTest::newRow("no code: the file goes last") << "vim-gtk"
                                                     << "vim-gtk" << QStringList{"/srv/q3/Fragkit.cfg"};
        // The codes vanish completely. An empty string left in their place would reach the program
        // as an argument of its own.
        QTest::newRow("icon and name codes dropped") << "kate %i %c -b %f"
                                                     << "kate" << QStringList{"-b", "/srv/q3/Fragkit.cfg"};
        // The quotes keep the blank inside the program's path from splitting it, and are not part
        // of the result.
        QTest::newRow("quoted program") << "\"/opt/My Editor/edit\" %f"
                                        << "/opt/My Editor/edit" << QStringList{"/srv/q3/Fragkit.cfg"};
    }
    void expandsTheExecLine()
    {
        QFETCH(QString, exec);
        const TextEditor::Launch launch = TextEditor::expandExec(exec, QStringLiteral("/srv/q3/Fragkit.cfg"));
        QTEST(launch.program, "program");
        QTEST(launch.arguments, "arguments");
    }

    // The shell script entry in the list is a decoy: the lookup must use text/plain whatever the
    // file is. The entry under Added Associations must not win over the default either.
    void takesTheDefaultForPlainTextNotTheFilesContents()
    {
        QTemporaryDir home;
        QDir dir(home.path());
        dir.mkpath("config");
        dir.mkpath("data/applications");
        dir.mkpath("system/applications");
        // The user's choice wins over the system's cache; a missing desktop file is passed over.
        writeBytes(dir.filePath("config/mimeapps.list"),
                   "[Added Associations]\ntext/plain=other.desktop;\n"
                   "[Default Applications]\ntext/x-shellscript=shell.desktop\n"
                   "text/plain=missing.desktop;editor.desktop;\n");
        // The second Exec belongs to an action group, and only the one under "[Desktop Entry]" may
        // be used.
        writeBytes(
            dir.filePath("data/applications/editor.desktop"),
            "[Desktop Entry]\nName=Editor\nExec=myeditor --line 1 %f\n[Desktop Action new]\nExec=wrong\n");
        writeBytes(dir.filePath("system/applications/mimeinfo.cache"),
                   "[MIME Cache]\ntext/plain=system.desktop;\n");
        writeBytes(dir.filePath("system/applications/system.desktop"),
                   "[Desktop Entry]\nExec=systemeditor %U\n");
        QProcessEnvironment env;
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        // Names a folder that does not exist. Left unset, the variable would stand for the
        // system's own configuration folder by the XDG rules.
        env.insert("XDG_CONFIG_DIRS", dir.filePath("none"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_DATA_DIRS", dir.filePath("system"));
        // missing.desktop comes first in the list but has no file, so the next name,
        // editor.desktop, is used.
        TextEditor::Launch launch = TextEditor::commandFor("/tmp/a.cfg", env);
        QCOMPARE(launch.program, QStringLiteral("myeditor"));
        QCOMPARE(launch.arguments, (QStringList{"--line", "1", "/tmp/a.cfg"}));
        // Without a choice of the user's, the system's cache decides.
        QFile::remove(dir.filePath("config/mimeapps.list"));
        // Same environment, different answer: the association files are read anew on each call.
        launch = TextEditor::commandFor("/tmp/a.cfg", env);
        QCOMPARE(launch.program, QStringLiteral("systemeditor"));
        // Nothing set up: no program.
        QFile::remove(dir.filePath("system/applications/mimeinfo.cache"));
        QVERIFY(TextEditor::commandFor("/tmp/a.cfg", env).program.isEmpty());
    }

    // Debian's own default for plain text is vim, which needs a terminal: it gets one.
    void anEditorThatNeedsATerminalGetsOne()
    {
        QTemporaryDir home;
        QDir dir(home.path());
        dir.mkpath("data/applications");
        dir.mkpath("bin");
        writeBytes(dir.filePath("data/applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=vim.desktop;\n");
        writeBytes(dir.filePath("data/applications/vim.desktop"),
                   "[Desktop Entry]\nName=Vim\nExec=vim %F\nTerminal=true\n");
        QProcessEnvironment env;
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("none"));
        env.insert("XDG_CONFIG_DIRS", dir.filePath("none"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_DATA_DIRS", dir.filePath("none"));
        // The only folder on the path, and still empty, so no terminal of the machine can be
        // found.
        env.insert("PATH", dir.filePath("bin"));
        // vim is not on that path either. commandFor() does not look for the program; it reports
        // the command and, from Terminal=true, that a terminal is needed.
        const TextEditor::Launch vim = TextEditor::commandFor("/tmp/Fragkit.cfg", env);
        QVERIFY(vim.terminal);
        // No terminal there: nothing to run it in.
        QVERIFY(TextEditor::inTerminal(vim, env).program.isEmpty());
        // Created only now, so the same launch fails before it and works after it.
        QVERIFY(TestSupport::writeProgram(dir.filePath("bin/x-terminal-emulator"), "#!/bin/sh\n"));
        const TextEditor::Launch shown = TextEditor::inTerminal(vim, env);
        QCOMPARE(shown.program, dir.filePath("bin/x-terminal-emulator"));
        // The terminal takes over as the program. The editor and its arguments follow "-e" as
        // separate items, so blanks in a path need no quoting.
        QCOMPARE(shown.arguments, (QStringList{"-e", "vim", "/tmp/Fragkit.cfg"}));
    }
};

QTEST_GUILESS_MAIN(TstTextEditor)
#include "tst_TextEditor.moc"
