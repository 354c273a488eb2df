// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/InternetBotDatabaseDialog.h"

#include "bots/BotsTexts.h"
#include "bots/ColorName.h"
#include "bots/ColorNameDelegate.h"
#include "bots/InternetBotDatabase.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "platform/BuildInfo.h"
#include "platform/Mnemonics.h"
#include "ui_InternetBotDatabaseDialog.h"
#include "web/Downloader.h"
#include "web/WebTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>

using namespace BotsTexts;
using namespace Qt::StringLiterals;

// Lets the user browse downloaded bot collections and copy single bots into the current document
// or the local database. openModal empties the window, fetches the index and fills the collection
// list; a click in that list runs showCollection, which downloads the collection's file and puts
// its bots into m_bots, the model behind the bot view. Both copying commands get their row from
// botToActOn, so they act on the view's current bot. The window seam, the downloader and the local
// database are held by reference and must outlive the dialog.
InternetBotDatabaseDialog::InternetBotDatabaseDialog(WindowSeam &window, Downloader &downloader,
                                                     LocalBotDatabase &local, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_downloader(downloader)
    , m_local(local)
    , m_ui(std::make_unique<Ui::InternetBotDatabaseDialog>())
    , m_base(BotDatabaseBaseUrl())
{
    m_ui->setupUi(this);
    m_ui->InternetBots->setModel(&m_bots);
    m_ui->InternetBots->header()->resizeSection(0, 24);
    // The view does not take ownership of a column's delegate; the parent given here is what
    // deletes it.
    m_ui->InternetBots->setItemDelegateForColumn(LocalBotDatabase::kNameColumn,
                                                 new ColorNameDelegate(m_ui->InternetBots));
    // Key events reach the view itself but mouse events its viewport, so both are watched.
    m_ui->InternetBots->installEventFilter(this);
    m_ui->InternetBots->viewport()->installEventFilter(this);

    auto *bar = new QMenuBar(this);
    QMenu *menu = bar->addMenu(u"&Database"_s);
    menu->setObjectName(u"MnuDatabase"_s);
    // Kept in a member because openModal switches it together with the CmdAdd button.
    m_addAction = menu->addAction(u"Add bot to config file"_s, this, &InternetBotDatabaseDialog::addToConfig);
    m_addAction->setObjectName(u"MnuDatabase_Addbottoconfigfile"_s);
    menu->addAction(u"Add bot to local database"_s, this, &InternetBotDatabaseDialog::addToLocal)
        ->setObjectName(u"MnuDatabase_Addbottolocaldatabase"_s);
    menu->addSeparator()->setObjectName(u"MnuDatabase_Sep1"_s);
    menu->addAction(u"Put me in this database"_s, this,
                    [this] { openUrlOrSay(m_window.context().services, this, HomeBaseUrl()); })
        ->setObjectName(u"MnuDatabase_Putmeinthisdatabase"_s);
    menu->addSeparator()->setObjectName(u"MnuDatabase_Sep2"_s);
    menu->addAction(u"Ok"_s, this, &QDialog::accept)->setObjectName(u"MnuDatabase_Cancel"_s);
    Mnemonics::give(menu);
    layout()->setMenuBar(bar);

    connect(m_ui->CmdAdd, &QPushButton::clicked, this, &InternetBotDatabaseDialog::addToConfig);
    connect(m_ui->CmdAddToLocal, &QPushButton::clicked, this, &InternetBotDatabaseDialog::addToLocal);
    // Closing has nothing to confirm or take back: a bot is copied the moment its command runs.
    connect(m_ui->CmdCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->DBList, &QListWidget::itemClicked, this, &InternetBotDatabaseDialog::showCollection);
}

InternetBotDatabaseDialog::~InternetBotDatabaseDialog() = default;

QString InternetBotDatabaseDialog::collectionsFolder() const
{
    return m_window.context().path(InternetBotDatabase::kCollectionsFolder);
}

void InternetBotDatabaseDialog::showCaption()
{
    // Counts what m_bots holds now, so it must run after the model has changed; 12 bots give
    // "Internet Bot Database (12) Bots found".
    setWindowTitle(u"Internet Bot Database ("_s + QString::number(m_bots.count()) + u") Bots found"_s);
}

// addEnabled governs both ways to addToConfig, the button and the menu entry; adding to the local
// database stays possible either way.
void InternetBotDatabaseDialog::openModal(bool addEnabled)
{
    m_ui->CmdAdd->setEnabled(addEnabled);
    m_addAction->setEnabled(addEnabled);
    m_ui->DBList->clear();
    m_bots.clearAll();
    m_ui->LblSkipped->clear();
    m_ui->ColorName->clear();
    showCaption();
    // Shown modal at once, drawn empty first while the download runs.
    setWindowModality(Qt::ApplicationModal);
    show();
    QCoreApplication::processEvents();
    AppContext &context = m_window.context();
    const QString index = InternetBotDatabase::kIndexName;
    if (!m_downloader.DownloadFile(m_base, u"/botdatabase/"_s + index, index, m_window.settings(),
                                   context.programFolder, this)) {
        context.services.prompter->information(this, WebTexts::kTransferFailed);
        // The window is already visible from show(), so it has to be hidden here; exec() is not
        // reached.
        hide();
        return;
    }
    QFile file(context.path(index));
    file.open(QIODevice::ReadOnly);
    m_ui->DBList->addItems(InternetBotDatabase::collectionNames(file.readAll()));
    // Runs the modal loop on the window already shown and returns when it is closed or hidden.
    exec();
}

void InternetBotDatabaseDialog::showCollection()
{
    QCoreApplication::processEvents();
    // Emptied before anything can fail, so an early return does not leave the previous
    // collection's bots under the newly chosen name.
    m_bots.clearAll();
    m_ui->ColorName->clear();
    m_ui->LblSkipped->clear();
    QListWidgetItem *item = m_ui->DBList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The name comes from downloaded text and becomes both part of the address and a local file
    // name, hence the check before either use. The folder is made only for an accepted name, and
    // mkpath also succeeds when it exists already.
    if (!InternetBotDatabase::isPlainName(name) || !QDir().mkpath(collectionsFolder()))
        return;
    if (!m_downloader.DownloadFile(m_base, u"/botdatabase/"_s + name, name, m_window.settings(),
                                   collectionsFolder(), this)) {
        m_window.context().services.prompter->information(this, WebTexts::kTransferFailed);
        // Hiding the dialog also ends the exec() loop that openModal is waiting in.
        hide();
        return;
    }
    QFile file(QDir(collectionsFolder()).filePath(name));
    file.open(QIODevice::ReadOnly);
    const InternetBotDatabase::Collection collection =
        InternetBotDatabase::readCollection(file.readAll(), name);
    for (const BotEntry &bot : collection.bots)
        m_bots.append(bot);
    if (collection.skipped > 0)
        m_ui->LblSkipped->setText(
            u"%1 lines of this collection were skipped: too few fields, or a field that "
            u"would end the server's addbot line."_s.arg(collection.skipped));
    showCaption();
}

// Returns the row from 0, or -1 when there is nothing to act on. An empty collection brings up the
// message; a filled one without a current row gives -1 silently. Row 0 is a valid bot, so callers
// must test for less than 0.
int InternetBotDatabaseDialog::botToActOn()
{
    if (m_bots.count() == 0) {
        m_window.context().services.prompter->information(this, kSelectBotFirst);
        return -1;
    }
    const QModelIndex current = m_ui->InternetBots->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void InternetBotDatabaseDialog::addToConfig()
{
    const int row = botToActOn();
    if (row < 0)
        return;
    SectionModel &bots = *m_window.document().section(SectionId::Manual_Bots);
    // Document rows count from 1 while m_bots counts from 0. One past the count appends: with 3
    // bots in the section the new one becomes row 4.
    bots.insertAt(bots.count() + 1, m_bots.bot(row));
    m_window.document().setDocumentChanged(true);
}

void InternetBotDatabaseDialog::addToLocal()
{
    const int row = botToActOn();
    // Adds to the list in memory only; no file is written here.
    if (row >= 0)
        m_local.append(m_bots.bot(row));
}

// Draws the current bot's name at the label's size on the window's background colour; without a
// current row an empty name is drawn.
void InternetBotDatabaseDialog::showSelectedName()
{
    const QModelIndex current = m_ui->InternetBots->currentIndex();
    m_ui->ColorName->setPixmap(
        ColorName::picture(m_ui->ColorName->size(), palette().color(QPalette::Window),
                           current.isValid() ? m_bots.bot(current.row()).name() : QString()));
}

bool InternetBotDatabaseDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release, because the press has by then moved the current row. The event is still
    // passed on, so the view handles it as usual.
    if ((watched == m_ui->InternetBots && event->type() == QEvent::KeyRelease) ||
        (watched == m_ui->InternetBots->viewport() && event->type() == QEvent::MouseButtonRelease))
        showSelectedName();
    return QDialog::eventFilter(watched, event);
}
