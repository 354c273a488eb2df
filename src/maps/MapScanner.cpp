// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapScanner.h"

#include "document/ConsoleName.h"
#include "maps/BotScript.h"

#include "maps/MapCatalogue.h"
#include "maps/MapsTexts.h"
#include "platform/FileLock.h"
#include "platform/FileTree.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

using namespace MapsTexts;
using namespace Qt::StringLiterals;

namespace {

const QString kStagePrefix = u".scan-"_s;
const QString kLockFile = u".scan.lock"_s;
const QString kCommitNote = u"commit"_s;
const QString kNewFolder = u"new"_s;
const QString kOldFolder = u"old"_s;
const QString kArchivesFolder = u"a"_s;
// The listing of an archive may be long, but not without end.
constexpr qint64 kMaxListing = 256 * 1024 * 1024;
// The descriptor the archive is handed to unzip on.
constexpr int kArchiveDescriptor = 3;

// What each scan puts in place, in the order it does: folders end with "/".
QStringList resultsOf(MapScanner::Kind kind)
{
    if (kind == MapScanner::Kind::Maps)
        return {kLevelshotsFolder + u'/', kScriptsFolder + u'/', kMapCatalogue};
    return {kScriptsFolder + u'/', kBotNamesFolder + u'/', kPortraitsFolder + u'/', kBotModelList};
}

QString itemName(const QString &item)
{
    return item.endsWith(u'/') ? item.chopped(1) : item;
}

bool isKnownItem(const QString &item)
{
    return resultsOf(MapScanner::Kind::Maps).contains(item) ||
           resultsOf(MapScanner::Kind::Bots).contains(item);
}

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

bool exists(const QString &path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the staged results in place, each old one moved aside first. Safe to
// run again after a stop at any point: it goes on where it was.
bool rollForward(const QString &work, const QString &stage, const QStringList &items, QString *error)
{
    const QDir stageDir(stage);
    if (!QDir().mkpath(stageDir.filePath(kOldFolder))) {
        if (error)
            *error = stageDir.filePath(kOldFolder) + u": cannot be created"_s;
        return false;
    }
    for (const QString &item : items) {
        const QString name = itemName(item);
        const QString fresh = stageDir.filePath(kNewFolder + u'/' + name);
        const QString current = QDir(work).filePath(name);
        const QString aside = stageDir.filePath(kOldFolder + u'/' + name);
        if (!exists(fresh))
            continue; // already in place
        if (exists(current) && !exists(aside) && !renamePath(current, aside)) {
            if (error)
                *error = current + u": "_s + systemError(errno);
            return false;
        }
        if (!renamePath(fresh, current)) {
            if (error)
                *error = current + u": "_s + systemError(errno);
            return false;
        }
    }
    return true;
}

// Undoes a roll forward that could not finish, as far as it got.
void rollBack(const QString &work, const QString &stage, const QStringList &items)
{
    const QDir stageDir(stage);
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QString name = itemName(*it);
        const QString fresh = stageDir.filePath(kNewFolder + u'/' + name);
        const QString current = QDir(work).filePath(name);
        const QString aside = stageDir.filePath(kOldFolder + u'/' + name);
        if (!exists(fresh) && exists(current))
            renamePath(current, fresh);
        if (exists(aside) && !exists(current))
            renamePath(aside, current);
    }
}

QStringList readCommitNote(const QString &stage)
{
    QFile note(QDir(stage).filePath(kCommitNote));
    if (!note.open(QIODevice::ReadOnly) || note.size() > 4096)
        return {};
    QStringList items;
    for (const QByteArray &line : note.readAll().split('\n')) {
        const QString item = QString::fromUtf8(line.trimmed());
        if (isKnownItem(item))
            items.append(item);
    }
    return items;
}

void recoverLocked(const QString &work)
{
    for (const FileTree::Entry &entry : FileTree::entries(work, true)) {
        if (entry.type != FileTree::Entry::Type::Folder || !entry.name.startsWith(kStagePrefix))
            continue;
        const QString stage = QDir(work).filePath(entry.name);
        const QStringList items = readCommitNote(stage);
        if (!items.isEmpty())
            rollForward(work, stage, items, nullptr);
        FileTree::removeTree(stage);
    }
}

// A folder that came out of an archive may have arrived without the right to enter it.
void openUp(const QString &folder)
{
    struct stat st
    {};
    const QByteArray path = QFile::encodeName(folder);
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        ::chmod(path.constData(), S_IRWXU);
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024 * 1024), 'f', 1) + u" GiB"_s;
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024), 'f', 1) + u" MiB"_s;
    return QString::number(bytes) + u" bytes"_s;
}

