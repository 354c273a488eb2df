// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapScanner.h"

#include "document/ConsoleName.h"
#include "maps/BotScript.h"

#include "maps/MapCatalogue.h"
#include "maps/MapsTexts.h"
#include "maps/PakArchive.h"
#include "platform/FileLock.h"
#include "platform/FileTree.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MapsTexts;
using namespace Qt::StringLiterals;

namespace {

const QString kStagePrefix = u".scan-"_s;
const QString kLockFile = u".scan.lock"_s;
const QString kCommitNote = u"commit"_s;
const QString kNewFolder = u"new"_s;
const QString kOldFolder = u"old"_s;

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

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024 * 1024), 'f', 1) + u" GiB"_s;
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024), 'f', 1) + u" MiB"_s;
    return QString::number(bytes) + u" bytes"_s;
}

// The archives of a folder by name, as a "*.pk3" filter lists them (the case
// of the name aside), without making the filter a regular expression each time.
QStringList archivesIn(const QDir &folder)
{
    QStringList names = folder.entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) { return !name.endsWith(u".pk3"_s, Qt::CaseInsensitive); });
    return names;
}

// The largest a member of a pattern may be.
qint64 boundOf(const QString &member)
{
    const QString lower = member.toLower();
    return lower.endsWith(u".arena"_s) || lower.endsWith(u".bot"_s) || lower.endsWith(u".txt"_s)
               ? MapScanner::kMaxScript
               : MapScanner::kMaxPicture;
}

// The names of the bot scripts of a bots scan's results (its "botnames" and
// "scripts" folders) that "addbot" could not take as one word, each as "FILE:
// the bot NAME holds ...".
QStringList badBotNames(const QString &botNames, const QString &scriptsFolder)
{
    QStringList lines;
    for (const auto &[folder, pattern, path] : {std::tuple(kBotNamesFolder, u"*.txt"_s, botNames),
                                                std::tuple(kScriptsFolder, u"*.bot"_s, scriptsFolder)}) {
        const QDir scripts(path);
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
}

MapScanner::~MapScanner()
{
    stopWorkers();
    if (!m_stage.isEmpty())
        FileTree::removeTree(m_stage);
}

void MapScanner::stopWorkers()
{
    if (!m_pool)
        return;
    m_stop = true;
    m_pool->waitForDone();
}

void MapScanner::readScanBudget(const SettingsStore &store)
{
    m_budgetNote.clear();
    m_scanBudget = kDefaultScanBudget;
    const QString text = store.read(SettingsStore::kMainSection, kBudgetKey, QString(), 20);
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 megabytes = text.toLongLong(&ok);
    constexpr qint64 kMost = qint64(1) << 40; // a terabyte of megabytes: past any disk
    if (ok && megabytes > 0 && megabytes <= kMost) {
        m_scanBudget = megabytes * 1024 * 1024;
        return;
    }
    m_budgetNote = u"The %1 setting of %2, \"%3\", is no number of megabytes: a scan writes at most %4."_s.arg(
        kBudgetKey, QDir::toNativeSeparators(store.path()), text, sizeText(kDefaultScanBudget));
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
            for (const QString &pak : archivesIn(openArena))
                baseArchives.append(QFileInfo(openArena.filePath(pak)).absoluteFilePath());
        }
    }
    const QStringList patterns = kind == Kind::Maps ? QStringList{u"levelshots/*.*"_s, u"scripts/*.arena"_s}
                                                    : QStringList{u"scripts/*.bot"_s, u"scripts/bots.txt"_s,
                                                                  u"models/players/*/icon_default.tga"_s};
    QList<Job> out;
    for (const QString &sub : subfolders) {
        const QDir folder(game.filePath(sub));
        for (const QString &pak : archivesIn(folder)) {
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
    ++m_scan;
    m_outcome = Outcome();
    if (!m_budgetNote.isEmpty())
        m_outcome.notices.append(m_budgetNote);
    m_skipped.clear();
    m_unreadable.clear();
    m_origin.clear();
    m_foundBaseArenas = false;
    m_wantsBaseArenas = false;
    m_archives.clear();
    m_reported = 0;
    m_running = true;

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
    QStringList folders;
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
    // Both passes run on every core; the findings are put together in the
    // game's order, so the outcome is the same whatever finishes first.
    m_archives.assign(std::size_t(m_jobs.size()), Archive());
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    }
    m_read = std::make_unique<std::atomic<bool>[]>(std::size_t(m_jobs.size()));
    m_stop = false;
    m_wake = false;
    m_taking = false;
    m_clock.start();
    m_lastWake = 0;
    m_arenaBytes = 0;
    m_heldBytes = 0;
    m_arenasOnDisk = false;
    m_pending = m_jobs.size();
    if (m_pending == 0) {
        plan();
        return;
    }
    const quint64 scan = m_scan;
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        m_pool->start([this, i, scan] {
            list(i);
            done(i, scan);
        });
    }
}

