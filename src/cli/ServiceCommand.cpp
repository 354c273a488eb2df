// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "launch/FleetExport.h"
#include "launch/ServiceManager.h"
#include "platform/BuildInfo.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Turns the words after "service" into work on systemd units or into files for a container or
// fleet. The handler parses the options once, then branches on the first operand: list and remove
// go straight to a ServiceManager, export goes to a routine that writes files, and install falls
// through to the end, where it fills a ServiceUnit::Options step by step. Contradictory or missing
// options are refused as usage errors before a document is opened. Install and export share the
// lookup that derives a name from the document when --name is absent.
const QString kHelp =
    uR"(Usage: fragkit-cli service install DOCUMENT [--name NAME] [--user | --system --run-as USER]
                                          [--no-start] [--print]
       fragkit-cli service list
       fragkit-cli service remove NAME [--user | --system]
       fragkit-cli service export DOCUMENT (--agones | --container) [--name NAME]
                                  [--image IMAGE] [--replicas N] [--health-interval SECONDS]
                                  [--out DIR] [--package FILE]

Keeps the server of a setup running as a systemd service: the unit
"fragkit-NAME.service" runs "fragkit-cli serve" for it, is known to be up only
when the game answers, is restarted when it crashes or stops answering, and logs
to the journal (journalctl --user -u fragkit-NAME).

install   writes the unit (NAME: the setup's name, made safe for a unit name) to
          ~/.config/systemd/user (--user, the default) or /etc/systemd/system
          (--system, with User=USER), then runs systemctl daemon-reload and
          enable --now (enable alone with --no-start), printing each command.
          --print only prints the unit.
list      shows the units Fragkit wrote, with their setup, state and status.
remove    disables, stops and deletes one.
export    beyond one machine: --container writes into DIR a Containerfile of an
          image (Debian 12, Debian's ioquake3 engine, the fragkit-cli package
          FILE or DIR/fragkit-cli.deb, the setup less its passwords) that runs
          "fragkit-cli serve" with the game data mounted at /srv/quake3;
          --agones writes an Agones Fleet of IMAGE (default fragkit-NAME:VERSION)
          with N replicas (default 2), its UDP port, health settings that match
          serve's --health-interval (default 2), and the setup in a ConfigMap
          (a Secret when it holds a password) the pods mount: into
          DIR/fragkit-NAME.yaml, or to standard output without --out.

Where systemctl is missing or no systemd runs (a container), the unit file stays
written and the command to start it by hand is printed.

Exit codes: 0 done, 1 a step failed, 2 usage.
)"_s;

// The name the tree gives a document of the program folder; else its file's name.
QString setupName(const QString &document, const QString &programFolder)
{
    // The lookup in the menu file applies just to documents lying directly in the program folder's
    // Data folder. A document elsewhere, a menu file that cannot be opened or parsed, and a
    // document without a node in the tree all end at the file name below.
    const QFileInfo file(document);
    // Comparing QFileInfo objects asks whether both name the same folder, so a differently spelled
    // path to Data still matches where a string comparison would not.
    if (QFileInfo(file.absolutePath()) == QFileInfo(QDir(programFolder).filePath(u"Data"_s))) {
        QFile menu(QDir(programFolder).filePath(DocumentTexts::kMenuFile));
        if (menu.open(QIODevice::ReadOnly)) {
            if (const auto tree = ParseModTree(menu)) {
                for (int number = 1; number <= tree->count(); ++number) {
                    // Nodes are numbered from 1, hence the loop's bounds. A node's tag holds the
                    // bare file name, without a folder, and the first match wins.
                    if (tree->node(number).tag == file.fileName())
                        return tree->node(number).text;
                }
            }
        }
    }
    // Drops the last suffix alone: "duel.night.frk" becomes "duel.night".
    return file.completeBaseName();
}

// An empty user means the one running the command, looked up by real user id. The result is empty
// when the account has no passwd entry, which install relies on to detect an unknown --run-as
// user. The entry points to storage owned by the C library that a later lookup may overwrite, so
// the folder is copied out at once.
QString homeOf(const QString &user)
{
    const passwd *entry =
        user.isEmpty() ? ::getpwuid(::getuid()) : ::getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

// Turns a ServiceManager report into output and an exit code. The one ok flag decides for the
// whole report: either every line goes to standard output bare, or every line goes to standard
// error with the program's prefix.
int report(Cli::Run &run, const ServiceManager::Report &report)
{
    for (const QString &line : report.lines)
        (report.ok ? run.out : run.err) << (report.ok ? "" : "fragkit-cli: ") << line << Qt::endl;
    return report.ok ? Cli::kOk : Cli::kFailed;
}

// Writes a file whole, with the permissions given, or says why not.
bool writeWhole(Cli::Run &run, const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    // QSaveFile collects the bytes in a temporary file and puts it in place of the target on
    // commit, so a failed write leaves a file already there as it was.
    QSaveFile file(path);
    // The order matters: each step runs only when the one before succeeded, and the permissions
    // are set by path, so the file must already be committed under its final name. A short write
    // counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitComplete(file) ||
        !QFile::setPermissions(path, permissions)) {
        run.err << "fragkit-cli: " << path << " cannot be written: " << file.errorString() << Qt::endl;
        return false;
    }
    run.out << "Wrote " << path << Qt::endl;
    return true;
}

