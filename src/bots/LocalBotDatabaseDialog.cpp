// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/LocalBotDatabaseDialog.h"

#include "bots/BotsTexts.h"
#include "bots/ColorName.h"
#include "bots/ColorNameDelegate.h"
#include "bots/LocalBotDatabase.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"
#include "platform/Mnemonics.h"
#include "ui_LocalBotDatabaseDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>

using namespace BotsTexts;
using namespace Qt::StringLiterals;

// Shows the local bot database in a modal window, where a bot can be copied into the current
// document or deleted. The view works directly on the LocalBotDatabase passed in, so a deletion
// changes the shared list at once; nothing here writes it to a file. Both commands ask botToActOn
// for their row, and the event filter keeps the picture of the coloured name in step with the
// current row. The database must outlive the dialog.
LocalBotDatabaseDialog::LocalBotDatabaseDialog(WindowSeam &window, LocalBotDatabase &bots, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_bots(bots)
    , m_ui(std::make_unique<Ui::LocalBotDatabaseDialog>())
{
    m_ui->setupUi(this);
    m_ui->LocalBots->setModel(&m_bots);
    m_ui->LocalBots->header()->resizeSection(0, 24);
    // Parented to the view, which would not otherwise delete it.
    m_ui->LocalBots->setItemDelegateForColumn(LocalBotDatabase::kNameColumn,
                                              new ColorNameDelegate(m_ui->LocalBots));
    // Keys arrive at the view, mouse releases at its viewport; eventFilter needs both.
    m_ui->LocalBots->installEventFilter(this);
    m_ui->LocalBots->viewport()->installEventFilter(this);

    auto *bar = new QMenuBar(this);
    QMenu *menu = bar->addMenu(u"&Database"_s);
    menu->setObjectName(u"MnuDatabase"_s);
    m_addAction = menu->addAction(u"Add bot to config file"_s, this, &LocalBotDatabaseDialog::addToConfig);
    m_addAction->setObjectName(u"MnuDatabase_Addbottoconfigfile"_s);
    menu->addAction(u"Delete bot"_s, this, &LocalBotDatabaseDialog::deleteBot)
        ->setObjectName(u"MnuDatabase_Deletebot"_s);
    menu->addSeparator()->setObjectName(u"MnuDatabase_Sep1"_s);
    menu->addAction(u"Ok"_s, this, &QDialog::accept)->setObjectName(u"MnuDatabase_Cancel"_s);
    Mnemonics::give(menu);
    layout()->setMenuBar(bar);

    connect(m_ui->CmdAdd, &QPushButton::clicked, this, &LocalBotDatabaseDialog::addToConfig);
    connect(m_ui->CmdDelete, &QPushButton::clicked, this, &LocalBotDatabaseDialog::deleteBot);
    connect(m_ui->CmdCancel, &QPushButton::clicked, this, &QDialog::accept);
}

LocalBotDatabaseDialog::~LocalBotDatabaseDialog() = default;

void LocalBotDatabaseDialog::openModal(bool addEnabled)
{
    // The button and the menu entry lead to the same command, so they are switched together.
    m_ui->CmdAdd->setEnabled(addEnabled);
    m_addAction->setEnabled(addEnabled);
    showCaption();
    exec();
}

void LocalBotDatabaseDialog::showCaption()
{
    // The count is put into the text here, so this must be called again whenever the number of
    // bots changes.
    setWindowTitle(localDatabaseCaption(m_bots.count()));
}

int LocalBotDatabaseDialog::selectedRow() const
{
    const QModelIndex current = m_ui->LocalBots->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LocalBotDatabaseDialog::showSelectedName()
{
    const int row = selectedRow();
    // bot() needs a valid row, so -1 is turned into an empty name first.
    m_ui->ColorName->setPixmap(ColorName::picture(m_ui->ColorName->size(), palette().color(QPalette::Window),
                                                  row < 0 ? QString() : m_bots.bot(row).name()));
}

int LocalBotDatabaseDialog::botToActOn()
{
    if (m_bots.count() == 0) {
        m_window.context().services.prompter->information(this, kSelectBotFirst);
        return -1;
    }
    // With bots in the list but none current this is -1 without a message, and the command does
    // nothing.
    return selectedRow();
}

void LocalBotDatabaseDialog::addToConfig()
{
    const int row = botToActOn();
    if (row < 0)
        return;
    SectionModel &bots = *m_window.document().section(SectionId::Manual_Bots);
    // The section's rows count from 1, so count + 1 appends: after 5 bots the new one is row 6.
    bots.insertAt(bots.count() + 1, m_bots.bot(row));
    m_window.document().setDocumentChanged(true);
}

// Deletes the current bot without asking.
void LocalBotDatabaseDialog::deleteBot()
{
    const int row = botToActOn();
    if (row < 0)
        return;
    m_bots.removeAt(row);
    // Clears the current index along with the selection. Otherwise the view could move on to a
    // neighbouring row, and a second Delete would remove a bot the user had not chosen.
    m_ui->LocalBots->selectionModel()->clear();
    showCaption();
    // No bot is current any more, so the deleted one's name must not stay on show.
    m_ui->ColorName->clear();
}

bool LocalBotDatabaseDialog::eventFilter(QObject *watched, QEvent *event)
{
    // By the time of the release the press has already changed the current row.
    if ((watched == m_ui->LocalBots && event->type() == QEvent::KeyRelease) ||
        (watched == m_ui->LocalBots->viewport() && event->type() == QEvent::MouseButtonRelease))
        showSelectedName();
    return QDialog::eventFilter(watched, event);
}