void MapScanner::done(qsizetype index, quint64 scan)
{
    if (m_taking)
        m_read[std::size_t(index)].store(true);
    // The end of a pass is told at once; progress at most every few milliseconds.
    const bool last = m_pending.fetch_sub(1) == 1;
    const qint64 now = m_clock.nsecsElapsed();
    if (!last && now - m_lastWake.load() < kReportEvery)
        return;
    if (!m_wake.exchange(true)) {
        m_lastWake = now;
        QMetaObject::invokeMethod(this, [this, scan] { heard(scan); }, Qt::QueuedConnection);
    }
}

void MapScanner::heard(quint64 scan)
{
    if (!m_running || scan != m_scan)
        return;
    // Cleared before the count is read: a worker done after this reports again.
    m_wake = false;
    const bool all = m_pending.load() == 0;
    if (!m_taking) {
        if (all)
            plan();
        return;
    }
    reportProgress();
    if (m_running && scan == m_scan && all)
        gather();
}

void MapScanner::plan()
{
    if (m_betweenPasses)
        m_betweenPasses();
    // The game loads archives in this order, a later file over an earlier one;
    // what a scan writes is bounded by the members' declared sizes.
    QHash<QString, std::pair<std::size_t, qsizetype>> standing;
    qint64 total = 0;
    for (std::size_t i = 0; i < m_archives.size(); ++i) {
        Archive &archive = m_archives[i];
        if (!archive.unreadable.isEmpty() || !archive.damage.isEmpty())
            continue;
        if (total + archive.taken > m_scanBudget) {
            archive.damage = u"the scan would write more than %1"_s.arg(sizeText(m_scanBudget));
            archive.wanted.clear();
            continue;
        }
        total += archive.taken;
        for (qsizetype k = 0; k < archive.wanted.size(); ++k)
            standing.insert(archive.wanted[k].destination, {i, k});
    }
    for (auto it = standing.cbegin(); it != standing.cend(); ++it)
        m_archives[it->first].wanted[it->second].write = true;
    planKeptFolders();
    const quint64 scan = m_scan;
    QList<qsizetype> toTake;
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        const Archive &archive = m_archives[std::size_t(i)];
        if (archive.wanted.isEmpty() || !archive.damage.isEmpty())
            m_read[std::size_t(i)] = true;
        else
            toTake.append(i);
    }
    m_taking = true;
    m_pending = toTake.size();
    for (const qsizetype i : std::as_const(toTake)) {
        m_pool->start([this, i, scan] {
            take(i);
            done(i, scan);
        });
    }
    reportProgress();
    if (m_running && scan == m_scan && toTake.isEmpty())
        gather();
}

void MapScanner::reportProgress()
{
    // In the game's order: archive n is reported once those before it are done.
    const quint64 scan = m_scan;
    while (m_reported < m_jobs.size() && m_read[std::size_t(m_reported)].load()) {
        Q_EMIT progress(m_jobs[m_reported].subfolder, int(m_reported), int(m_jobs.size()));
        if (!m_running || scan != m_scan)
            return; // cancelled from the progress signal
        ++m_reported;
    }
}

void MapScanner::gather()
{
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        const Archive &archive = m_archives[std::size_t(i)];
        const QString &path = m_jobs[i].archive;
        if (archive.writeError) {
            writeFailed(*archive.writeError);
            return;
        }
        if (!archive.unreadable.isEmpty())
            m_unreadable.append(shown(path) + u": "_s + archive.unreadable);
        m_skipped += archive.skipped;
        if (!archive.damage.isEmpty()) {
            fail(path, archive.damage);
            continue;
        }
        const QString origin = shown(path);
        for (const Wanted &w : archive.wanted) {
            if (!w.write)
                continue;
            m_origin.insert(w.destination, origin);
            if (w.destination == kScriptsFolder + u"/arenas.arena"_s)
                m_foundBaseArenas = true;
        }
    }
    complete();
}