// Carries the option definitions from service() to exportSetup(), which needs the same objects to
// query the parser. It is filled by position, and all members have one type, so the compiler does
// not notice a swapped pair: keep this order and the initializer in service() in step.
struct ExportOptions
{
    QCommandLineOption name, agones, container, image, replicas, health, out, package;
};

// Checks the options first, then reads the setup, then writes. --container and --agones may be
// given together; the build folder is then written before the manifest. A failed write ends the
// export, and files written before it stay in the folder.
int exportSetup(Cli::Run &run, const QCommandLineParser &parser, const QString &given, const ExportOptions &o)
{
    if (!parser.isSet(o.agones) && !parser.isSet(o.container))
        return Cli::usageError(run.err, u"export writes --agones, --container or both"_s);
    if (parser.isSet(o.container) && !parser.isSet(o.out))
        return Cli::usageError(run.err, u"--container writes a build folder: give --out DIR"_s);
    FleetExport::FleetOptions fleet;
    // Starts true so that an option left out passes the check with FleetOptions' own default.
    // toInt() clears it for text such as "two" or "2.5".
    bool ok = true;
    if (parser.isSet(o.replicas))
        fleet.replicas = parser.value(o.replicas).toInt(&ok);
    // Zero replicas are accepted, as are 10000; -1 and 10001 are refused. Getting past this check
    // means ok is still true for the next option.
    if (!ok || fleet.replicas < 0 || fleet.replicas > 10000)
        return Cli::usageError(run.err, u"--replicas takes a number from 0 to 10000"_s);
    if (parser.isSet(o.health))
        fleet.healthInterval = parser.value(o.health).toInt(&ok);
    if (!ok || fleet.healthInterval < 1 || fleet.healthInterval > 60)
        return Cli::usageError(run.err, u"--health-interval takes a number of seconds from 1 to 60"_s);

    QString path;
    ConfigDocument document;
    if (!Cli::loadDocument(run, given, document, &path))
        return Cli::kFailed;
    // loadDocument() reports which file it took for the operand; the name lookup and the second
    // read below work on that path.
    path = Cli::absolute(path);
    QFile file(path);
    // A ConfigMap holds at most 1 MiB; a setup is a few kilobytes.
    constexpr qint64 kMaxSetup = 512 * 1024;
    // The limit is 524288 bytes, and a file of exactly that size still passes. Opening is tried
    // first, so isOpen() in the message tells the two failures apart: an open file here can only
    // be one that is too large.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSetup) {
        run.err << "fragkit-cli: " << given << (file.isOpen() ? " is too large for a ConfigMap" : " cannot be read")
                << Qt::endl;
        return Cli::kFailed;
    }
    // An explicit --name wins over the derived one. The name is kept as given for setupOf(), while
    // the form fit for Kubernetes is held separately in resource.
    const QString name = parser.isSet(o.name) ? parser.value(o.name) : setupName(path, run.programFolder());
    const QString resource = FleetExport::resourceName(name);
    if (resource.isEmpty())
        return Cli::usageError(run.err, u"\""_s + name + u"\" cannot be made a Kubernetes name: give --name NAME"_s);
    // Takes the file's raw bytes beside the parsed document, which is why the file was opened
    // again after loading.
    const FleetExport::Setup setup = FleetExport::setupOf(document, name, file.readAll());
    // The default tag joins resource and program version, so resource "fragkit-duel" gives
    // "fragkit-duel:" followed by the version. The same image goes into the manifest and the
    // printed build command, which keeps the two in agreement.
    fleet.image = parser.isSet(o.image) ? parser.value(o.image) : resource + u':' + programVersion();
    // A warning, not an error: the export goes on with the setup unchanged.
    if (!setup.listensOn.isEmpty())
        run.err << "fragkit-cli: the setup listens on " << setup.listensOn
                << " alone (net_ip): in a container the game must listen on every address; "
                   "\"fragkit-cli unset DOCUMENT net_ip\" does that"
                << Qt::endl;

    QString folder;
    if (parser.isSet(o.out)) {
        folder = Cli::absolute(parser.value(o.out));
        if (!QDir().mkpath(folder)) {
            run.err << "fragkit-cli: the folder " << folder << " cannot be made" << Qt::endl;
            return Cli::kFailed;
        }
    }
    // Without --out the folder is empty and this object stands for the current directory. It is
    // not used then, as --container has insisted on --out and the manifest goes to standard
    // output.
    const QDir out(folder);
    // In octal 0644, and 0755 with the execute bits added. Setting them explicitly makes the
    // result independent of the caller's umask.
    constexpr auto kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    constexpr auto kRunnable = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (parser.isSet(o.container)) {
        const QString package = out.filePath(FleetExport::kPackageFile);
        // Copies the package under the fixed name kPackageFile, whatever the given file is called.
        if (parser.isSet(o.package)) {
            QFile source(parser.value(o.package));
            if (!source.open(QIODevice::ReadOnly) ||
                !writeWhole(run, package, source.readAll(), kReadable))
                return Cli::kFailed;
        }
        // The engine wrapper is the one file that needs execute bits. The setup is written from
        // documentForImage, so what the image contains can differ from the document on disk.
        if (!writeWhole(run, out.filePath(u"Containerfile"_s),
                        FleetExport::containerfile(setup, programVersion()).toUtf8(), kReadable) ||
            !writeWhole(run, out.filePath(FleetExport::kWrapper), FleetExport::engineWrapper(), kRunnable) ||
            !writeWhole(run, out.filePath(FleetExport::kSetupFile), setup.documentForImage, kReadable))
            return Cli::kFailed;
        if (!setup.secrets.isEmpty())
            run.err << "fragkit-cli: the image's setup leaves out " << setup.secrets.join(u", "_s)
                    << "; mount the whole setup at " << FleetExport::kSetupFolder << '/' << FleetExport::kSetupFile
                    << " (the fleet does)" << Qt::endl;
        // Looks at the folder rather than at --package, so a package left there by an earlier
        // export also suppresses the hint.
        if (!QFileInfo::exists(package))
            run.out << "Copy the fragkit-cli package (scripts/package builds it) to " << package << ", then:"
                    << Qt::endl;
        // The command is printed for the user to run; nothing is built here.
        run.out << "  podman build --format docker -t " << fleet.image << ' ' << folder << Qt::endl;
    }
    if (parser.isSet(o.agones)) {
        const QString manifest = FleetExport::fleetManifest(setup, resource, fleet);
        if (folder.isEmpty()) {
            // The notices above and below go to standard error, so this output can be piped into
            // another program. The flush puts the manifest out before the warning about passwords.
            run.out << manifest;
            run.out.flush();
        } else {
            const QString target = out.filePath(resource + u".yaml"_s);
            if (!writeWhole(run, target, manifest.toUtf8(), kReadable))
                return Cli::kFailed;
            run.out << "  kubectl apply -f " << target << Qt::endl;
        }
        if (!setup.secrets.isEmpty())
            run.err << "fragkit-cli: the setup holds passwords (" << setup.secrets.join(u", "_s)
                    << "): the fleet mounts it from a Secret, not a ConfigMap" << Qt::endl;
    }
    return Cli::kOk;
}

