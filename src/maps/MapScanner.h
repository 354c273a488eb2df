// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapCatalogue.h"
#include "maps/PakListing.h"
#include "platform/ErrorInfo.h"

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class FileLock;

// The pak scanner: runs Info-ZIP unzip over the .pk3 archives of every game
// subfolder and turns what it extracted into the working folder's "levelshots"
// and "scripts" folders and "Maplist.dat" (maps), or "scripts", "botnames",
// "portraits" and "BotList.dat" (bots).
//
// Archives are an attacker's until checked, so:
// - Each archive is listed first ("unzip -Z") and then extracted alone into a
//   fresh empty folder of its own, never together with another: a link one
//   archive makes can never be written through by another. Links, members over
//   their size bound and members unzip would have to ask a password for are
//   never extracted; only regular files with plain names, read without
//   following any link, are taken over.
// - unzip reads /dev/null, runs in a session of its own (it can reach no
//   terminal to ask on), ends with its parent, may write no file larger than the
//   largest member allowed, and gets a time limit. Its exit code is read: an
//   archive it cannot read fully makes the scan fail, and nothing changes.
// - Everything is built in a private folder beside the results and put in
//   place by renames after a commit note is written, so that a scan stopped at
//   any moment leaves the old results or, once recover() has run, the new ones.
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
            NotStarted, // unzip could not be started: nothing was changed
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
    // The longest one unzip call may take.
    static constexpr int kCallTimeoutMs = 120 * 1000;

    // gameFolder ends with a separator (the Quake3Path setting).
    MapScanner(const QString &gameFolder, const QString &workingFolder, QObject *parent = nullptr);
    ~MapScanner() override;

    // The unzip program; "unzip" through the program search by default.
    void setProgram(const QString &program) { m_program = program; }

    // One archive to read: the subfolder it is in (lower case), its path and the
    // member patterns. The game's own arena list "scripts/arenas.txt" is read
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
    bool isRunning() const { return m_process != nullptr; }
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
    enum class Step
    {
        Listing,
        Extracting
    };
    void runNext();
    void startUnzip(Step step, const QStringList &arguments);
    void unzipEnded(int exitCode, QProcess::ExitStatus status);
    void listed(const QByteArray &listing);
    // Moves what one archive gave into the new results; false when a write failed.
    bool harvest(const QString &from);
    void complete();
    void fail(const QString &archive, const QString &reason);
    void writeFailed(const ErrorInfo &error);
    void finish(Outcome outcome);
    void closeArchive();
    QString shown(const QString &archive) const;

    QString m_gameFolder;
    QString m_workingFolder;
    QString m_program = QStringLiteral("unzip");
    Kind m_kind = Kind::Maps;
    QList<Job> m_jobs;
    int m_next = 0;
    Step m_step = Step::Listing;
    int m_archive = -1;  // the open archive unzip reads
    QString m_stage;     // the private folder of this scan
    QString m_extracted; // the fresh folder of the current archive
    std::unique_ptr<FileLock> m_lock;
    std::unique_ptr<QProcess> m_process;
    QTimer m_callTimer;
    Outcome m_outcome;
    QStringList m_skipped;
    QStringList m_unreadable;
    QHash<QString, QString> m_origin; // each taken file of the results: the archive it came from
    bool m_foundBaseArenas = false;
    bool m_wantsBaseArenas = false;
};

Q_DECLARE_METATYPE(MapScanner::Outcome)
