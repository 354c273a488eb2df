// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapScanner.h"

#include "maps/MapCatalogue.h"
#include "maps/MapsTexts.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

using namespace MapsTexts;

MapScanner::MapScanner(const QString &gameFolder, const QString &workingFolder, QObject *parent)
    : QObject(parent)
    , m_gameFolder(gameFolder)
    , m_workingFolder(workingFolder)
{
}

MapScanner::~MapScanner()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished();
    }
}

QList<MapScanner::Call> MapScanner::calls(Kind kind, const QString &destination) const
{
    // The game subfolders in name order, each by its lower-case name; "extras" is never read.
    QStringList subfolders;
    for (const QString &name : QDir(m_gameFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString lower = name.toLower();
        if (!lower.isEmpty() && lower != QStringLiteral("extras"))
            subfolders.append(name);
    }
    auto call = [&](const QString &subfolder, const QString &archives, const QString &members) {
        // -LL lower-cases every extracted name, as the scanner's catalogues expect.
        return Call{subfolder.toLower(),
                    {QStringLiteral("-o"), QStringLiteral("-C"), QStringLiteral("-LL"),
                     QStringLiteral("-qqq"), archives, members, QStringLiteral("-d"), destination}};
    };
    QList<Call> out;
    const QStringList patterns =
        kind == Kind::Maps ? QStringList{QStringLiteral("levelshots/*.*"), QStringLiteral("scripts/*.arena")}
                           : QStringList{QStringLiteral("scripts/*.bot")};
    for (const QString &members : patterns) {
        for (const QString &sub : subfolders)
            out.append(call(sub, m_gameFolder + sub + QStringLiteral("/*.pk3"), members));
    }
    if (kind != Kind::Maps) {
        // The names the game's bots go by, and the portraits of its player models,
        // each into a folder of its own that a maps scan leaves alone.
        for (const QString &sub : subfolders) {
            Call names =
                call(sub, m_gameFolder + sub + QStringLiteral("/*.pk3"), QStringLiteral("scripts/bots.txt"));
            names.arguments.last() = destination + u'/' + kBotNamesFolder + u'/' + sub.toLower();
            out.append(names);
        }
        for (const QString &sub : subfolders) {
            Call portraits = call(sub, m_gameFolder + sub + QStringLiteral("/*.pk3"),
                                  QStringLiteral("models/players/*/icon_default.tga"));
            portraits.arguments.last() = destination + u'/' + kPortraitsFolder;
            out.append(portraits);
        }
        return out;
    }
    const QString arenas = QStringLiteral("scripts/arenas.txt");
    const QDir openArena(m_gameFolder + QStringLiteral("baseoa"));
    if (QFileInfo::exists(m_gameFolder + QStringLiteral("baseq3/pak0.pk3")) || !openArena.exists()) {
        out.append(call(QStringLiteral("baseq3"), m_gameFolder + QStringLiteral("baseq3/pak0.pk3"), arenas));
        return out;
    }
    // OpenArena keeps its arena list in baseoa, and its patches replace it: each
    // archive in name order, as the game loads them, so the last one wins.
    for (const QString &pak : openArena.entryList({QStringLiteral("*.pk3")}, QDir::Files, QDir::Name))
        out.append(call(QStringLiteral("baseoa"), openArena.filePath(pak), arenas));
    return out;
}

void MapScanner::start(Kind kind)
{
    m_kind = kind;
    m_staging =
        std::make_unique<QTemporaryDir>(QDir(m_workingFolder).filePath(QStringLiteral(".scan-XXXXXX")));
    if (!m_staging->isValid()) {
        Outcome outcome;
        outcome.status = Outcome::Status::NotStarted;
        outcome.systemError =
            ErrorInfo{QDir::toNativeSeparators(m_workingFolder), m_staging->errorString(), 0};
        outcome.message = kDamagedPaks;
        finish(outcome);
        return;
    }
    m_calls = calls(kind, m_staging->path());
    m_next = 0;
    runNext();
}

void MapScanner::runNext()
{
    if (m_next >= m_calls.size()) {
        m_process.reset();
        complete();
        return;
    }
    const Call &call = m_calls[m_next];
    Q_EMIT progress(call.subfolder, m_next, int(m_calls.size()));
    // unzip makes its destination folder, but not the folders above it.
    QDir().mkpath(call.arguments.last());
    m_process = std::make_unique<QProcess>();
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process.get(), &QProcess::finished, this, [this] {
        // Its exit code tells nothing: 11 for an archive without such members,
        // 9 for a damaged one. What was extracted decides.
        ++m_next;
        m_process.release()->deleteLater();
        runNext();
    });
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Outcome outcome;
        outcome.status = Outcome::Status::NotStarted;
        outcome.message = unzipNotStarted(m_process->errorString());
        m_process.release()->deleteLater();
        finish(outcome);
    });
    m_process->start(m_program, call.arguments);
}

void MapScanner::cancel()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished();
    m_process.reset();
    Outcome outcome;
    outcome.status = Outcome::Status::Cancelled;
    finish(outcome);
}