// The largest a member of a pattern may be.
qint64 boundOf(const QString &member)
{
    const QString lower = member.toLower();
    return lower.endsWith(u".arena"_s) || lower.endsWith(u".bot"_s) || lower.endsWith(u".txt"_s)
               ? MapScanner::kMaxScript
               : MapScanner::kMaxPicture;
}

// The names of the bot scripts of a bots scan's results that "addbot" could
// not take as one word, each as "FILE: the bot NAME holds ...".
QStringList badBotNames(const QString &results)
{
    QStringList lines;
    const QDir work(results);
    for (const auto &[folder, pattern] :
         {std::pair(kBotNamesFolder, u"*.txt"_s), std::pair(kScriptsFolder, u"*.bot"_s)}) {
        const QDir scripts(work.filePath(folder));
        for (const QString &file : scripts.entryList({pattern}, QDir::Files, QDir::Name)) {
            QFile script(scripts.filePath(file));
            if (!script.open(QIODevice::ReadOnly))
                continue;
            for (const QString &name : BotScript::names(script.read(MapCatalogue::kMaxScript))) {
                if (const QString why = ConsoleName::fault(name, ConsoleName::Kind::Word); !why.isEmpty())
                    lines.append(folder + u'/' + file + u": the bot "_s + ConsoleName::shown(name) + u' ' +
                                 why);
            }
        }
    }
    return lines;
}

// Many lines of one kind make one message, shortened when it grows long.
QString listText(const QString &heading, const QStringList &lines)
{
    constexpr int kShown = 20;
    QString text = heading;
    for (qsizetype i = 0; i < lines.size() && i < kShown; ++i)
        text += u'\n' + lines[i];
    if (lines.size() > kShown)
        text += u"\n... and %1 more"_s.arg(lines.size() - kShown);
    return text;
}

} // namespace

MapScanner::MapScanner(const QString &gameFolder, const QString &workingFolder, QObject *parent)
    : QObject(parent)
    , m_gameFolder(gameFolder)
    , m_workingFolder(workingFolder)
{
    m_callTimer.setSingleShot(true);
    connect(&m_callTimer, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished();
        m_process.reset();
        fail(m_jobs.value(m_next).archive,
             u"unzip did not finish within %1 seconds"_s.arg(kCallTimeoutMs / 1000));
        ++m_next;
        runNext();
    });
}

MapScanner::~MapScanner()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished();
    }
    closeArchive();
    if (!m_stage.isEmpty())
        FileTree::removeTree(m_stage);
}

