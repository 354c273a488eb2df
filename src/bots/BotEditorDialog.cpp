// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/BotEditorDialog.h"

#include "document/ConsoleName.h"
#include "document/DocumentEdits.h"
#include "bots/BotModels.h"
#include "bots/BotsTexts.h"
#include "bots/ColorName.h"
#include "document/ConfigDocument.h"
#include "document/DocumentTexts.h"
#include "document/WindowSeam.h"
#include "maps/LoadTGA.h"
#include "maps/MapsTexts.h"
#include "platform/AppContext.h"
#include "platform/Cp1252.h"
#include "platform/Twips.h"
#include "ui_BotEditorDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

using namespace BotsTexts;
using namespace Qt::StringLiterals;

// Fills, checks and saves the one dialog that both adds and edits a Manual_Bots row. m_position
// carries the mode: 0 adds, and a number from 1 names the row under edit. openAdd() and openEdit()
// set it before activate(), which rebuilds the model list and loads the fields, and then run the
// dialog modally. While the dialog is open, a change of model redraws the portrait and a timer
// redraws the coloured name. accept() tests the entry, then inserts or replaces a row and marks
// the document changed.
const QStringList &BotEditorDialog::skills()
{
    return DocumentEdits::botSkills();
}

BotEditorDialog::BotEditorDialog(WindowSeam &window, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_ui(std::make_unique<Ui::BotEditorDialog>())
{
    m_ui->setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The name preview's 5355 twips hold 29 whole cells of ColorName::kCellTwips (180); what lies
    // beyond the right edge is clipped.
    m_ui->ColorName->setFixedSize(twips(this, 5355), twips(this, 375));
    m_ui->Picture1->setFixedSize(twips(this, 1575), twips(this, 2355));
    QPalette white = m_ui->Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_ui->Picture1->setPalette(white);

    // The colour legend: a label for each code, a legend only.
    auto *legend = new QHBoxLayout(m_ui->ColorLegend);
    legend->setContentsMargins(0, 0, 0, 0);
    // The order matters: the loop treats index 6 (white) and index 7 (black, and a character
    // longer) as special cases.
    const char *codes[] = {"^1", "^2", "^3", "^4", "^5", "^6", "^7", "^^0"};
    for (int i = 0; i < 8; ++i) {
        auto *label = new QLabel(QString::fromLatin1(codes[i]), m_ui->ColorLegend);
        label->setObjectName(u"Color(%1)"_s.arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setFixedSize(twips(this, i == 7 ? 660 : 345), twips(this, 345));
        // codeColour() knows "^1" to "^7" and returns an invalid colour for "^^0", so black is
        // given here directly.
        const QColor background =
            i == 7 ? QColor(0, 0, 0) : ColorName::codeColour(QString::fromLatin1(codes[i]));
        // White text would vanish on the white "^7" label, hence black for index 6.
        label->setStyleSheet(
            u"background-color: %1; color: %2;"_s.arg(background.name(), i == 6 ? u"black"_s : u"white"_s));
        legend->addWidget(label);
    }
    legend->addStretch();

    m_ui->CmbBotSkill->addItems(skills());
    m_ui->CmbBotTeam->addItems({u"red"_s, u"blue"_s});
    // Connected before activate() fills the box, so the index changes made while filling it
    // already draw a portrait.
    connect(m_ui->CmbBotModel, &QComboBox::currentIndexChanged, this, &BotEditorDialog::showPortrait);
    // The interval alone is set here; activate() starts the timer.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &BotEditorDialog::drawName);
    connect(m_ui->CmdOk, &QPushButton::clicked, this, &BotEditorDialog::accept);
    connect(m_ui->CmdCancel, &QPushButton::clicked, this, &BotEditorDialog::reject);
}

// Defined here, where ui_BotEditorDialog.h makes Ui::BotEditorDialog complete; the header only
// declares it, and unique_ptr needs the full type to delete it.
BotEditorDialog::~BotEditorDialog() = default;

bool BotEditorDialog::isAddMode() const
{
    return m_position == 0;
}

void BotEditorDialog::openAdd()
{
    m_ui->CmdOk->setText(u"Add"_s);
    // Must come before activate(), which asks isAddMode() whether to load defaults or a row.
    m_position = 0;
    activate();
    exec();
}

void BotEditorDialog::openEdit(int position)
{
    const SectionModel &bots = *m_window.document().section(SectionId::Manual_Bots);
    // Positions count from 1, so with three bots 1 to 3 open the dialog, and 0 or 4 do nothing.
    // Letting 0 through would turn the edit into an add.
    if (position < 1 || position > bots.count())
        return;
    m_ui->CmdOk->setText(u"Ok"_s);
    m_position = position;
    activate();
    exec();
}

bool BotEditorDialog::choose(QComboBox *box, const QString &text)
{
    // MatchFixedString compares the whole text without regard to case, so a row with "keel"
    // selects "Keel". When nothing matches, the box keeps its selection.
    const int index = box->findText(text, Qt::MatchFixedString);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void BotEditorDialog::notFound()
{
    m_window.context().services.prompter->information(this, kBotNotFound);
    // This entry can be relied on: modelList() puts each built-in name it does not find among the
    // known ones into the foreign list, and the match ignores case.
    choose(m_ui->CmbBotModel, u"Anarki"_s);
    choose(m_ui->CmbBotSkill, u"Hurt Me Plenty"_s);
    choose(m_ui->CmbBotTeam, u"blue"_s);
}

void BotEditorDialog::activate()
{
    QCoreApplication::processEvents();
    m_timer.start();
    m_ui->LblStatus->clear();
    // Clearing sends index -1, which showPortrait() ignores. Adding to the emptied box then
    // selects its first row, so there is a portrait even before choose() runs.
    m_ui->CmbBotModel->clear();
    QFile list(m_window.context().path(MapsTexts::kBotModelList));
    // A list file that cannot be opened counts as empty. If the scan finds no names either,
    // modelList() falls back to the built-in ones.
    const QStringList botList =
        list.open(QIODevice::ReadOnly) ? BotModels::fromBotList(list.readAll()) : QStringList();
    // The names the server knows first; after a line, greyed, the built-in
    // names the scanned game does not define.
    const BotModels::ModelList models =
        BotModels::modelList(botList, BotModels::scannedNames(m_window.context().programFolder));
    m_ui->CmbBotModel->addItems(models.known);
    if (!models.foreign.isEmpty()) {
        m_ui->CmbBotModel->insertSeparator(m_ui->CmbBotModel->count());
        const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
        for (const QString &name : models.foreign) {
            m_ui->CmbBotModel->addItem(name);
            // The separator takes a row of its own, so the row just added is found from the count
            // and not from the name's place in models.foreign.
            const int index = m_ui->CmbBotModel->count() - 1;
            m_ui->CmbBotModel->setItemData(index, grey, Qt::ForegroundRole);
            m_ui->CmbBotModel->setItemData(index, kNotInTheGame, Qt::ToolTipRole);
        }
    }
    // The defaults are loaded on opening only. After each added bot accept() returns without
    // calling activate(), so the fields keep what was typed for the next one.
    if (isAddMode()) {
        m_ui->TxtNameCode->setText(u"Anarki"_s);
        choose(m_ui->CmbBotModel, u"Anarki"_s);
        choose(m_ui->CmbBotSkill, u"Hurt Me Plenty"_s);
        choose(m_ui->CmbBotTeam, u"blue"_s);
        m_ui->TxtDelay->setText(u"20"_s);
        return;
    }
    // Each field that fails is passed over; the ones after it still come from the row.
    const auto &bot =
        std::get<BotRow>(m_window.document().section(SectionId::Manual_Bots)->rowAt(m_position));
    m_ui->TxtNameCode->setText(bot.name());
    // The model comes first because notFound() resets all three boxes: the skill and team chosen
    // after it still replace those defaults with the row's own values.
    if (!choose(m_ui->CmbBotModel, bot.model()))
        notFound();
    if (!choose(m_ui->CmbBotSkill, bot.skill()))
        notFound();
    if (!choose(m_ui->CmbBotTeam, bot.team()))
        notFound();
    m_ui->TxtDelay->setText(bot.delay());
}

void BotEditorDialog::showPortrait(int index)
{
    if (index < 0)
        return;
    // The game's own portrait of the model when a bots scan found one, else ours.
    const QString model = m_ui->CmbBotModel->itemText(index).toLower();
    LoadTGA game;
    // The model name becomes a file name. One with a slash or a leading dot could point outside
    // the portraits folder, so it goes straight to the drawn picture.
    if (!model.contains(u'/') && !model.startsWith(u'.') &&
        game.load(m_window.context().path(MapsTexts::kPortraitsFolder + u'/' + model + u".tga"_s))) {
        // Scaling keeps the proportions, so the picture may be narrower or lower than the label.
        m_ui->Picture1->setPixmap(QPixmap::fromImage(
            game.image().scaled(m_ui->Picture1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return;
    }
    // Our own picture of a built-in model, whatever its place in the list; one for every other.
    const QStringList &builtIn = BotModels::builtIn();
    // The row in the box says nothing about the portrait's number, since scanned names may come
    // first in any order. The name is looked up instead, ignoring case because model was lowered
    // above.
    const auto found = std::find_if(builtIn.cbegin(), builtIn.cend(), [&](const QString &name) {
        return name.compare(model, Qt::CaseInsensitive) == 0;
    });
    // Portrait numbers start at 1: "keel" is found at offset 13 and gives 14. A name that is not
    // built in gives 33, which portrait() draws in grey with a "?".
    const int k = found != builtIn.cend() ? int(found - builtIn.cbegin()) + 1 : 33;
    m_ui->Picture1->setPixmap(QPixmap::fromImage(BotModels::portrait(k, m_ui->Picture1->size())));
}

void BotEditorDialog::drawName()
{
    m_ui->ColorName->setPixmap(ColorName::picture(m_ui->ColorName->size(), palette().color(QPalette::Window),
                                                  m_ui->TxtNameCode->text()));
}

// Both tests come before any change, so a refused entry leaves the document as it was and the
// dialog open with its preview still running.
void BotEditorDialog::accept()
{
    // The name and the delay become fields of a document row.
    if (!Cp1252::isStorableField(m_ui->TxtNameCode->text()) ||
        !Cp1252::isStorableField(m_ui->TxtDelay->text())) {
        m_window.context().services.prompter->information(this, DocumentTexts::kUnstorableText);
        return;
    }
    const BotRow row(m_ui->TxtNameCode->text(), m_ui->CmbBotModel->currentText(),
                     m_ui->CmbBotSkill->currentText(), m_ui->CmbBotTeam->currentText(),
                     m_ui->TxtDelay->text());
    // Nothing goes into the setup that would give the server a command of its own.
    if (const auto found = ConsoleName::rowFindings(SectionId::Manual_Bots, 0, row); !found.isEmpty()) {
        m_window.context().services.prompter->information(this, found.first().message);
        return;
    }
    m_timer.stop();
    SectionModel &bots = *m_window.document().section(SectionId::Manual_Bots);
    m_window.document().setDocumentChanged(true);
    if (isAddMode()) {
        // insertAt() is given a position from 1, so count() + 1 appends: with three bots the new
        // row becomes the fourth.
        bots.insertAt(bots.count() + 1, row);
        // The dialog stays open for the next bot: the row it added is said.
        m_ui->LblStatus->setText(kAdded.arg(m_ui->TxtNameCode->text()));
        return;
    }
    // The range is tested again against the present count, so a position that no longer exists
    // replaces nothing. The dialog closes in either case.
    if (m_position >= 1 && m_position <= bots.count())
        bots.replaceAt(m_position, row);
    QDialog::accept();
}

void BotEditorDialog::reject()
{
    // The dialog object outlives its closing and can be opened again, so the timer is stopped here
    // and restarted by activate().
    m_timer.stop();
    QDialog::reject();
}
