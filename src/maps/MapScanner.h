// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The pak scanner: runs Info-ZIP unzip over the .pk3 archives of every game
// subfolder and turns what it extracted into the working folder's "levelshots"
// and "scripts" folders, "Maplist.dat" and "BotList.dat".
//
// Each scan extracts into a private temporary folder first, so a .pk3 can place
// no link and write nothing outside it, and a scan that is cancelled or cannot
// start leaves the old catalogue and folders as they were. Only regular files
// with plain names are moved into the working folders, when every call is done.
class MapScanner : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Maps,
        Bots
    };

    struct Outcome
    {
        enum class Status
        {
            Complete,   // "Search compleet"
            Damaged,    // "Some PK3 files are damaged"
            NotStarted, // unzip could not be started: nothing was changed
            Cancelled,  // nothing was changed
        };
        Status status = Status::Complete;
        QString message;                      // the final message, information icon
        QStringList notices;                  // shown one by one before it, information icon
        std::optional<ErrorInfo> systemError; // shown before it in the general error box
    };

    // gameFolder ends with a separator (the Quake3Path setting).
    MapScanner(const QString &gameFolder, const QString &workingFolder, QObject *parent = nullptr);
    ~MapScanner() override;

    // The unzip program; "unzip" through the program search by default.
    void setProgram(const QString &program) { m_program = program; }

    // The unzip arguments of one scan, in the order they run, with the subfolder
    // each reads. The base-arenas call of a maps scan reads "baseq3/pak0.pk3";
    // in an OpenArena folder (no such archive, but a "baseoa") every archive of
    // "baseoa", one call each in name order.
    struct Call
    {
        QString subfolder;
        QStringList arguments;
    };
    QList<Call> calls(Kind kind, const QString &destination) const;

    void start(Kind kind);
    void cancel();
    bool isRunning() const { return m_process != nullptr; }
    // Starts the scan and waits for it, letting events run.
    Outcome run(Kind kind);

    // "BotList.dat": the names of scripts/*.bot in name order, one per line.
    static bool WriteBotModelList(const QString &workingFolder, ErrorInfo *error = nullptr);

Q_SIGNALS:
    // Before each unzip call: the subfolder it reads, and how many calls are done of how many.
    void progress(const QString &subfolder, int done, int total);
    void finished(const MapScanner::Outcome &outcome);

private:
    void runNext();
    void finish(Outcome outcome);
    void complete();
    // Clears the working folder's folder and moves the staged regular files in.
    bool replaceFolder(const QString &name, Outcome &outcome);
    // The same for staged files given by path, each with the name it gets.
    bool moveInto(const QString &name, const QList<std::pair<QString, QString>> &files, Outcome &outcome);
    // A bots scan's bot names (botnames/SUBFOLDER.txt) and portraits (portraits/MODEL.tga).
    void moveExtras(Outcome &outcome);

    QString m_gameFolder;
    QString m_workingFolder;
    QString m_program = QStringLiteral("unzip");
    Kind m_kind = Kind::Maps;
    QList<Call> m_calls;
    int m_next = 0;
    std::unique_ptr<QTemporaryDir> m_staging;
    std::unique_ptr<QProcess> m_process;
};

Q_DECLARE_METATYPE(MapScanner::Outcome)