QList<MapScanner::Job> MapScanner::jobs(Kind kind) const
{
    const QDir game(m_gameFolder);
    QStringList subfolders;
    for (const QString &name : game.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString lower = name.toLower();
        if (!lower.isEmpty() && lower != u"extras"_s)
            subfolders.append(name);
    }
    QStringList baseArchives;
    if (kind == Kind::Maps) {
        const QString pak0 = m_gameFolder + u"baseq3/pak0.pk3"_s;
        const QDir openArena(m_gameFolder + u"baseoa"_s);
        if (QFileInfo::exists(pak0) || !openArena.exists()) {
            baseArchives.append(QFileInfo(pak0).absoluteFilePath());
        } else {
            for (const QString &pak : openArena.entryList({u"*.pk3"_s}, QDir::Files, QDir::Name))
                baseArchives.append(QFileInfo(openArena.filePath(pak)).absoluteFilePath());
        }
    }
    const QStringList patterns = kind == Kind::Maps ? QStringList{u"levelshots/*.*"_s, u"scripts/*.arena"_s}
                                                    : QStringList{u"scripts/*.bot"_s, u"scripts/bots.txt"_s,
                                                                  u"models/players/*/icon_default.tga"_s};
    QList<Job> out;
    for (const QString &sub : subfolders) {
        const QDir folder(game.filePath(sub));
        for (const QString &pak : folder.entryList({u"*.pk3"_s}, QDir::Files, QDir::Name)) {
            Job job{sub.toLower(), QFileInfo(folder.filePath(pak)).absoluteFilePath(), patterns};
            if (baseArchives.contains(job.archive)) {
                job.baseArenas = true;
                job.patterns.append(u"scripts/arenas.txt"_s);
            }
            out.append(job);
        }
    }
    return out;
}

QString MapScanner::shown(const QString &archive) const
{
    const QString game = QFileInfo(m_gameFolder).absoluteFilePath();
    const QString relative = QDir(game).relativeFilePath(archive);
    return QDir::toNativeSeparators(relative.startsWith(u"../"_s) ? archive : relative);
}

void MapScanner::start(Kind kind)
{
    m_kind = kind;
    m_next = 0;
    m_outcome = Outcome();
    m_skipped.clear();
    m_unreadable.clear();
    m_origin.clear();
    m_foundBaseArenas = false;
    m_wantsBaseArenas = false;

    if (!QDir().mkpath(m_workingFolder)) {
        writeFailed({QDir::toNativeSeparators(m_workingFolder), u"The folder cannot be created"_s, 0});
        return;
    }
    m_lock = std::make_unique<FileLock>(QDir(m_workingFolder).filePath(kLockFile));
    if (const FileLock::Result locked = m_lock->tryLock(); locked != FileLock::Result::Acquired) {
        const QString reason = m_lock->errorString();
        m_lock.reset();
        if (locked == FileLock::Result::Unavailable) {
            writeFailed({QDir::toNativeSeparators(QDir(m_workingFolder).filePath(kLockFile)), reason, 0});
            return;
        }
        Outcome outcome;
        outcome.status = Outcome::Status::Failed;
        outcome.message = anotherScanRuns(QDir::toNativeSeparators(m_workingFolder));
        finish(outcome);
        return;
    }
    recoverLocked(m_workingFolder);

    const QByteArray game = QFile::encodeName(m_gameFolder);
    if (m_gameFolder.isEmpty() || ::access(game.constData(), R_OK | X_OK) != 0) {
        Outcome outcome;
        outcome.status = Outcome::Status::Failed;
        outcome.message =
            gameFolderUnreadable(QDir::toNativeSeparators(m_gameFolder),
                                 m_gameFolder.isEmpty() ? u"no folder is set"_s : systemError(errno));
        finish(outcome);
        return;
    }
    const QDir gameDir(m_gameFolder);
    for (const QString &sub : gameDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sub.toLower() != u"extras"_s &&
            ::access(QFile::encodeName(gameDir.filePath(sub)).constData(), R_OK | X_OK) != 0)
            m_unreadable.append(QDir::toNativeSeparators(gameDir.filePath(sub)) + u": "_s +
                                systemError(errno));
    }
    m_jobs = jobs(kind);
    if (m_jobs.isEmpty() && m_unreadable.isEmpty()) {
        Outcome outcome;
        outcome.status = Outcome::Status::Failed;
        outcome.message = noArchives(QDir::toNativeSeparators(m_gameFolder));
        finish(outcome);
        return;
    }
    if (kind == Kind::Maps)
        m_wantsBaseArenas = true;

    QByteArray pattern = QFile::encodeName(QDir(m_workingFolder).filePath(kStagePrefix + u"XXXXXX"_s));
    if (!::mkdtemp(pattern.data())) {
        writeFailed({QDir::toNativeSeparators(m_workingFolder), systemError(errno), errno});
        return;
    }
    m_stage = QFile::decodeName(pattern);
    const QDir stage(m_stage);
    QStringList folders{kArchivesFolder};
    for (const QString &item : resultsOf(kind)) {
        if (item.endsWith(u'/'))
            folders.append(kNewFolder + u'/' + itemName(item));
    }
    for (const QString &folder : folders) {
        if (!QDir().mkpath(stage.filePath(folder))) {
            writeFailed(
                {QDir::toNativeSeparators(stage.filePath(folder)), u"The folder cannot be created"_s, 0});
            return;
        }
    }
    runNext();
}