QString MapScanner::destinationOf(const QString &lowerName, const Job &job) const
{
    const qsizetype slash = lowerName.lastIndexOf(u'/');
    const QString folder = lowerName.left(slash);
    const QString file = lowerName.mid(slash + 1);
    if (m_kind == Kind::Maps) {
        if (folder == kLevelshotsFolder && file.contains(u'.'))
            return kLevelshotsFolder + u'/' + file;
        if (folder == kScriptsFolder && job.baseArenas && file == u"arenas.txt"_s)
            return kScriptsFolder + u"/arenas.arena"_s; // the game's own arena list, read like any
        if (folder == kScriptsFolder && file.endsWith(u".arena"_s))
            return kScriptsFolder + u'/' + file;
        return {};
    }
    if (folder == kScriptsFolder && file == u"bots.txt"_s)
        return kBotNamesFolder + u'/' + job.subfolder + u".txt"_s;
    if (folder == kScriptsFolder && file.endsWith(u".bot"_s))
        return kScriptsFolder + u'/' + file;
    static const QString players = u"models/players/"_s;
    if (file == u"icon_default.tga"_s && folder.startsWith(players) && folder.indexOf(u'/', players.size()) < 0 &&
        folder.size() > players.size())
        return kPortraitsFolder + u'/' + folder.mid(players.size()) + u".tga"_s;
    return {};
}

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A file as a scan leaves its results: a plain file of ours that nobody else
// can write, known by no other name that someone could write through.
bool isPlainResult(const struct stat &st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0644 && st.st_nlink == 1 &&
           st.st_uid == ::geteuid();
}

