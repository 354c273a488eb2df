// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServerLog.h"

#include "platform/FileSafety.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ServerLog {

// Names the log of a server port and writes the line that marks a start in it. begin takes a path,
// such as one from pathFor, makes its folder if missing, opens the file for appending and writes
// the arguments as withoutSecrets returns them.
QString pathFor(const QString &programFolder, quint16 port)
{
    return QDir(programFolder).filePath(kFolder + u"/server-"_s + QString::number(port) + u".log"_s);
}

QStringList withoutSecrets(const QStringList &arguments)
{
    QStringList out = arguments;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString word = out[i].toLower();
        const bool setter = word == u"+set"_s || word == u"+seta"_s || word == u"+sets"_s ||
                            word == u"+setu"_s || word == u"set"_s || word == u"seta"_s;
        // The name and value must both follow the setter: "+set g_password abc" becomes "+set
        // g_password (hidden)", while a setter with fewer than two words after it is left as it
        // is.
        if (setter && i + 2 < out.size() && out[i + 1].contains(u"password"_s, Qt::CaseInsensitive))
            out[i + 2] = u"(hidden)"_s;
    }
    return out;
}

bool begin(const QString &path, const QString &program, const QStringList &arguments, QString *error)
{
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = folder + u": the folder cannot be created"_s;
            return false;
        }
        // Reached just for a folder made here; one that already exists keeps its permissions.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Appended to, never written through a link someone put in its place.
    QFile log(path);
    if (const auto problem = FileSafety::openAppending(log, 0600)) {
        if (error)
            *error = path + u": "_s + problem->description;
        return false;
    }
    const QString line = u"==== "_s + QDateTime::currentDateTime().toString(Qt::ISODate) + u" start: "_s +
                         QStringList(QStringList{program} + withoutSecrets(arguments)).join(u' ') + u'\n';
    const QByteArray bytes = line.toUtf8();
    // Compared in UTF-8 bytes, since a character such as "ä" takes two. The flush brings out
    // failures that QFile's buffer would hold back, such as a full disk.
    if (log.write(bytes) != bytes.size() || !log.flush()) {
        if (error)
            *error = path + u": "_s + log.errorString();
        return false;
    }
    return true;
}

} // namespace ServerLog