void MapScanner::closeArchive()
{
    if (m_archive >= 0)
        ::close(m_archive);
    m_archive = -1;
}

void MapScanner::runNext()
{
    closeArchive();
    if (!m_extracted.isEmpty()) {
        FileTree::removeTree(m_extracted);
        m_extracted.clear();
    }
    if (m_next >= m_jobs.size()) {
        complete();
        return;
    }
    const Job &job = m_jobs[m_next];
    Q_EMIT progress(job.subfolder, m_next, int(m_jobs.size()));
    // Opened here and handed over, so that unzip reads this file and no other:
    // it would take a "*" or "[" in the file's name for a pattern. Without
    // waiting: a pipe named like an archive must not stop the scan.
    m_archive = ::open(QFile::encodeName(job.archive).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st
    {};
    if (m_archive < 0 || ::fstat(m_archive, &st) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            m_unreadable.append(shown(job.archive) + u": "_s + systemError(error));
        else
            fail(job.archive, systemError(error));
        ++m_next;
        runNext();
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(job.archive, u"not a regular file"_s);
        ++m_next;
        runNext();
        return;
    }
#if defined(Q_OS_LINUX)
    const QString archive = u"/proc/self/fd/%1"_s.arg(kArchiveDescriptor);
#else
    const QString archive = job.archive;
    if (QFileInfo(archive).fileName().contains(QRegularExpression(u"[*?\\[\\]]"_s))) {
        m_skipped.append(shown(archive) + u": its name holds *, ? or [, which unzip reads as a pattern"_s);
        ++m_next;
        runNext();
        return;
    }
#endif
    startUnzip(Step::Listing, {u"-Z"_s, u"-s"_s, u"-T"_s, archive});
}

void MapScanner::startUnzip(Step step, const QStringList &arguments)
{
    m_step = step;
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments(arguments);
    // Nobody to ask: no input, and no terminal (a session of its own).
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    if (step == Step::Extracting)
        m_process->setStandardOutputFile(QProcess::nullDevice());
    const int archive = m_archive;
    const rlim_t largest = rlim_t(kMaxPicture) + 1;
    const pid_t scanner = ::getpid();
    m_process->setChildProcessModifier([archive, largest, step, scanner] {
        ::setsid();
#if defined(Q_OS_LINUX)
        // unzip goes when the scan goes, killed or not; also when it went just now.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != scanner)
            ::_exit(127);
        if (archive == kArchiveDescriptor)
            ::fcntl(archive, F_SETFD, 0);
        else
            ::dup2(archive, kArchiveDescriptor);
#else
        Q_UNUSED(archive);
#endif
        if (step == Step::Extracting) {
            // A member larger than its listing says cannot be written whole:
            // unzip is stopped at the limit.
            struct rlimit limit
            {
                largest, largest
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
        }
    });
    connect(m_process.get(), &QProcess::finished, this, &MapScanner::unzipEnded);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, [this] {
        // A listing larger than any archive could give is no listing.
        if (m_process && m_process->bytesAvailable() > kMaxListing) {
            m_process->disconnect(this);
            m_process->kill();
            m_process->waitForFinished();
            m_process.reset();
            m_callTimer.stop();
            fail(m_jobs[m_next].archive, u"its listing is too long"_s);
            ++m_next;
            runNext();
        }
    });
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_callTimer.stop();
        Outcome outcome;
        outcome.status = Outcome::Status::NotStarted;
        outcome.message = unzipNotStarted(m_process->errorString());
        m_process->disconnect(this);
        m_process.release()->deleteLater();
        finish(outcome);
    });
    m_callTimer.start(kCallTimeoutMs);
    m_process->start();
}

