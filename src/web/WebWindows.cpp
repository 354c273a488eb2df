// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebWindows.h"

#include "document/CommandTable.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "platform/BuildInfo.h"
#include "ui_AboutDialog.h"
#include "ui_UpdateDialog.h"
#include "web/Downloader.h"
#include "web/WebTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QStyle>

using namespace WebTexts;
using namespace Qt::StringLiterals;

// Fills the update and About dialogs and ties them to their menu commands. UpdateDialog::open
// shows the window first, has the Downloader store the notes, reads that file back and then stays
// modal until the user closes it. Closing goes through reject, which also stops a download in
// progress. AboutDialog sets its texts once in the constructor and afterwards reacts to the mouse
// through an event filter on its own widgets.
UpdateDialog::UpdateDialog(WindowSeam &window, Downloader &downloader, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_downloader(downloader)
    , m_ui(std::make_unique<Ui::UpdateDialog>())
{
    m_ui->setupUi(this);
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // The button goes to reject, not accept, so pressing it during a download cancels the
    // transfer.
    connect(m_ui->Command1, &QPushButton::clicked, this, &UpdateDialog::reject);
}

// Defined here because the header only declares Ui::UpdateDialog, and unique_ptr needs the
// complete type to delete it.
UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::open()
{
    m_ui->Txtupdate->setPlainText(kChecking);
    // Shown modal at once, saying it is checking while the download runs.
    setWindowModality(Qt::ApplicationModal);
    show();
    // Gives the window a chance to paint the checking text before DownloadFile starts.
    QCoreApplication::processEvents();
    AppContext &context = m_window.context();
    if (!m_downloader.DownloadFile(HomeBaseUrl(), u"/updates/"_s + kUpdatesFile, kUpdatesFile,
                                   m_window.settings(), context.programFolder, this)) {
        context.services.prompter->information(this, kTransferFailed);
        hide();
        return;
    }
    QFile notes(context.path(kUpdatesFile));
    notes.open(QIODevice::ReadOnly);
    const QString text = updateNotesText(notes.readAll());
    m_ui->Txtupdate->setPlainText(text);
    // The window is already visible; exec() adds the wait, so open() returns only after the dialog
    // is closed.
    exec();
}

void UpdateDialog::reject()
{
    // Does nothing when no transfer runs, so closing the finished notes takes the same path.
    // Escape arrives here as well.
    m_downloader.cancel();
    QDialog::reject();
}

AboutDialog::AboutDialog(WindowSeam &window, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    QFont bold = m_ui->LBLversion->font();
    bold.setBold(true);
    m_ui->LBLversion->setFont(bold);
    m_ui->LBLversion->setText(u"Version "_s + program_version());
    m_ui->Label4->setText(HomeBaseUrl());
    m_ui->Label4->setStyleSheet(u"color: blue;"_s);
    m_ui->Picture1->setPixmap(windowIcon().pixmap(96, 96));
    QFont logo = m_ui->Logo->font();
    logo.setBold(true);
    logo.setPointSize(logo.pointSize() * 2);
    m_ui->Logo->setFont(logo);
    m_ui->Logo->setText(u"Fragkit"_s);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->Label4), static_cast<QWidget *>(m_ui->Label1),
                       static_cast<QWidget *>(m_ui->LBLversion), static_cast<QWidget *>(m_ui->Image1),
                       static_cast<QWidget *>(this)}) {
        // Without tracking, a widget receives MouseMove only while a button is held down. The
        // dialog filters itself too, to see moves over the gaps between its labels.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    connect(m_ui->Command1, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::setUnderlined(bool on)
{
    QFont font = m_ui->Label4->font();
    font.setUnderline(on);
    m_ui->Label4->setFont(font);
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Each move sets the state anew: on when the watched widget is Label4, off for the others.
    if (event->type() == QEvent::MouseMove)
        setUnderlined(watched == m_ui->Label4);
    if (watched == m_ui->Label4 && event->type() == QEvent::MouseButtonRelease)
        openUrlOrSay(m_window.context().services, this, HomeBaseUrl());
    // The event is passed on, so the filter observes the mouse without taking events from the
    // widgets.
    return QDialog::eventFilter(watched, event);
}

void registerWebCommands(CommandTable &table, AboutDialog &about, UpdateDialog &update)
{
    // The commands capture the dialogs by reference, so both must exist for as long as the table
    // can run them.
    table.add({u"MnuHelp_About"_s, u"About"_s, [&about] { about.exec(); }});
    table.add({u"MnuHelp_SearchForNewVersion"_s, u"Search For New Version"_s, [&update] { update.open(); }});
}