// Which file it is, and how it was when looked at: any write, change of mode
// or new name since changes the last of them.
std::array<qint64, 3> fileId(const struct stat &st)
{
    return {qint64(st.st_dev), qint64(st.st_ino),
            qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// Whether what is left to read of a descriptor is these bytes, to its end:
// compared a piece at a time, so that a file grown since is not the same.
bool readsAs(int fd, QByteArrayView bytes)
{
    char piece[16 * 1024];
    for (qsizetype at = 0;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 && at == bytes.size();
        if (n > bytes.size() - at || std::memcmp(piece, bytes.data() + at, std::size_t(n)) != 0)
            return false;
        at += n;
    }
}

// The old result a scan replaces, opened, when it is a plain result holding
// these very bytes; -1 otherwise.
int openIfSame(const QString &oldPath, const QByteArray &bytes)
{
    const int fd =
        ::open(encoded(oldPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !isPlainResult(st) || st.st_size != bytes.size() || !readsAs(fd, bytes)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives an opened file a second name, through its descriptor: the very file
// opened, whatever its old name leads to by now. Without /proc it fails.
bool linkOpened(int fd, const QString &newPath)
{
    return ::linkat(AT_FDCWD, QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), AT_FDCWD,
                    encoded(newPath).constData(), AT_SYMLINK_FOLLOW) == 0;
}

// The result a scan replaces, linked into the new results when it holds these
// very bytes: a collection scanned again writes only what changed, and the old
// results it drops free nothing but their names. For anything else, or on a
// file system without links, the bytes are written as a new file.
bool reused(const QString &oldPath, const QString &newPath, const QByteArray &bytes)
{
    const int fd = openIfSame(oldPath, bytes);
    if (fd < 0)
        return false;
    const bool linked = linkOpened(fd, newPath);
    ::close(fd);
    return linked;
}

// A result written as a new file of the private folder, 0644 whatever the
// umask. Made with O_EXCL: the folder is new and ours, so a name already there
// is no file of this scan. Failures are told as a QFile would tell them.
std::optional<ErrorInfo> writeResult(const QString &path, const QByteArray &bytes)
{
    const auto failed = [&](QFileDevice::FileError kind, int number) {
        return ErrorInfo{QDir::toNativeSeparators(path), systemError(number), int(kind)};
    };
    const int fd =
        ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed(QFileDevice::OpenError, errno);
    std::optional<ErrorInfo> error;
    for (qsizetype at = 0; at < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
        if (n > 0)
            at += n;
        else if (n == 0)
            error = ErrorInfo{QDir::toNativeSeparators(path),
                              QStringLiteral("Not all of the data could be written; the disk may be full"),
                              int(QFileDevice::WriteError)};
        else if (errno != EINTR)
            error = failed(QFileDevice::WriteError, errno);
    }
    if (!error && ::fchmod(fd, 0644) != 0)
        error = failed(QFileDevice::PermissionsError, errno);
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = failed(QFileDevice::WriteError, errno);
    return error;
}

// How many names a folder holds; -1 when it cannot be read.
qsizetype entryCount(const QString &folder)
{
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return -1;
    qsizetype count = 0;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    }
    const bool read = errno == 0;
    ::closedir(dir);
    return read ? count : -1;
}

// Whether two files hold the same bytes, the old one a plain file of ours
// with the new one's mode, known by one name.
bool sameFiles(const QString &oldPath, const QString &newPath)
{
    QFile fresh(newPath);
    if (!fresh.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = fresh.readAll();
    struct stat freshStat, oldStat;
    if (fresh.error() != QFileDevice::NoError || ::fstat(fresh.handle(), &freshStat) != 0)
        return false;
    const int old =
        ::open(encoded(oldPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (old < 0)
        return false;
    const bool same = ::fstat(old, &oldStat) == 0 && S_ISREG(oldStat.st_mode) && oldStat.st_nlink == 1 &&
                      oldStat.st_uid == ::geteuid() &&
                      (oldStat.st_mode & 07777) == (freshStat.st_mode & 07777) &&
                      oldStat.st_size == bytes.size() && readsAs(old, bytes);
    ::close(old);
    return same;
}

} // namespace

void MapScanner::list(qsizetype index)
{
    const Job &job = m_jobs[index];
    Archive &out = m_archives[std::size_t(index)];
    if (m_stop)
        return;
    // The listing reads the central directory alone; the pass that reads the
    // data opens the archive again with every local header checked. A small
    // archive is checked whole at once and its members read here.
    PakArchive::OpenError openError;
    const std::unique_ptr<PakArchive> archive =
        PakArchive::open(job.archive, &openError, PakArchive::Checks::WholeWhenSmall);
    if (!archive) {
        (openError.unreadable ? out.unreadable : out.damage) = openError.reason;
        return;
    }
    // What the archive may bring: chosen on its central directory, each member
    // checked before a byte of it is read, within the archive's budget.
    const qint64 budget = kArchiveBudgetFactor * archive->fileSize();
    out.members = archive->count();
    for (qint64 i = 0; i < out.members; ++i) {
        if (m_stop)
            return;
        const PakArchive::Member member = archive->member(i);
        if (member.folder || member.special)
            continue; // folders come with the names we make; links and the like are never taken
        // A name that is no text cannot be matched for sure: a plain folder part is looked for in its bytes.
        const QString lower = member.textName ? member.name.toLower() : QString::fromLatin1(member.rawName).toLower();
        const QString destination = destinationOf(lower, job);
        if (destination.isEmpty())
            continue;
        if (member.encrypted) {
            // The game cannot read it either; nobody is asked for a password.
            out.damage = u"the member %1 is encrypted"_s.arg(lower);
            out.wanted.clear();
            return;
        }
        const QString file = lower.mid(lower.lastIndexOf(u'/') + 1);
        const bool plain = member.textName && !file.startsWith(u'.') &&
                           std::none_of(file.cbegin(), file.cend(), [](QChar c) {
                               return c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\' ||
                                      c.category() == QChar::Other_Control;
                           });
        if (!plain) {
            out.skipped.append(shown(job.archive) + u": a member whose name is not plain text ("_s +
                               QString::fromLatin1(member.rawName.toPercentEncoding("/")) + u')');
            continue;
        }
        const qint64 bound = boundOf(file);
        if (member.size > bound) {
            out.skipped.append(shown(job.archive) + u": "_s + lower + u" ("_s + sizeText(member.size) +
                               u", more than the "_s + sizeText(bound) + u" such a file can be)"_s);
            continue;
        }
        out.taken += member.size;
        if (out.taken > budget) {
            out.damage = u"its members would take more than %1 times the archive's own size, as no levelshot "
                         "or script does"_s.arg(kArchiveBudgetFactor);
            out.wanted.clear();
            return;
        }
        if (out.taken > m_scanBudget) {
            out.damage = u"the scan would write more than %1"_s.arg(sizeText(m_scanBudget));
            out.wanted.clear();
            return;
        }
        out.wanted.append({i, member.rawName, lower, destination, member.size});
    }
    // Read once, in the listing's own opening: nothing swapped in meanwhile is read.
    if (!archive->checkedWhole() || out.wanted.isEmpty())
        return;
    if (m_heldBytes.fetch_add(out.taken) + out.taken > kHeldMemory) {
        m_heldBytes.fetch_sub(out.taken);
        return;
    }
    for (Wanted &w : out.wanted) {
        QString reason;
        std::optional<QByteArray> bytes = archive->read(w.index, &reason, &m_stop);
        if (m_stop)
            return;
        if (!bytes) {
            out.damage = w.name + u": "_s + reason;
            return;
        }
        w.bytes = std::move(*bytes);
    }
    out.held = true;
}

void MapScanner::take(qsizetype index)
{
    const Job &job = m_jobs[index];
    Archive &out = m_archives[std::size_t(index)];
    std::unique_ptr<PakArchive> archive;
    if (!out.held) {
        PakArchive::OpenError openError;
        archive = PakArchive::open(job.archive, &openError, PakArchive::Checks::Whole);
        if (!archive) {
            out.damage = openError.reason;
            return;
        }
        if (archive->count() != out.members) {
            out.damage = u"the archive changed while it was read"_s;
            return;
        }
    }
    // One member in memory at a time; every member is read, so that a damaged
    // one is found whichever archive's file stands in the results. A damaged
    // member fails the whole scan: what was written is thrown away with the
    // private folder.
    const QDir target(QDir(m_stage).filePath(kNewFolder));
    const QDir work(m_workingFolder);
    for (Wanted &w : out.wanted) {
        if (m_stop)
            return;
        std::optional<QByteArray> bytes;
        if (out.held) {
            bytes = std::exchange(w.bytes, {});
        } else {
            // Swapped between the passes: what was checked is not what would be read.
            if (const PakArchive::Member now = archive->member(w.index);
                now.rawName != w.rawName || now.size != w.size || now.special || now.encrypted) {
                out.damage = u"the archive changed while it was read"_s;
                return;
            }
            QString reason;
            bytes = archive->read(w.index, &reason, &m_stop);
            if (m_stop)
                return;
            if (!bytes) {
                out.damage = w.name + u": "_s + reason;
                return;
            }
        }
        if (!w.write)
            continue;
        const QString oldPath = work.filePath(w.destination);
        ResultFolder &folder = folderOf(w.destination);
        if (folder.kept && !folder.changed.load(std::memory_order_relaxed)) {
            if (const int fd = openIfSame(oldPath, *bytes); fd >= 0) {
                if (struct stat st; ::fstat(fd, &st) == 0) {
                    w.kept = true;
                    w.keptFile = fileId(st);
                }
                ::close(fd);
            }
            if (!w.kept)
                folder.changed = true; // the others of the folder are linked at the end
        }
        // Every folder of the results is made before the workers start.
        const QString path = target.filePath(w.destination);
        // A first scan has no old result to compare: nothing is looked for.
        if (!w.kept && !(folder.hasOld && reused(oldPath, path, *bytes))) {
            if (auto error = writeResult(path, *bytes)) {
                out.writeError = std::move(error);
                return;
            }
        }
        if (m_kind == Kind::Maps && w.destination.startsWith(kScriptsFolder + u'/') && !m_arenasOnDisk) {
            Archive::Arena arena{w.destination.mid(kScriptsFolder.size() + 1), {}, {}};
            LineWriter lines;
            MapCatalogue::writeArenaLines(lines, arena.file, *bytes, &arena.leftOut);
            arena.lines = lines.take();
            if (m_arenaBytes.fetch_add(arena.lines.size()) + arena.lines.size() > m_arenaMemory)
                m_arenasOnDisk = true;
            else
                out.arenas.append(std::move(arena));
        }
    }
}

MapScanner::ResultFolder &MapScanner::folderOf(const QString &destination)
{
    const QStringView name = QStringView(destination).left(destination.indexOf(u'/'));
    for (qsizetype i = 0; i < m_folderCount; ++i) {
        if (m_folders[std::size_t(i)].name == name)
            return m_folders[std::size_t(i)];
    }
    // Every destination is in a folder of the results.
    Q_ASSERT(false);
    return m_folders[std::size_t(m_folderCount - 1)];
}

void MapScanner::planKeptFolders()
{
    m_folderCount = 0;
    for (const QString &item : resultsOf(m_kind)) {
        if (!item.endsWith(u'/'))
            continue;
        Q_ASSERT(m_folderCount < kMaxResultFolders);
        ResultFolder &folder = m_folders[std::size_t(m_folderCount++)];
        folder.name = itemName(item);
        folder.hasOld = false;
        folder.kept = false;
        folder.changed = false;
    }
    std::array<qsizetype, kMaxResultFolders> files{};
    for (const Archive &archive : m_archives) {
        if (!archive.unreadable.isEmpty() || !archive.damage.isEmpty())
            continue;
        for (const Wanted &w : archive.wanted) {
            if (w.write)
                ++files[std::size_t(&folderOf(w.destination) - m_folders.data())];
        }
    }
    // The old folder must be as the scan would make it: a folder of ours, with
    // the new one's mode, holding as many names as the scan puts in it. Each
    // of them is then compared as the data is read: all there and the same, it
    // holds those files and nothing else.
    const QDir work(m_workingFolder);
    const QDir fresh(QDir(m_stage).filePath(kNewFolder));
    for (qsizetype i = 0; i < m_folderCount; ++i) {
        ResultFolder &folder = m_folders[std::size_t(i)];
        const QString old = work.filePath(folder.name);
        struct stat oldStat, freshStat;
        folder.hasOld = ::lstat(encoded(old).constData(), &oldStat) == 0 && S_ISDIR(oldStat.st_mode);
        folder.kept =
            folder.hasOld && ::lstat(encoded(fresh.filePath(folder.name)).constData(), &freshStat) == 0 &&
            oldStat.st_uid == ::geteuid() && (oldStat.st_mode & 07777) == (freshStat.st_mode & 07777) &&
            entryCount(old) == files[std::size_t(i)];
    }
}

bool MapScanner::linkKept(const ResultFolder &folder, ErrorInfo *error)
{
    const QDir work(m_workingFolder);
    const QDir fresh(QDir(m_stage).filePath(kNewFolder));
    for (const Archive &archive : m_archives) {
        for (const Wanted &w : archive.wanted) {
            if (!w.write || !w.kept || &folderOf(w.destination) != &folder)
                continue;
            // Only the very file compared, unchanged since.
            const QString old = work.filePath(w.destination);
            const QString path = fresh.filePath(w.destination);
            const int fd =
                ::open(encoded(old).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            struct stat st
            {};
            std::optional<ErrorInfo> failure;
            if (fd < 0 || ::fstat(fd, &st) != 0)
                failure = ErrorInfo{QDir::toNativeSeparators(old), systemError(errno), errno};
            else if (!isPlainResult(st) || fileId(st) != w.keptFile)
                failure =
                    ErrorInfo{QDir::toNativeSeparators(old), u"The file changed while the scan ran"_s, 0};
            else if (!linkOpened(fd, path))
                failure = ErrorInfo{QDir::toNativeSeparators(path), systemError(errno), errno};
            if (fd >= 0)
                ::close(fd);
            if (failure) {
                *error = *failure;
                return false;
            }
        }
    }
    return true;
}

bool MapScanner::unchanged(const QString &item) const
{
    if (!item.endsWith(u'/'))
        return sameFiles(QDir(m_workingFolder).filePath(item),
                         QDir(m_stage).filePath(kNewFolder + u'/' + item));
    const QString name = itemName(item);
    for (qsizetype i = 0; i < m_folderCount; ++i) {
        const ResultFolder &folder = m_folders[std::size_t(i)];
        if (folder.name == name)
            return folder.kept && !folder.changed.load();
    }
    return false;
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
    // The catalogue made from the scripts on disk needs them all in the new results.
    if (m_kind == Kind::Maps && m_arenasOnDisk)
        folderOf(kScriptsFolder + u'/').changed = true;
    // A folder left where it was but found changed after all is made whole in
    // the new results: the files compared the same join those written.
    for (qsizetype i = 0; i < m_folderCount; ++i) {
        const ResultFolder &folder = m_folders[std::size_t(i)];
        if (folder.kept && folder.changed && !linkKept(folder, &error)) {
            writeFailed(error);
            return;
        }
    }
    // Where each folder of the results is read from: the old one, when it stays.
    const auto resultFolder = [&](const QString &name) {
        return unchanged(name + u'/') ? QDir(m_workingFolder).filePath(name) : QDir(fresh).filePath(name);
    };
    QStringList leftOut;
    if (m_kind == Kind::Maps) {
        if (m_wantsBaseArenas && !m_foundBaseArenas)
            outcome.notices.append(noArenaList(QDir::toNativeSeparators(m_gameFolder)));
        // The scripts in name order, as a listing of the folder would give them.
        QList<const Archive::Arena *> arenas;
        for (Archive &archive : m_archives) {
            if (m_arenasOnDisk)
                archive.arenas.clear();
            for (const Archive::Arena &arena : std::as_const(archive.arenas))
                arenas.append(&arena);
        }
        std::sort(arenas.begin(), arenas.end(),
                  [](const Archive::Arena *a, const Archive::Arena *b) { return a->file < b->file; });
        QList<QByteArrayView> temp;
        for (const Archive::Arena *arena : std::as_const(arenas)) {
            temp.append(arena->lines);
            leftOut += arena->leftOut;
        }
        if (m_arenasOnDisk ? !MapCatalogue::BuildMapCatalogue(fresh, &error, &leftOut)
                           : !MapCatalogue::WriteMapCatalogue(fresh, temp, &error)) {
            writeFailed(error);
            return;
        }
    } else {
        if (!writeBotModelList(resultFolder(kScriptsFolder), QDir(fresh).filePath(kBotModelList), &error)) {
            writeFailed(error);
            return;
        }
        leftOut = badBotNames(resultFolder(kBotNamesFolder), resultFolder(kScriptsFolder));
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
    // Only what changed is put in place; when nothing did, nothing is touched.
    QStringList changed;
    for (const QString &item : items) {
        if (!unchanged(item))
            changed.append(item);
    }
    if (changed.isEmpty()) {
        outcome.status = Outcome::Status::Complete;
        outcome.message = kSearchComplete;
        finish(outcome);
        return;
    }
    QSaveFile note(QDir(m_stage).filePath(kCommitNote));
    const QByteArray noteText = changed.join(u'\n').toUtf8();
    if (!note.open(QIODevice::WriteOnly) || note.write(noteText) != noteText.size() ||
        !commitComplete(note)) {
        writeFailed(ErrorInfo::fromFailedWrite(note, QDir::toNativeSeparators(note.fileName())));
        return;
    }
    QString reason;
    if (!rollForward(m_workingFolder, m_stage, changed, &reason)) {
        rollBack(m_workingFolder, m_stage, changed);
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
    if (!m_running)
        return;
    Outcome outcome;
    outcome.status = Outcome::Status::Cancelled;
    finish(outcome);
}

void MapScanner::finish(Outcome outcome)
{
    m_running = false;
    // No worker may be writing in the private folder when it is removed.
    stopWorkers();
    if (!m_stage.isEmpty()) {
        QString reason;
        if (!FileTree::removeTree(m_stage, &reason))
            outcome.notices.append(reason);
        m_stage.clear();
    }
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
    return writeBotModelList(work.filePath(kScriptsFolder), work.filePath(kBotModelList), error);
}

bool MapScanner::writeBotModelList(const QString &scriptsFolder, const QString &listFile, ErrorInfo *error)
{
    // Replaced only by a complete list.
    QSaveFile list(listFile);
    bool ok = list.open(QIODevice::WriteOnly);
    if (ok) {
        LineWriter writer(&list);
        const QDir scripts(scriptsFolder);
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