void MapScanner::finish(Outcome outcome)
{
    m_staging.reset();
    m_calls.clear();
    Q_EMIT finished(outcome);
}

bool MapScanner::replaceFolder(const QString &name, Outcome &outcome)
{
    QList<std::pair<QString, QString>> files;
    const QDir staged(QDir(m_staging->path()).filePath(name));
    for (const QFileInfo &info : staged.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append({info.filePath(), info.fileName()});
    return moveInto(name, files, outcome);
}

bool MapScanner::moveInto(const QString &name, const QList<std::pair<QString, QString>> &files,
                          Outcome &outcome)
{
    QDir work(m_workingFolder);
    if (!work.mkpath(name)) {
        outcome.notices.append(QStringLiteral("The folder %1 cannot be created").arg(work.filePath(name)));
        return false;
    }
    const QDir target(work.filePath(name));
    for (const QString &old : target.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        QFile file(target.filePath(old));
        if (!file.remove()) {
            outcome.notices.append(file.errorString());
            return false;
        }
    }
    for (const auto &[from, to] : files) {
        const QFileInfo info(from);
        // Regular files with plain names only: nothing in an archive places a link.
        if (!info.isFile() || info.isSymLink() || to.contains(u'/') || to.startsWith(u'.'))
            continue;
        QFile file(from);
        if (!file.rename(target.filePath(to))) {
            outcome.notices.append(file.errorString());
            return false;
        }
    }
    return true;
}

void MapScanner::moveExtras(Outcome &outcome)
{
    const QDir staging(m_staging->path());
    QList<std::pair<QString, QString>> names;
    const QDir botNames(staging.filePath(kBotNamesFolder));
    for (const QString &sub :
         botNames.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        names.append(
            {botNames.filePath(sub + QStringLiteral("/scripts/bots.txt")), sub + QStringLiteral(".txt")});
    moveInto(kBotNamesFolder, names, outcome);
    QList<std::pair<QString, QString>> portraits;
    const QDir players(staging.filePath(kPortraitsFolder + QStringLiteral("/models/players")));
    for (const QString &model :
         players.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        portraits.append(
            {players.filePath(model + QStringLiteral("/icon_default.tga")), model + QStringLiteral(".tga")});
    moveInto(kPortraitsFolder, portraits, outcome);
}

void MapScanner::complete()
{
    Outcome outcome;
    ErrorInfo error;
    if (m_kind == Kind::Maps) {
        // The game's own arena list is read like any ".arena" script.
        QFile arenas(QDir(m_staging->path()).filePath(QStringLiteral("scripts/arenas.txt")));
        if (!arenas.rename(QDir(m_staging->path()).filePath(QStringLiteral("scripts/arenas.arena"))))
            outcome.notices.append(arenas.errorString());
        replaceFolder(kLevelshotsFolder, outcome);
        replaceFolder(kScriptsFolder, outcome);
        const bool built = MapCatalogue::BuildMapCatalogue(m_workingFolder, &error);
        outcome.status = built ? Outcome::Status::Complete : Outcome::Status::Damaged;
    } else {
        // A failure other than a missing file is the bots scan's general error.
        Outcome folder;
        const bool visited = replaceFolder(kScriptsFolder, folder);
        if (!visited)
            outcome.systemError =
                ErrorInfo{QDir::toNativeSeparators(QDir(m_workingFolder).filePath(kScriptsFolder)),
                          folder.notices.value(0), 0};
        if (!WriteBotModelList(m_workingFolder, &error))
            outcome.systemError = error;
        moveExtras(outcome);
        outcome.status = visited ? Outcome::Status::Complete : Outcome::Status::Damaged;
    }
    outcome.message = outcome.status == Outcome::Status::Complete ? kSearchComplete : kDamagedPaks;
    finish(outcome);
}

MapScanner::Outcome MapScanner::run(Kind kind)
{
    Outcome result;
    QEventLoop loop;
    const auto connection = connect(this, &MapScanner::finished, &loop, [&](const Outcome &outcome) {
        result = outcome;
        loop.quit();
    });
    start(kind);
    if (m_staging || m_process)
        loop.exec();
    disconnect(connection);
    return result;
}

bool MapScanner::WriteBotModelList(const QString &workingFolder, ErrorInfo *error)
{
    const QDir work(workingFolder);
    // Replaced only by a complete list.
    QSaveFile list(work.filePath(kBotModelList));
    bool ok = list.open(QIODevice::WriteOnly);
    if (ok) {
        LineWriter writer(&list);
        const QDir scripts(work.filePath(kScriptsFolder));
        for (const QString &name : scripts.entryList({QStringLiteral("*.bot")}, QDir::Files, QDir::Name))
            writer.writeLine(name);
        ok = writer.flush() && commitComplete(list);
    }
    if (!ok) {
        if (error)
            *error = ErrorInfo::fromFailedWrite(list, QDir::toNativeSeparators(list.fileName()));
        list.cancelWriting();
    }
    return ok;
}
