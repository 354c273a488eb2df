// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServiceManager.h"

#include "platform/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Puts systemd units for game server setups on disk and drives systemctl through the runner given
// at construction, so nothing here starts a process itself. An install checks the options, writes
// the unit file, then runs the commands ServiceUnit builds; a removal runs its command first and
// deletes the file after. Both collect what happened in a Report, whose ok flag starts true and is
// cleared at a failure. Listing reads the unit folders directly and asks systemctl only for the
// state of each unit found.
const QString kSystemctl = u"systemctl"_s;

// For display only: the runner gets the argument list itself, so the plain spaces here need no
// quoting.
QString commandText(const QStringList &arguments)
{
    return kSystemctl + u' ' + arguments.join(u' ');
}

// Makes the folders the unit goes in, 0755 whatever the umask.
void makeFolders(const QString &folder)
{
    const QFileInfo info(folder);
    // The recursion climbs until it meets a folder that exists, then creates the missing ones from
    // the top down.
    if (info.exists() || folder.isEmpty() || info.isRoot())
        return;
    makeFolders(info.path());
    // mkdir's mode is cut by the umask (0755 under 077 gives 0700), hence the chmod. It runs only
    // on a folder made here, so the mode of an existing one stays. A failure is not reported here;
    // it shows when the unit is written.
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) == 0)
        ::chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace

ServiceManager::ServiceManager(Runner runner, QProcessEnvironment environment)
    : m_run(std::move(runner))
    , m_environment(std::move(environment))
{
}

QString ServiceManager::unitFile(const QString &name, bool system) const
{
    return QDir(ServiceUnit::unitFolder(system, m_environment)).filePath(ServiceUnit::unitName(name));
}

// Stops at the first command that fails, since later ones build on earlier ones: enabling needs
// the reload to have read the new file.
bool ServiceManager::runAll(const QList<QStringList> &commands, Report &report)
{
    for (const QStringList &arguments : commands) {
        report.lines.append(commandText(arguments));
        const RunResult result = m_run(kSystemctl, arguments);
        if (!result.started) {
            report.ok = false;
            report.lines.append(u"systemctl cannot be run here ("_s + result.output.trimmed() +
                                u"): there is no systemd to keep the server running"_s);
            return false;
        }
        if (result.exitCode != 0) {
            report.ok = false;
            report.lines.append(u"systemctl failed: "_s + result.output.trimmed());
            return false;
        }
    }
    return true;
}

ServiceManager::Report ServiceManager::install(const ServiceUnit::Options &options, bool start)
{
    Report report;
    // The form of the options is checked before accessProblem looks up the account and its files,
    // and both come before anything touches the disk.
    if (const QString problem = ServiceUnit::optionsProblem(options); !problem.isEmpty()) {
        report.ok = false;
        report.lines.append(problem);
        return report;
    }
    if (const QString problem = ServiceUnit::accessProblem(options); !problem.isEmpty()) {
        report.ok = false;
        report.lines.append(problem);
        return report;
    }
    const QString path = unitFile(options.name, options.system);
    const QString folder = QFileInfo(path).path();
    makeFolders(folder);
    // systemd runs what a unit says: nobody else may change it, whatever the umask.
    for (const QString &place : {folder, options.gameFolder}) {
        // Only a warning: ok stays true and the install goes on. An empty game folder means it is
        // unknown.
        if (!place.isEmpty() && FileSafety::othersMayWrite(place))
            report.lines.append(u"Warning: any user may write in "_s + place +
                                u", and so change what this service runs (chmod o-w)"_s);
    }
    const QByteArray unit = ServiceUnit::unitText(options).toUtf8();
    QString reason;
    if (!FileSafety::replace(path, unit, 0644, std::nullopt, &reason)) {
        report.ok = false;
        report.lines.append(u"The unit cannot be written to "_s + path + u": "_s + reason +
                            (options.system ? u" (a system unit needs the superuser: sudo)"_s : QString()));
        return report;
    }
    report.lines.append(u"Wrote "_s + path);
    const QList<QStringList> commands = ServiceUnit::installCommands(options.name, options.system, start);
    // The last command is the enable step, such as "systemctl --user enable --now
    // fragkit-ctf.service"; runAll has already cleared ok.
    if (!runAll(commands, report))
        report.lines.append(u"The unit file stays; to start it by hand: "_s + commandText(commands.last()));
    return report;
}

ServiceManager::Report ServiceManager::remove(const QString &name, bool system)
{
    Report report;
    const QString path = unitFile(name, system);
    if (!QFileInfo::exists(path)) {
        report.ok = false;
        report.lines.append(u"There is no unit "_s + path);
        return report;
    }
    // The unit is disabled while its file still exists, because systemctl reads the [Install]
    // section to find the links to take away.
    QList<QStringList> commands = ServiceUnit::removeCommands(name, system);
    const bool stopped = runAll(commands, report);
    if (!QFile::remove(path)) {
        report.ok = false;
        report.lines.append(u"The unit cannot be removed: "_s + path);
        return report;
    }
    report.lines.append(u"Removed "_s + path);
    // The reload makes systemd forget the deleted file. If the disable failed, ok is already false
    // and stays so, even though the file is gone.
    if (stopped)
        runAll({system ? QStringList{u"daemon-reload"_s} : QStringList{u"--user"_s, u"daemon-reload"_s}},
               report);
    return report;
}

ServiceUnit::State ServiceManager::state(const QString &name, bool system)
{
    const RunResult result = m_run(kSystemctl, ServiceUnit::showCommand(name, system));
    // systemctl show also exits 0 for a unit it does not know, so this branch means that systemctl
    // itself failed, not that the unit is missing.
    if (!result.started || result.exitCode != 0) {
        ServiceUnit::State unknown;
        unknown.active = u"unknown (no systemd answers)"_s;
        return unknown;
    }
    return ServiceUnit::parseShow(result.output);
}

QList<ServiceManager::Entry> ServiceManager::list()
{
    QList<Entry> entries;
    for (const bool system : {false, true}) {
        const QDir folder(ServiceUnit::unitFolder(system, m_environment));
        for (const QString &file :
             folder.entryList({u"fragkit-*.service"_s}, QDir::Files | QDir::NoSymLinks, QDir::Name)) {
            QFile unit(folder.filePath(file));
            // Units are small texts; a larger or unreadable file is passed over rather than ending
            // the list.
            if (!unit.open(QIODevice::ReadOnly) || unit.size() > 64 * 1024)
                continue;
            const QString setup = ServiceUnit::setupOf(QString::fromUtf8(unit.readAll()));
            if (setup.isEmpty())
                continue; // not one of ours
            Entry entry;
            // For "fragkit-ctf.service", 19 characters, this takes 3 from position 8: "ctf".
            entry.name = file.mid(8, file.size() - 8 - 8); // "fragkit-" NAME ".service"
            entry.system = system;
            entry.setup = setup;
            entry.state = state(entry.name, system);
            entries.append(entry);
        }
    }
    return entries;
}
