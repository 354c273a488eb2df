// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "launch/ServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kHelp =
    uR"(Usage: fragkit-cli service install DOCUMENT [--name NAME] [--user | --system --run-as USER]
                                          [--no-start] [--print]
       fragkit-cli service list
       fragkit-cli service remove NAME [--user | --system]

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

Where systemctl is missing or no systemd runs (a container), the unit file stays
written and the command to start it by hand is printed.

Exit codes: 0 done, 1 a step failed, 2 usage.
)"_s;

// The name the tree gives a document of the program folder; else its file's name.
QString setupName(const QString &document, const QString &programFolder)
{
    const QFileInfo file(document);
    if (QFileInfo(file.absolutePath()) == QFileInfo(QDir(programFolder).filePath(u"Data"_s))) {
        QFile menu(QDir(programFolder).filePath(DocumentTexts::kMenuFile));
        if (menu.open(QIODevice::ReadOnly)) {
            if (const auto tree = ParseModTree(menu)) {
                for (int number = 1; number <= tree->count(); ++number) {
                    if (tree->node(number).tag == file.fileName())
                        return tree->node(number).text;
                }
            }
        }
    }
    return file.completeBaseName();
}

QString homeOf(const QString &user)
{
    const passwd *entry =
        user.isEmpty() ? ::getpwuid(::getuid()) : ::getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

int report(Cli::Run &run, const ServiceManager::Report &report)
{
    for (const QString &line : report.lines)
        (report.ok ? run.out : run.err) << (report.ok ? "" : "fragkit-cli: ") << line << Qt::endl;
    return report.ok ? Cli::kOk : Cli::kFailed;
}

int service(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption nameOption(u"name"_s, QString(), u"NAME"_s);
    const QCommandLineOption user(u"user"_s);
    const QCommandLineOption system(u"system"_s);
    const QCommandLineOption runAs(u"run-as"_s, QString(), u"USER"_s);
    const QCommandLineOption noStart(u"no-start"_s);
    const QCommandLineOption print(u"print"_s);
    parser.addOptions({nameOption, user, system, runAs, noStart, print});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    const QString action = operands.value(0);
    if (parser.isSet(user) && parser.isSet(system))
        return Cli::usageError(run.err, u"a unit is either --user or --system"_s);
    const bool isSystem = parser.isSet(system);
    ServiceManager manager([](const QString &program,
                              const QStringList &arguments) { return ChildProcess::run(program, arguments); },
                           run.context.environment);

    if (action == u"list"_s && operands.size() == 1) {
        const QList<ServiceManager::Entry> entries = manager.list();
        if (entries.isEmpty())
            run.out << "No setup is kept running as a service." << Qt::endl;
        for (const ServiceManager::Entry &entry : entries) {
            run.out << ServiceUnit::unitName(entry.name) << (entry.system ? " (system)" : " (user)") << ": "
                    << entry.setup << Qt::endl
                    << "  " << entry.state.active;
            if (!entry.state.status.isEmpty())
                run.out << ": " << entry.state.status;
            run.out << Qt::endl;
        }
        return Cli::kOk;
    }
    if (action == u"remove"_s && operands.size() == 2)
        return report(run, manager.remove(operands[1], isSystem));
    if (action != u"install"_s || operands.size() != 2)
        return Cli::usageError(run.err, u"service takes install DOCUMENT, list or remove NAME"_s);

    if (isSystem && parser.value(runAs).isEmpty())
        return Cli::usageError(run.err, u"a --system unit needs --run-as USER"_s);
    const QString programFolder = run.programFolder();
    QString resolved;
    if (const int code = Cli::resolveDocument(run, operands[1], resolved); code != Cli::kOk)
        return code == Cli::kUsage ? code : Cli::kFailed;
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
    options.name = ServiceUnit::safeName(given);
    if (options.name.isEmpty())
        return Cli::usageError(run.err,
                               u"\""_s + given + u"\" cannot be made a unit name: give --name NAME"_s);
    options.system = isSystem;
    options.runAs = parser.value(runAs);
    options.cli = run.context.executablePath;
    options.programFolder = programFolder;
    options.document = document;
    options.gameFolder = Cli::gameFolder(QString(), programFolder);
    if (options.gameFolder.endsWith(u'/'))
        options.gameFolder.chop(1);
    options.homeDirectory = homeOf(isSystem ? options.runAs : QString());
    if (isSystem && options.homeDirectory.isEmpty()) {
        run.err << "fragkit-cli: there is no user " << options.runAs << Qt::endl;
        return Cli::kFailed;
    }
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

Cli::Command serviceCommand()
{
    return {u"service"_s, u"keep the server of a document running as a systemd service"_s, service};
}