void MapScanner::unzipEnded(int exitCode, QProcess::ExitStatus status)
{
    m_callTimer.stop();
    const QByteArray output = m_step == Step::Listing ? m_process->readAllStandardOutput() : QByteArray();
    m_process->disconnect(this);
    m_process.release()->deleteLater();
    const Job &job = m_jobs[m_next];
    QString reason;
    if (status == QProcess::CrashExit)
        reason = exitCode == SIGXFSZ ? u"a member is larger than the archive's listing says"_s
                                     : u"unzip was ended by signal %1"_s.arg(exitCode);
    else
        reason = PakListing::failure(exitCode);
    if (!reason.isEmpty()) {
        fail(job.archive, reason);
        ++m_next;
        runNext();
        return;
    }
    if (m_step == Step::Listing) {
        listed(output);
        return;
    }
    if (!harvest(m_extracted))
        return;
    ++m_next;
    runNext();
}

void MapScanner::listed(const QByteArray &listing)
{
    const Job &job = m_jobs[m_next];
    QStringList excluded;
    int wanted = 0;
    for (const PakListing::Member &member : PakListing::parse(listing)) {
        if (member.folder || std::none_of(job.patterns.cbegin(), job.patterns.cend(), [&](const QString &p) {
                return PakListing::matches(member.name, p);
            }))
            continue;
        if (member.encrypted) {
            // unzip would ask for a password; the game cannot read it either.
            fail(job.archive, u"the member %1 is encrypted"_s.arg(member.name));
            ++m_next;
            runNext();
            return;
        }
        const qint64 bound = boundOf(member.name);
        const bool tooLarge = member.size > bound;
        if (tooLarge)
            m_skipped.append(shown(job.archive) + u": "_s + member.name + u" ("_s + sizeText(member.size) +
                             u", more than the "_s + sizeText(bound) + u" such a file can be)"_s);
        if (!member.link && !tooLarge) {
            ++wanted;
            continue;
        }
        // The listing shows a control character as "^X": such a name cannot be given back.
        if (member.name.contains(u'^')) {
            if (tooLarge) {
                fail(job.archive, u"a member that is too large cannot be left out: %1"_s.arg(member.name));
                ++m_next;
                runNext();
                return;
            }
            continue; // a link: extracted into a folder nothing else is written to, then passed over
        }
        excluded.append(PakListing::literalPattern(member.name));
    }
    if (wanted == 0) {
        ++m_next;
        runNext();
        return;
    }
    m_extracted = QDir(m_stage).filePath(kArchivesFolder + u'/' + QString::number(m_next));
    if (!QDir().mkpath(m_extracted)) {
        writeFailed({QDir::toNativeSeparators(m_extracted), u"The folder cannot be created"_s, 0});
        return;
    }
#if defined(Q_OS_LINUX)
    const QString archive = u"/proc/self/fd/%1"_s.arg(kArchiveDescriptor);
#else
    const QString archive = job.archive;
#endif
    // -LL lower-cases every extracted name, as the scanner's catalogues expect.
    QStringList arguments{u"-o"_s, u"-C"_s, u"-LL"_s, u"-qqq"_s, archive};
    arguments += job.patterns;
    if (!excluded.isEmpty())
        arguments << u"-x"_s << excluded;
    arguments << u"-d"_s << m_extracted;
    startUnzip(Step::Extracting, arguments);
}

