// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapCatalogue.h"
#include "platform/ErrorInfo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FileLock;
class SettingsStore;
class QThreadPool;

// The pak scanner: reads the .pk3 archives of every game subfolder in this
// process (libzip) and turns the members it wants into the working folder's
// "levelshots" and "scripts" folders and "Maplist.dat" (maps), or "scripts",
// "botnames", "portraits" and "BotList.dat" (bots).
//
// Archives are an attacker's until checked, so:
// - Nothing an archive names is ever created on disk: members are chosen on the
//   central directory by folder and name, and only those are read, into files
//   whose names the scan makes. Links and other special members, encrypted
//   members, names that are no plain text and members over their size bound
//   are never read.
// - A member is read to its declared size and no further: more data, less, or
//   a bad checksum makes the archive damaged. An archive whose wanted members
//   would take more than kArchiveBudgetFactor times its own size (a bomb), or
//   a scan that would write more than its budget, is damaged too.
// - Everything is built in a private folder beside the results and put in
//   place by renames after a commit note is written, so that a scan stopped at
//   any moment leaves the old results or, once recover() has run, the new ones.
//   A result that is found to hold just what the scan would make is left as it
//   is: a file is linked into the new results, a folder or a catalogue stays.
//   One scan runs at a time in a working folder (".scan.lock", locked while it runs).
class MapScanner : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Maps,
        Bots
    };

    // An archive the scan could not use, and why.
    struct Damage
    {
        QString archive;
        QString reason;
    };

    struct Outcome
    {
        enum class Status
        {
            Complete,   // "Search compleet": the new results are in place
            Damaged,    // "Some PK3 files are damaged": nothing was changed
            Failed,     // the reason is the message: nothing was changed
            Cancelled,  // nothing was changed
        };
        Status status = Status::Complete;
        QString message;                      // the final message, information icon
        QStringList notices;                  // shown one by one before it, information icon
        QList<Damage> damaged;                // each damaged archive: damagedText() before the message
        std::optional<ErrorInfo> systemError; // a write that failed, shown in the general error box
    };

    // The largest member taken of each kind; a larger one is skipped with a note.
    static constexpr qint64 kMaxPicture = 16 * 1024 * 1024;
    static constexpr qint64 kMaxScript = MapCatalogue::kMaxScript;
    // The wanted members of one archive take at most this many times its own
    // size: levelshots and scripts compress a few times, a bomb a thousand.
    static constexpr qint64 kArchiveBudgetFactor = 100;
    // What one scan writes at the most, by default: a collection of a few
    // thousand map packs passes.
    static constexpr qint64 kDefaultScanBudget = qint64(2) * 1024 * 1024 * 1024;

    // gameFolder ends with a separator (the Quake3Path setting).
    MapScanner(const QString &gameFolder, const QString &workingFolder, QObject *parent = nullptr);
    ~MapScanner() override;

    // The most one scan may write.
    void setScanBudget(qint64 bytes) { m_scanBudget = bytes; }
    // The most catalogue lines a maps scan keeps in memory, made as the scripts
    // are read; past it, the catalogue is made from the scripts written, as a
    // scan of scripts that blow up into lines would otherwise fill the memory.
    static constexpr qint64 kDefaultArenaMemory = 64 * 1024 * 1024;
    void setArenaMemory(qint64 bytes) { m_arenaMemory = bytes; }
    // Called on the scanner's thread once every archive is listed (a small one
    // read as well) and before the data pass opens the others: where a test
    // changes the files between the passes, as someone else's program could.
    void setBetweenPasses(std::function<void()> call) { m_betweenPasses = std::move(call); }
    // The same from the "ScanBudget" key of Fragkit.ini, in megabytes. A text
    // that is no such number leaves the default, and the scan says so.
    static inline const QString kBudgetKey = QStringLiteral("ScanBudget");
    void readScanBudget(const SettingsStore &store);

    // One archive to read: the subfolder it is in (lower case), its path and the
    // member patterns (what the scan takes, as the game's folders name it). The
    // game's own arena list "scripts/arenas.txt" is read
    // from "baseq3/pak0.pk3"; in an OpenArena folder (no such archive, but a
    // "baseoa") from every archive of "baseoa", the last in name order winning.
    struct Job
    {
        QString subfolder;
        QString archive;
        QStringList patterns;
        bool baseArenas = false;
    };
    // Every game subfolder but "extras" in name order, each one's .pk3 archives in name order.
    QList<Job> jobs(Kind kind) const;

    void start(Kind kind);
    void cancel();
    bool isRunning() const { return m_running; }
    // Starts the scan and waits for it, letting events run.
    Outcome run(Kind kind);

    // The damaged archives as one message, each with its reason.
    static QString damagedText(const QList<Damage> &damaged);

    // "BotList.dat": the names of scripts/*.bot in name order, one per line.
    static bool WriteBotModelList(const QString &workingFolder, ErrorInfo *error = nullptr);

    // Completes a scan that was stopped after its commit note, and removes what
    // any stopped scan left behind. Does nothing, and says false, while a scan
    // runs there.
    static bool recover(const QString &workingFolder);

Q_SIGNALS:
    // Before each archive: the subfolder it is in, and how many archives are done of how many.
    void progress(const QString &subfolder, int done, int total);
    void finished(const MapScanner::Outcome &outcome);

