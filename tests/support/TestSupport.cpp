// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUdpSocket>

#include <signal.h>
#include <unistd.h>

namespace TestSupport {

// Gives tests small helpers for files, processes, ports and byte comparison, with no state shared
// between them. The file helpers report trouble through their return value and never fail a test
// themselves, so a caller has to check it. The script and archive writers both go through
// writeBytes.
QString fixture(const QString &relative)
{
    return QDir(QStringLiteral(FRAGKIT_FIXTURES_DIR)).filePath(relative);
}

QByteArray readBytes(const QString &path)
{
    // A file that cannot be opened and an empty file both give an empty array.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writeProgram(const QString &path, const QByteArray &script)
{
    // Removing first makes a new file instead of rewriting the old one in place, which the system
    // can refuse while that program is running. The result is ignored because there may be no file
    // yet.
    QFile::remove(path);
    return writeBytes(path, script) &&
           QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

void signalProcess(qint64 pid, int signal)
{
    // The test's own pid is passed over too, so a wrong pid cannot end the test run.
    if (pid > 0 && pid != qint64(::getpid()))
        ::kill(pid_t(pid), signal);
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    // Port 0 lets the system choose. The socket closes on return, so another process could take
    // the port before the caller binds it.
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        Cp1252::appendEncoded(out, l);
        out.append("\r\n");
    }
    return out;
}

bool sameBytes(const QByteArray &actual, const QByteArray &expected, QString *difference)
{
    if (actual == expected)
        return true;
    // Splitting at LF leaves any CR on the line, and the encoding below shows it as %0D, so a
    // difference in line endings can be seen in the message.
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<missing>");
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<missing>");
        if (al != el) {
            *difference = QStringLiteral("line %1 differs:\n  actual:   %2\n  expected: %3")
                              .arg(i + 1)
                              .arg(QString::fromLatin1(al.toPercentEncoding(" \"/[]<>=;^*.-_:!?+")),
                                   QString::fromLatin1(el.toPercentEncoding(" \"/[]<>=;^*.-_:!?+")));
            return false;
        }
    }
    *difference = QStringLiteral("the files differ");
    return false;
}

bool writeGameArchives(const QString &gameFolder)
{
    // The end of a central directory that lists nothing: an archive without members.
    const QByteArray empty = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // mkpath also succeeds when the folder is already there, so this can run on a prepared game
    // folder.
    if (!QDir().mkpath(QDir(gameFolder).filePath(QStringLiteral("baseq3"))))
        return false;
    for (int i = 0; i <= 8; ++i) {
        if (!writeBytes(QDir(gameFolder).filePath(QStringLiteral("baseq3/pak%1.pk3").arg(i)), empty))
            return false;
    }
    return true;
}

} // namespace TestSupport