// Exit codes follow the help text: kOk, kFailed or kUsage.
int service(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption nameOption(u"name"_s, QString(), u"NAME"_s);
    const QCommandLineOption user(u"user"_s);
    const QCommandLineOption system(u"system"_s);
    const QCommandLineOption runAs(u"run-as"_s, QString(), u"USER"_s);
    const QCommandLineOption noStart(u"no-start"_s);
    const QCommandLineOption print(u"print"_s);
    const QCommandLineOption agones(u"agones"_s);
    const QCommandLineOption container(u"container"_s);
    const QCommandLineOption image(u"image"_s, QString(), u"IMAGE"_s);
    const QCommandLineOption replicas(u"replicas"_s, QString(), u"N"_s);
    const QCommandLineOption health(u"health-interval"_s, QString(), u"SECONDS"_s);
    const QCommandLineOption out(u"out"_s, QString(), u"DIR"_s);
    const QCommandLineOption package(u"package"_s, QString(), u"FILE"_s);
    parser.addOptions({nameOption, user, system, runAs, noStart, print, agones, container, image, replicas, health,
                       out, package});
    // A value from parse() means the command is already finished, and it is the exit code to
    // return.
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    // value(0) yields an empty string when there are no operands, which matches no action and ends
    // in the usage error below.
    const QString action = operands.value(0);
    if (parser.isSet(user) && parser.isSet(system))
        return Cli::usageError(run.err, u"a unit is either --user or --system"_s);
    // The user scope is the default, so from here on only --system is asked about; --user serves
    // the conflict check above.
    const bool isSystem = parser.isSet(system);
    // The manager receives the way to run programs as a function, and the environment from the
    // run's context, instead of reaching for either itself.
    ServiceManager manager([](const QString &program,
                              const QStringList &arguments) { return ChildProcess::run(program, arguments); },
                           run.context.environment);

    // Each action also checks its number of operands, so "list extra" matches nothing and gets the
    // usage error.
    if (action == u"list"_s && operands.size() == 1) {
        const QList<ServiceManager::Entry> entries = manager.list();
        if (entries.isEmpty())
            run.out << "No setup is kept running as a service." << Qt::endl;
        for (const ServiceManager::Entry &entry : entries) {
            run.out << ServiceUnit::unitName(entry.name) << (entry.system ? " (system)" : " (user)") << ": "
                    << entry.setup << Qt::endl
                    << "  " << entry.state.active;
            // The status text is optional and follows the state on the same line after a colon.
            if (!entry.state.status.isEmpty())
                run.out << ": " << entry.state.status;
            run.out << Qt::endl;
        }
        return Cli::kOk;
    }
    if (action == u"remove"_s && operands.size() == 2)
        return report(run, manager.remove(operands[1], isSystem));
    if (action == u"export"_s && operands.size() == 2)
        return exportSetup(run, parser, operands[1],
                           {nameOption, agones, container, image, replicas, health, out, package});
    if (action != u"install"_s || operands.size() != 2)
        return Cli::usageError(run.err, u"service takes install DOCUMENT, list, remove NAME or export DOCUMENT"_s);

    // Testing the value instead of isSet() also refuses an empty --run-as.
    if (isSystem && parser.value(runAs).isEmpty())
        return Cli::usageError(run.err, u"a --system unit needs --run-as USER"_s);
    const QString programFolder = run.programFolder();
    QString resolved;
    // The help promises just 0, 1 and 2, so a usage error passes through and other failures become
    // kFailed.
    if (const int code = Cli::resolveDocument(run, operands[1], resolved); code != Cli::kOk)
        return code == Cli::kUsage ? code : Cli::kFailed;
    // systemd starts the unit from its own working directory, where a relative path would lead
    // elsewhere.
    const QString document = Cli::absolute(resolved);
    if (!QFileInfo::exists(document)) {
        run.err << "fragkit-cli: " << operands[1] << " is no file" << Qt::endl;
        return Cli::kFailed;
    }
    if (const auto problem = NotADocument(document)) {
        run.err << "fragkit-cli: " << operands[1] << ' ' << *problem << Qt::endl;
        return Cli::kFailed;
    }
    ServiceUnit::Options options;
    const QString given =
        parser.isSet(nameOption) ? parser.value(nameOption) : setupName(document, programFolder);
    // The check is made on the cleaned name, as a name can be non-empty as given and have nothing
    // usable left. The message shows the given one, which the user recognises.
    options.name = ServiceUnit::safeName(given);
    if (options.name.isEmpty())
        return Cli::usageError(run.err,
                               u"\""_s + given + u"\" cannot be made a unit name: give --name NAME"_s);
    options.system = isSystem;
    options.runAs = parser.value(runAs);
    options.cli = run.context.executablePath;
    options.programFolder = programFolder;
    options.document = document;
    // There is no --game option here, so the empty first argument leaves the choice to the program
    // folder's settings.
    options.gameFolder = Cli::gameFolder(QString(), programFolder);
    // Removes one trailing slash: "/games/quake3/" becomes "/games/quake3".
    if (options.gameFolder.endsWith(u'/'))
        options.gameFolder.chop(1);
    // A system unit needs the home of the user it runs as, a user unit that of the caller.
    options.homeDirectory = homeOf(isSystem ? options.runAs : QString());
    if (isSystem && options.homeDirectory.isEmpty()) {
        run.err << "fragkit-cli: there is no user " << options.runAs << Qt::endl;
        return Cli::kFailed;
    }
    // Returns before the manager is involved, so nothing is installed. The options are checked
    // first so that no unit text is printed for options that have a problem.
    if (parser.isSet(print)) {
        if (const QString problem = ServiceUnit::optionsProblem(options); !problem.isEmpty()) {
            run.err << "fragkit-cli: " << problem << Qt::endl;
            return Cli::kFailed;
        }
        run.out << ServiceUnit::unitText(options);
        return Cli::kOk;
    }
    return report(run, manager.install(options, !parser.isSet(noStart)));
}

} // namespace

// The one name of this command with external linkage; the handler and its helpers stay in the
// unnamed namespace.
Cli::Command serviceCommand()
{
    return {u"service"_s, u"keep the server of a document running as a systemd service, or export it for a fleet"_s, service};
}
