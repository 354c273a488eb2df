// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServiceDialog.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/ModTreeModel.h"
#include "document/WindowSeam.h"
#include "launch/ServiceManager.h"
#include "platform/AppContext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Shows the systemd unit that would run the current setup, and installs or removes it.
// openForCurrentSetup fixes the document and proposes a name; from then on options() gathers the
// fields into the one description that the preview, the state label and both buttons work from.
// Edits lead to updateUnit, which also decides whether Install is enabled, while installing and
// removing go through a ServiceManager and end in showReport. The home directory comes from the
// account database and is empty for an unknown account.
QString homeOf(const QString &user)
{
    const passwd *entry =
        user.isEmpty() ? ::getpwuid(::getuid()) : ::getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

ServiceDialog::ServiceDialog(WindowSeam &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(u"Frm_KeepRunning"_s);
    setWindowTitle(u"Keep Running as a Service"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"TxtServiceName"_s);
    form->addRow(u"&Name"_s, m_name);
    auto *scope = new QHBoxLayout;
    m_user = new QRadioButton(u"For &me (a user service)"_s, this);
    m_user->setObjectName(u"OptUser"_s);
    m_system = new QRadioButton(u"For the &system, as user:"_s, this);
    m_system->setObjectName(u"OptSystem"_s);
    m_runAs = new QLineEdit(this);
    m_runAs->setObjectName(u"TxtRunAs"_s);
    // Checked before the signals are connected, so no update runs on a half-built dialog.
    m_user->setChecked(true);
    scope->addWidget(m_user);
    scope->addWidget(m_system);
    scope->addWidget(m_runAs);
    form->addRow(u"Kind"_s, scope);
    m_state = new QLabel(this);
    m_state->setObjectName(u"LblServiceState"_s);
    m_state->setWordWrap(true);
    form->addRow(u"State"_s, m_state);
    layout->addLayout(form);
    auto *unitLabel = new QLabel(u"The &unit systemd runs"_s, this);
    m_unit = new QPlainTextEdit(this);
    m_unit->setObjectName(u"TxtUnit"_s);
    m_unit->setReadOnly(true);
    m_unit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_unit->setMinimumSize(560, 260);
    unitLabel->setBuddy(m_unit);
    layout->addWidget(unitLabel);
    layout->addWidget(m_unit);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(u"TxtReport"_s);
    m_report->setReadOnly(true);
    m_report->setMaximumHeight(90);
    layout->addWidget(m_report);
    auto *buttons = new QDialogButtonBox(this);
    m_install = buttons->addButton(u"&Install"_s, QDialogButtonBox::ActionRole);
    m_install->setObjectName(u"CmdInstall"_s);
    m_remove = buttons->addButton(u"&Remove"_s, QDialogButtonBox::ActionRole);
    m_remove->setObjectName(u"CmdRemove"_s);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(u"CmdClose"_s);
    layout->addWidget(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &ServiceDialog::updateUnit);
    connect(m_runAs, &QLineEdit::textChanged, this, &ServiceDialog::updateUnit);
    // The two radio buttons exclude each other, so this one signal covers a switch in either
    // direction. The state is read again because a user unit and a system unit of the same name
    // are looked up separately.
    connect(m_system, &QRadioButton::toggled, this, [this](bool on) {
        m_runAs->setEnabled(on);
        updateUnit();
        updateState();
    });
    connect(m_install, &QPushButton::clicked, this, &ServiceDialog::install);
    connect(m_remove, &QPushButton::clicked, this, &ServiceDialog::remove);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Matches the user service chosen above, for which toggled did not reach the handler.
    m_runAs->setEnabled(false);
}

void ServiceDialog::registerCommands(CommandTable &table)
{
    // The entry keeps a pointer to this dialog, which must live as long as the command can be
    // called.
    table.add({u"MnuRun_KeepRunningAsAService"_s, u"Keep Running as a Service..."_s,
               [this] { openForCurrentSetup(); }, unsigned(CommandState::Document)});
}

QString ServiceDialog::commandLineProgram()
{
    const QDir here(QCoreApplication::applicationDirPath());
    // The program's own folder comes first, then the cli folder beside it, and last the search
    // path. An empty result means not found, which updateUnit reports.
    for (const QString &candidate :
         {here.filePath(u"fragkit-cli"_s), here.filePath(u"../cli/fragkit-cli"_s)}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QStandardPaths::findExecutable(u"fragkit-cli"_s);
}

void ServiceDialog::openForCurrentSetup()
{
    const ConfigDocument &document = m_window.document();
    // Set before the name, because changing the name runs updateUnit, which reads m_document
    // through options().
    m_document = QDir(m_window.context().path(u"Data"_s)).filePath(document.current_file_name);
    const int node = m_window.selectedNode();
    // Without a selected node above 0 the file's name serves, less its last suffix:
    // "duel.night.cfg" gives "duel.night".
    const QString setup =
        node > 0 ? m_window.treeModel().node(node).text : QFileInfo(m_document).completeBaseName();
    m_name->setText(ServiceUnit::safeName(setup));
    m_report->clear();
    // Called even though setText may have done so: an unchanged name emits no signal, yet the
    // document or settings may differ.
    updateUnit();
    updateState();
    show();
    raise();
    activateWindow();
}

ServiceUnit::Options ServiceDialog::options() const
{
    ServiceUnit::Options o;
    // Made safe again here, since the user can type anything into the field.
    o.name = ServiceUnit::safeName(m_name->text());
    o.system = m_system->isChecked();
    o.runAs = m_runAs->text().trimmed();
    o.cli = commandLineProgram();
    o.programFolder = m_window.context().programFolder;
    o.document = m_document;
    o.gameFolder = m_window.settings().Quake3Path;
    // Takes off one trailing slash: "/games/q3/" becomes "/games/q3".
    if (o.gameFolder.endsWith(u'/'))
        o.gameFolder.chop(1);
    // An empty user means the account running this program. A system service with no account typed
    // gets that home too, but updateUnit keeps Install disabled until one is given.
    o.homeDirectory = homeOf(o.system ? o.runAs : QString());
    return o;
}

ServiceManager ServiceDialog::serviceManager() const
{
    // The manager's callback holds a reference to this service, so a manager must not outlive it;
    // the callers here keep theirs within one function.
    Processes &processes = *m_window.context().services.processes;
    return ServiceManager(
        [&processes](const QString &program, const QStringList &arguments) {
            return processes.run(program, arguments);
        },
        QProcessEnvironment::systemEnvironment());
}

void ServiceDialog::updateUnit()
{
    const ServiceUnit::Options o = options();
    // Asked only once the command-line program is found, as its absence has its own message below.
    const QString problem = o.cli.isEmpty() ? QString() : ServiceUnit::optionsProblem(o);
    const bool usable =
        !o.name.isEmpty() && !o.cli.isEmpty() && (!o.system || !o.runAs.isEmpty()) && problem.isEmpty();
    // The first obstacle is shown in place of the unit, in the order program, name, account, other
    // problem. A system service with a valid name and an empty account thus asks for the account,
    // even if optionsProblem found something as well.
    m_unit->setPlainText(usable            ? ServiceUnit::unitText(o)
                         : o.cli.isEmpty() ? u"fragkit-cli, which the unit runs, is not found."_s
                         : o.name.isEmpty()
                             ? u"Give the service a name of letters, digits, \"_\", \".\" and \"-\"."_s
                         : o.system && o.runAs.isEmpty() ? u"Give the account the server runs as."_s
                                                         : problem);
    // Follows the same condition as the text, so Install is enabled exactly when the box shows a
    // unit.
    m_install->setEnabled(usable);
}

void ServiceDialog::updateState()
{
    const ServiceUnit::Options o = options();
    // No unit file can be looked up without a name.
    if (o.name.isEmpty()) {
        m_state->clear();
        return;
    }
    ServiceManager manager = serviceManager();
    // The unit file decides whether the service counts as installed; the manager is asked for its
    // state only when that file exists.
    if (!QFileInfo::exists(manager.unitFile(o.name, o.system))) {
        m_state->setText(u"Not installed"_s);
        m_remove->setEnabled(false);
        return;
    }
    m_remove->setEnabled(true);
    const ServiceUnit::State state = manager.state(o.name, o.system);
    m_state->setText(state.status.isEmpty() ? state.active : state.active + u": "_s + state.status);
}

void ServiceDialog::showReport(const QStringList &lines)
{
    m_report->setPlainText(lines.join(u'\n'));
    // Read after the action, so the label and the Remove button show its result, whether it
    // succeeded or failed.
    updateState();
}

void ServiceDialog::install()
{
    ServiceManager manager = serviceManager();
    // The fields are read at the click, and the lines are shown whatever the result.
    showReport(manager.install(options(), true).lines);
}

void ServiceDialog::remove()
{
    // Read once before the question, so the service named there is the one removed.
    const ServiceUnit::Options o = options();
    // Any answer but yes leaves the service and the last report as they are.
    if (!m_window.context().services.prompter->questionYesNo(
            this, u"Stop the server of %1 and remove its service?"_s.arg(ServiceUnit::unitName(o.name))))
        return;
    ServiceManager manager = serviceManager();
    showReport(manager.remove(o.name, o.system).lines);
}