bool MapScanner::harvest(const QString &from)
{
    const Job &job = m_jobs[m_next];
    const QDir source(from);
    const QDir target(QDir(m_stage).filePath(kNewFolder));
    // Takes the regular files of a folder with plain names that pass accept,
    // each under the name accept gives.
    auto take = [&](const QString &folder, const std::function<QString(const QString &)> &accept) {
        openUp(source.filePath(folder));
        for (const FileTree::Entry &entry : FileTree::entries(source.filePath(folder))) {
            if (entry.type != FileTree::Entry::Type::File)
                continue; // links, folders and the like are never taken
            if (!FileTree::isPlainName(entry)) {
                m_skipped.append(shown(job.archive) + u": a member of "_s + folder +
                                 u" whose name is not plain text ("_s +
                                 QString::fromLatin1(entry.rawName.toPercentEncoding()) + u')');
                continue;
            }
            const QString name = accept(entry.name);
            if (name.isEmpty())
                continue;
            if (entry.size > boundOf(name)) {
                m_skipped.append(shown(job.archive) + u": "_s + folder + u'/' + entry.name + u" ("_s +
                                 sizeText(entry.size) + u", more than the "_s + sizeText(boundOf(name)) +
                                 u" such a file can be)"_s);
                continue;
            }
            const QString destination = target.filePath(name);
            if (!renamePath(source.filePath(folder + u'/' + entry.name), destination)) {
                writeFailed({QDir::toNativeSeparators(destination), systemError(errno), errno});
                return false;
            }
            ::chmod(QFile::encodeName(destination).constData(), 0644);
            m_origin.insert(name, shown(job.archive));
        }
        return true;
    };
    if (m_kind == Kind::Maps) {
        if (!take(kLevelshotsFolder, [](const QString &name) {
                return name.contains(u'.') ? kLevelshotsFolder + u'/' + name : QString();
            }))
            return false;
        return take(kScriptsFolder, [&](const QString &name) {
            if (job.baseArenas && name == u"arenas.txt"_s) {
                // The game's own arena list is read like any ".arena" script.
                m_foundBaseArenas = true;
                return kScriptsFolder + u"/arenas.arena"_s;
            }
            return name.endsWith(u".arena"_s) ? kScriptsFolder + u'/' + name : QString();
        });
    }
    if (!take(kScriptsFolder, [&](const QString &name) {
            if (name == u"bots.txt"_s)
                return kBotNamesFolder + u'/' + job.subfolder + u".txt"_s;
            return name.endsWith(u".bot"_s) ? kScriptsFolder + u'/' + name : QString();
        }))
        return false;
    const QString players = u"models/players"_s;
    openUp(source.filePath(u"models"_s));
    openUp(source.filePath(players));
    for (const FileTree::Entry &model : FileTree::entries(source.filePath(players))) {
        if (model.type != FileTree::Entry::Type::Folder || !FileTree::isPlainName(model))
            continue;
        if (!take(players + u'/' + model.name, [&](const QString &name) {
                return name == u"icon_default.tga"_s ? kPortraitsFolder + u'/' + model.name + u".tga"_s
                                                     : QString();
            }))
            return false;
    }
    return true;
}

QString MapScanner::damagedText(const QList<Damage> &damaged)
{
    QStringList lines;
    for (const Damage &damage : damaged)
        lines.append(damage.archive + u": "_s + damage.reason);
    return listText(kDamagedArchives, lines);
}

void MapScanner::fail(const QString &archive, const QString &reason)
{
    m_outcome.damaged.append({shown(archive), reason});
}

void MapScanner::writeFailed(const ErrorInfo &error)
{
    Outcome outcome;
    outcome.status = Outcome::Status::Damaged;
    outcome.systemError = error;
    outcome.message = kDamagedPaks;
    finish(outcome);
}