private:
    // A member an archive brings, chosen on its central directory.
    struct Wanted
    {
        qint64 index = 0;
        QByteArray rawName;
        QString name;        // in lower case
        QString destination; // in the new results
        qint64 size = 0;     // as declared
        bool write = false;  // no later archive brings the same file
        // It holds these very bytes and is left where it is: nothing was
        // written. The file compared: its device, inode and last change.
        bool kept = false;
        std::array<qint64, 3> keptFile{};
        QByteArray bytes = {}; // read in the listing, when the archive's are held
    };
    // A folder of the results. The scan leaves it where it is when the old one
    // holds just what the scan would put in it, each file the very bytes: a
    // scan that finds nothing new changes nothing. Whether it may is known
    // after the listing (as many files); a worker that finds a file missing or
    // other bytes says it is changed after all.
    struct ResultFolder
    {
        QString name;
        bool hasOld = false; // the results of an earlier scan have such a folder
        bool kept = false;
        std::atomic<bool> changed{false};
    };
    static constexpr int kMaxResultFolders = 3;
    // What the workers find in one archive: first its listing, then its data.
    struct Archive
    {
        QString unreadable; // why it cannot be read at all
        QString damage;     // why it is damaged
        QStringList skipped;
        QList<Wanted> wanted;
        qint64 members = 0;
        qint64 taken = 0;
        // Every wanted member was read and checked in the listing: the data
        // pass does not open the archive again.
        bool held = false;
        std::optional<ErrorInfo> writeError;
        // Of a maps scan: the catalogue lines of each arena script it wrote,
        // made while its bytes are at hand, and the arenas left out of them.
        struct Arena
        {
            QString file; // in the scripts folder
            QByteArray lines;
            QStringList leftOut;
        };
        QList<Arena> arenas;
    };

    // The two passes of the workers, each over every archive: the listing
    // (which reads a small archive's members too), then the data.
    void list(qsizetype index);
    void take(qsizetype index);
    // A worker is done with an archive: this thread hears of it, the reports
    // of many workers in one call, so that the workers are not held up by it.
    void done(qsizetype index, quint64 scan);
    void heard(quint64 scan);
    // Between the passes: which archive's file stands in the results, and the scan's budget.
    void plan();
    // After them: the archives' findings in the game's order.
    void gather();
    void reportProgress();
    // Where a member (its name in lower case) goes in the results; empty when it is not wanted.
    QString destinationOf(const QString &lowerName, const Job &job) const;
    // Which of m_folders a destination is in.
    ResultFolder &folderOf(const QString &destination);
    // Decides, between the passes, which folders the scan may leave as they are.
    void planKeptFolders();
    // Puts into the new results the files left where they were, of a folder
    // that changed after all; false with the error when one cannot be.
    bool linkKept(const ResultFolder &folder, ErrorInfo *error);
    // "BotList.dat" of the scripts of a folder, into a file.
    static bool writeBotModelList(const QString &scriptsFolder, const QString &listFile, ErrorInfo *error);
    // Whether a new result in the private folder holds what the old one does.
    bool unchanged(const QString &item) const;
    void complete();
    void fail(const QString &archive, const QString &reason);
    void writeFailed(const ErrorInfo &error);
    void finish(Outcome outcome);
    void stopWorkers();
    QString shown(const QString &archive) const;

    QString m_gameFolder;
    QString m_workingFolder;
    Kind m_kind = Kind::Maps;
    QList<Job> m_jobs;
    std::vector<Archive> m_archives; // one for each job, each written by one worker at a time
    std::array<ResultFolder, kMaxResultFolders> m_folders;
    qsizetype m_folderCount = 0;
    QString m_stage;                 // the private folder of this scan
    std::unique_ptr<FileLock> m_lock;
    bool m_running = false;
    quint64 m_scan = 0;           // which scan a worker's report belongs to
    std::atomic<qsizetype> m_pending{0};               // archives the workers still have in this pass
    std::atomic<bool> m_wake{false};                   // a report is on its way to this thread
    static constexpr qint64 kReportEvery = 20'000'000; // nanoseconds between reports of progress
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastWake{0}; // when the last report was sent, on m_clock
    bool m_taking = false;             // the pass is the second one
    // Of each archive: its data is taken, or it has none to give.
    std::unique_ptr<std::atomic<bool>[]> m_read;
    qsizetype m_reported = 0;     // archives progress was reported for
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThreadPool> m_pool;
    qint64 m_scanBudget = kDefaultScanBudget;
    qint64 m_arenaMemory = kDefaultArenaMemory;
    std::atomic<qint64> m_arenaBytes{0};
    // What the listing holds of small archives' members, at the most.
    static constexpr qint64 kHeldMemory = 64 * 1024 * 1024;
    std::atomic<qint64> m_heldBytes{0};
    std::atomic<bool> m_arenasOnDisk{false}; // over m_arenaMemory: read back from the scripts
    std::function<void()> m_betweenPasses;
    QString m_budgetNote; // why the setting was not taken
    Outcome m_outcome;
    QStringList m_skipped;
    QStringList m_unreadable;
    QHash<QString, QString> m_origin; // each taken file of the results: the archive it came from
    bool m_foundBaseArenas = false;
    bool m_wantsBaseArenas = false;
};

Q_DECLARE_METATYPE(MapScanner::Outcome)
