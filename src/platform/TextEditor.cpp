// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEditor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace TextEditor {

namespace {

// Works out which program opens a text file, from the desktop's own configuration files.
// commandFor() collects desktop-file names, first from the mimeapps.list files and then from the
// mimeinfo.cache files, and expandExec() turns the Exec line of each one found into a program with
// arguments until one gives a program. The result only says whether a terminal is needed; wrapping
// it with inTerminal() is a separate step for the caller. An empty program stands for failure
// throughout, and the last three functions supply the sentences that explain it.
QStringList dirsFrom(const QProcessEnvironment &env, const char *name, const QString &fallback)
{
    QString value = env.value(QString::fromLatin1(name));
    // A variable that is set but empty counts as unset. The order of the folders is kept, as
    // earlier ones take precedence.
    if (value.isEmpty())
        value = fallback;
    return value.split(u':', Qt::SkipEmptyParts);
}

// The value of key in [section] of a desktop-entry style file.
QString readKey(const QString &file, const QString &section, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // The whole header has to match, so a further section such as "[Desktop Action New]"
            // ends "[Desktop Entry]" and its own Exec line is not taken.
            inSection = line == u'[' + section + u']';
            continue;
        }
        // The "=" belongs to the match: looking for "Name" passes over "Name[de]=". The first
        // match wins.
        if (inSection && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

Launch expandExec(const QString &exec, const QString &path)
{
    Launch launch;
    // The line is split before the path goes in, so a path with spaces stays one argument: "edit
    // --new %f" with "/tmp/a b.txt" gives the program "edit" and the arguments "--new" and "/tmp/a
    // b.txt".
    QStringList words = QProcess::splitCommand(exec);
    if (words.isEmpty())
        return launch;
    bool placed = false;
    QStringList arguments;
    for (const QString &word : words.mid(1)) {
        if (word == u"%f" || word == u"%F") {
            arguments.append(path);
            placed = true;
        } else if (word == u"%u" || word == u"%U") {
            arguments.append(QUrl::fromLocalFile(path).toString());
            placed = true;
        } else if (word.size() == 2 && word.startsWith(u'%')) {
            // Field codes for icons, names and the like, and deprecated ones: dropped.
            if (word == u"%%")
                arguments.append(QStringLiteral("%"));
        } else {
            arguments.append(QString(word).replace(QStringLiteral("%%"), QStringLiteral("%")));
        }
    }
    // An Exec line without a file code would start the editor with nothing open, so the path goes
    // last.
    if (!placed)
        arguments.append(path);
    launch.program = words.first();
    launch.arguments = arguments;
    return launch;
}

Launch commandFor(const QString &path, const QProcessEnvironment &env)
{
    const QString home = env.value(QStringLiteral("HOME"));
    const QStringList configDirs =
        dirsFrom(env, "XDG_CONFIG_HOME", home + QStringLiteral("/.config")) +
        dirsFrom(env, "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    const QStringList dataDirs = dirsFrom(env, "XDG_DATA_HOME", home + QStringLiteral("/.local/share")) +
                                 dirsFrom(env, "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));

    QStringList lists;
    for (const QString &dir : configDirs)
        lists.append(dir + QStringLiteral("/mimeapps.list"));
    for (const QString &dir : dataDirs)
        lists.append(dir + QStringLiteral("/applications/mimeapps.list"));
    QStringList candidates;
    // An entry may name several programs in order of preference: "a.desktop;b.desktop;" gives two
    // candidates, the closing semicolon none.
    for (const QString &list : lists)
        candidates += readKey(list, QStringLiteral("Default Applications"), QStringLiteral("text/plain"))
                          .split(u';', Qt::SkipEmptyParts);
    for (const QString &dir : dataDirs)
        candidates += readKey(dir + QStringLiteral("/applications/mimeinfo.cache"), QStringLiteral("MIME Cache"),
                              QStringLiteral("text/plain"))
                          .split(u';', Qt::SkipEmptyParts);

    // Candidates are the outer loop, so a preferred program in the last folder still beats a less
    // preferred one in the first.
    for (const QString &id : candidates) {
        for (const QString &dir : dataDirs) {
            const QString desktop = dir + QStringLiteral("/applications/") + id;
            if (!QFile::exists(desktop))
                continue;
            const QString exec = readKey(desktop, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
            Launch launch = expandExec(exec, path);
            launch.terminal =
                readKey(desktop, QStringLiteral("Desktop Entry"), QStringLiteral("Terminal")) == u"true";
            // A desktop file without a usable Exec line gives no program, and the search goes on
            // with the next folder or candidate.
            if (!launch.program.isEmpty())
                return launch;
        }
    }
    return {};
}

Launch inTerminal(const Launch &launch, const QProcessEnvironment &env)
{
    const QStringList path = env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    QStringList terminals{QStringLiteral("x-terminal-emulator")};
    if (!env.value(QStringLiteral("TERMINAL")).isEmpty())
        terminals.append(env.value(QStringLiteral("TERMINAL")));
    terminals.append(QStringLiteral("xterm"));
    for (const QString &terminal : terminals) {
        const QString found = QStandardPaths::findExecutable(terminal, path);
        // Program and arguments stay separate words after "-e", so nothing needs quoting. The flag
        // is false because the result brings its own terminal.
        if (!found.isEmpty())
            return {found, QStringList{QStringLiteral("-e"), launch.program} + launch.arguments, false};
    }
    return {};
}

QString needsTerminal(const QString &editor)
{
    return QStringLiteral("The desktop's text editor, %1, runs in a terminal, and no terminal program was "
                          "found (x-terminal-emulator, $TERMINAL or xterm).")
        .arg(editor);
}

QString notStarted(const QString &program)
{
    return QStringLiteral("The program %1 could not be started.").arg(program);
}

QString noEditor()
{
    return QStringLiteral("The desktop opens no program for text files (text/plain).");
}

} // namespace TextEditor