void MapScanner::complete()
{
    Outcome outcome = m_outcome;
    if (!m_skipped.isEmpty())
        outcome.notices.append(listText(kSkippedMembers, m_skipped));
    if (!outcome.damaged.isEmpty() || !m_unreadable.isEmpty()) {
        if (!outcome.damaged.isEmpty()) {
            outcome.status = Outcome::Status::Damaged;
            if (!m_unreadable.isEmpty())
                outcome.notices.append(listText(kUnreadable, m_unreadable));
            outcome.message = kDamagedPaks;
        } else {
            // Not the archives' fault: they could not be read at all.
            outcome.status = Outcome::Status::Failed;
            outcome.message = listText(kUnreadable, m_unreadable);
        }
        finish(outcome);
        return;
    }
    const QString fresh = QDir(m_stage).filePath(kNewFolder);
    ErrorInfo error;
    QStringList leftOut;
    if (m_kind == Kind::Maps) {
        if (m_wantsBaseArenas && !m_foundBaseArenas)
            outcome.notices.append(noArenaList(QDir::toNativeSeparators(m_gameFolder)));
        if (!MapCatalogue::BuildMapCatalogue(fresh, &error, &leftOut)) {
            writeFailed(error);
            return;
        }
    } else {
        if (!WriteBotModelList(fresh, &error)) {
            writeFailed(error);
            return;
        }
        leftOut = badBotNames(fresh);
    }
    // Named with the archive each came from.
    for (QString &line : leftOut) {
        const QString file = line.section(u": "_s, 0, 0);
        if (const auto origin = m_origin.constFind(file); origin != m_origin.constEnd())
            line = *origin + u": "_s + line;
    }
    if (!leftOut.isEmpty())
        outcome.notices.append(listText(kLeftOutNames, leftOut));

    // What is there must be what the scan replaces: a folder where a file is
    // wanted, or the other way round, is nobody's to remove.
    const QStringList items = resultsOf(m_kind);
    const QDir work(m_workingFolder);
    for (const QString &item : items) {
        const QFileInfo old(work.filePath(itemName(item)));
        if (old.exists() && old.isDir() != item.endsWith(u'/')) {
            writeFailed({QDir::toNativeSeparators(old.filePath()),
                         old.isDir() ? u"A folder is in the way of the file"_s
                                     : u"A file is in the way of the folder"_s,
                         0});
            return;
        }
    }
    QSaveFile note(QDir(m_stage).filePath(kCommitNote));
    const QByteArray noteText = items.join(u'\n').toUtf8();
    if (!note.open(QIODevice::WriteOnly) || note.write(noteText) != noteText.size() ||
        !commitComplete(note)) {
        writeFailed(ErrorInfo::fromFailedWrite(note, QDir::toNativeSeparators(note.fileName())));
        return;
    }
    QString reason;
    if (!rollForward(m_workingFolder, m_stage, items, &reason)) {
        rollBack(m_workingFolder, m_stage, items);
        QFile::remove(QDir(m_stage).filePath(kCommitNote));
        writeFailed({QDir::toNativeSeparators(reason.section(u": "_s, 0, 0)), reason.section(u": "_s, 1), 0});
        return;
    }
    outcome.status = Outcome::Status::Complete;
    outcome.message = kSearchComplete;
    finish(outcome);
}

void MapScanner::cancel()
{
    if (!m_process)
        return;
    m_callTimer.stop();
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
    closeArchive();
    if (!m_stage.isEmpty()) {
        QString reason;
        if (!FileTree::removeTree(m_stage, &reason))
            outcome.notices.append(reason);
        m_stage.clear();
    }
    m_extracted.clear();
    m_jobs.clear();
    m_lock.reset();
    Q_EMIT finished(outcome);
}

MapScanner::Outcome MapScanner::run(Kind kind)
{
    Outcome result;
    bool done = false;
    QEventLoop loop;
    const auto connection = connect(this, &MapScanner::finished, &loop, [&](const Outcome &outcome) {
        result = outcome;
        done = true;
        loop.quit();
    });
    start(kind);
    if (!done)
        loop.exec();
    disconnect(connection);
    return result;
}

bool MapScanner::recover(const QString &workingFolder)
{
    if (!QFileInfo(workingFolder).isDir())
        return true;
    FileLock lock(QDir(workingFolder).filePath(kLockFile));
    if (lock.tryLock() != FileLock::Result::Acquired)
        return false;
    recoverLocked(workingFolder);
    return true;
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
        for (const QString &name : scripts.entryList({u"*.bot"_s}, QDir::Files, QDir::Name))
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
