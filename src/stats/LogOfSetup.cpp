// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/LogOfSetup.h"

#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"
#include "launch/ServerLog.h"
#include "platform/FileSafety.h"
#include "remote/ServerAddress.h"
#include "stats/GameLog.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace GameLog {

namespace {

// The value of the setup's first row of the cvar that is switched on.
QString cvarOf(const ConfigDocument &document, QStringView cvar)
{
    for (const DocumentEdits::RowPlace &place : DocumentEdits::findCvar(document, cvar)) {
        const auto &row = std::get<CvarRow>(document.section(place.section)->rowAt(place.position));
        if (!row.disabled())
            return row.value();
    }
    return {};
}

} // namespace

SetupLog logOfSetup(const ConfigDocument &document, const QString &programFolder)
{
    SetupLog log;
    log.name = cvarOf(document, u"g_log");
    if (log.name.isEmpty())
        return log;
    // Where the server said it writes, at its last start from here.
    ConsoleWatch console;
    QFile started(ServerLog::pathFor(programFolder, serverAddressOf(document).port));
    if (!FileSafety::openRegular(started)) {
        constexpr qint64 kTail = 8 << 20;
        started.seek(std::max<qint64>(0, started.size() - kTail));
        for (const QByteArray &line : started.read(kTail).split('\n'))
            console.line(line);
    }
    QString folder = console.folder();
    if (folder.isEmpty()) {
        // The engine's own default.
        QString home = cvarOf(document, u"fs_homepath");
        if (home.isEmpty())
            home = QDir::homePath() + u"/.q3a"_s;
        QString mod = cvarOf(document, u"fs_game");
        if (mod.isEmpty())
            mod = u"baseq3"_s;
        folder = QDir(home).filePath(mod);
    }
    log.path = QDir(folder).filePath(log.name);
    return log;
}

} // namespace GameLog
