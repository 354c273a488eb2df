// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapEditorDialog.h"

#include "document/ConsoleName.h"
#include "document/DocumentEdits.h"
#include "document/ConfigDocument.h"
#include "document/DocumentTexts.h"
#include "document/WindowSeam.h"
#include "maps/LoadTGA.h"
#include "maps/MapsTexts.h"
#include "platform/AppContext.h"
#include "platform/Cp1252.h"
#include "platform/Twips.h"
#include "platform/WaitCursor.h"
#include "ui_MapEditorDialog.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QTabBar>
#include <QTreeView>

using namespace MapsTexts;
using namespace Qt::StringLiterals;

namespace {

// Runs the modal form through which rows of the document's Maps section are added or replaced.
// openAdd and openEdit fill the fields, set m_editPosition (0 for adding, else the row counted
// from 1) and call showModal, where activate reloads the lists before exec. A pick in a list flows
// through listClicked into the name field and the preview, opening a tab sets the gametype, and
// accept checks the fields and writes the row. kTabs, m_models and m_lists share one tab index,
// which is also the index of the catalogue's choice lists, so their orders must stay in step.
struct TabInfo
{
    const char *caption;
    const char *list;
    const char *gametype; // set when the user opens the tab
};
// tabOpened looks up the gametype text in gametypes(), so it must match an entry there exactly; a
// text not found would give -1 and leave the combo box without a choice. "Not Detect" and "ALL"
// stand for no single gametype and use FFA.
constexpr TabInfo kTabs[MapCatalogue::kChoiceLists] = {
    {"FFA", "FFA_Maps", "FFA"},
    {"Tour", "TOUR_Maps", "Tournament"},
    {"Team", "TEAM_Maps", "Team"},
    {"CTF", "CTF_Maps", "CTF"},
    {"One Flag CTF", "OneFlagCTF_Maps", "One Flag CTF"},
    {"Overload", "Overload_Maps", "Overload"},
    {"Harvester", "Harvester_Maps", "Harvester"},
    {"Not Detect", "NotDetect_Maps", "FFA"},
    {"ALL", "ALL_Maps", "FFA"},
};

// The default preview: the picture shown when a map has no levelshot.
QPixmap defaultPicture(int size)
{
    QPixmap pixmap(size, size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, QColor(0x5a, 0x0d, 0x0d));
    gradient.setColorAt(1, QColor(0x10, 0x10, 0x10));
    p.fillRect(pixmap.rect(), gradient);
    p.setPen(QPen(QColor(0xf0, 0xb0, 0x30), 2));
    // For a size of 120 the insets are 20 at the left, top and right and 40 at the bottom. The
    // frame is then 80 by 60 and ends where the text area begins, at y = 80.
    const QRect frame = pixmap.rect().adjusted(size / 6, size / 6, -size / 6, -size / 3);
    p.drawRect(frame);
    p.drawLine(frame.bottomLeft(), frame.center());
    p.drawLine(frame.center(), frame.bottomRight());
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(qMax(8, size / 10));
    p.setFont(font);
    p.drawText(QRect(0, size * 2 / 3, size, size / 3), Qt::AlignCenter, u"No levelshot"_s);
    return pixmap;
}

} // namespace

const QStringList &MapEditorDialog::gametypes()
{
    return DocumentEdits::rotationGametypes();
}

MapEditorDialog::MapEditorDialog(WindowSeam &window, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_window(window)
    , m_ui(std::make_unique<Ui::MapEditorDialog>())
{
    m_ui->setupUi(this);
    for (int i = 0; i < MapCatalogue::kChoiceLists; ++i) {
        auto *view = new QTreeView(m_ui->SSTab1);
        view->setObjectName(QString::fromLatin1(kTabs[i].list));
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setAllColumnsShowFocus(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The view is the model's parent and deletes it; m_models and m_lists hold plain pointers
        // that own nothing.
        m_models[std::size_t(i)] = new MapChoiceModel(view);
        // setModel creates the selection model that the connection below needs, so it has to come
        // first.
        view->setModel(m_models[std::size_t(i)]);
        view->header()->setStretchLastSection(true);
        view->setColumnWidth(0, twips(this, 2400));
        m_ui->SSTab1->addTab(view, QString::fromLatin1(kTabs[i].caption));
        m_lists[std::size_t(i)] = view;
        // A click or a key in a list shows the entry it leaves current.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, i] { listClicked(i); });
        // Clicking the row that is already current changes no row, so currentRowChanged stays
        // silent. This connection brings the preview back in that case, for instance after opening
        // a tab has reset the picture. A click on another row runs listClicked twice with the same
        // result.
        connect(view, &QTreeView::clicked, this, [this, i] { listClicked(i); });
    }
    // tabBarClicked comes from the user's clicks, not from setCurrentIndex. With currentChanged,
    // the tab choice in openEdit would run tabOpened and overwrite the row's gametype and name.
    connect(m_ui->SSTab1->tabBar(), &QTabBar::tabBarClicked, this, &MapEditorDialog::tabOpened);
    // All nine tabs show at once.
    m_ui->SSTab1->tabBar()->setUsesScrollButtons(false);
    // Without scroll buttons the tabs need their full width, or some could not be reached.
    m_ui->SSTab1->setMinimumWidth(m_ui->SSTab1->tabBar()->sizeHint().width() + 8);

    const int box = twips(this, 1980);
    m_ui->Pic_TGA->setFixedSize(box, box);
    QPalette black = m_ui->Pic_TGA->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_ui->Pic_TGA->setPalette(black);
    m_ui->Pic_JPG->setFixedSize(twips(this, 1920), twips(this, 1920));

    m_ui->CmbGameType->addItems(gametypes());
    m_ui->CmbGameType->setToolTip(kGametypeTooltip);
    // This also runs when code sets the index: the 2 from openAdd shows "g_gametype 2".
    connect(m_ui->CmbGameType, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_ui->Label5->setText(index == 0 ? kGametypeNotInUse : u"g_gametype "_s + QString::number(index));
        m_ui->CmdOk->setEnabled(true);
    });
    // last is included, so 60 gives the 61 entries 0 to 60.
    auto fill = [](QComboBox *box, int last) {
        for (int i = 0; i <= last; ++i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(0);
    };
    fill(m_ui->Cmb_Timelimit, 60);
    fill(m_ui->Cmb_Fraglimit, 100);
    fill(m_ui->Cmb_Capturelimit, 100);
    // Choosing a limit from a list enables Add; typing into it does not.
    for (QComboBox *box : {m_ui->Cmb_Timelimit, m_ui->Cmb_Fraglimit, m_ui->Cmb_Capturelimit})
        connect(box, &QComboBox::activated, this, [this] { m_ui->CmdOk->setEnabled(true); });
    // setText emits textChanged too, so picking a different map in a list enables Add again after
    // accept has disabled it. Setting the same name emits nothing.
    connect(m_ui->TxtMapNaam, &QLineEdit::textChanged, this, [this] { m_ui->CmdOk->setEnabled(true); });
    connect(m_ui->CmdOk, &QPushButton::clicked, this, &MapEditorDialog::accept);
    connect(m_ui->CmdCancel, &QPushButton::clicked, this, &MapEditorDialog::reject);
    m_ui->SSTab1->setCurrentIndex(0);
    showDefaultPicture();
}

// Defined here because the unique_ptr member needs the complete Ui type to delete it, and the
// header only declares that type.
MapEditorDialog::~MapEditorDialog() = default;

bool MapEditorDialog::isAddMode() const
{
    // Positions count from 1, which leaves 0 free to mean adding.
    return m_editPosition == 0;
}

void MapEditorDialog::openAdd()
{
    m_ui->TxtMapNaam->setText(u"q3dm1"_s);
    m_ui->CmbGameType->setCurrentIndex(2);
    m_ui->CmdOk->setText(u"Add"_s);
    m_ui->CmdOk->setEnabled(true);
    // Must be set before showModal, because activate asks isAddMode.
    m_editPosition = 0;
    showModal();
}

void MapEditorDialog::openEdit(int position)
{
    const SectionModel &maps = *m_window.document().section(SectionId::Maps);
    if (position < 1 || position > maps.count())
        return;
    const auto &row = std::get<MapRow>(maps.rowAt(position));
    m_editPosition = position;
    m_ui->CmdOk->setText(u"Ok"_s);
    m_ui->TxtMapNaam->setText(row.map_name());
    // The limits are set as text, not picked from the list, so a value outside it, such as a time
    // limit of 90 where the list ends at 60, is kept.
    m_ui->Cmb_Timelimit->setEditText(row.timelimit());
    m_ui->Cmb_Fraglimit->setEditText(row.fraglimit());
    m_ui->Cmb_Capturelimit->setEditText(row.capturelimit());
    const int gametype = int(gametypes().indexOf(row.gametype()));
    m_ui->CmbGameType->setCurrentIndex(gametype);
    // The tabs stand in the order of the lists.
    if (const auto list = MapCatalogue::listOfGametype(row.gametype()))
        m_ui->SSTab1->setCurrentIndex(*list);
    m_ui->CmdOk->setEnabled(true);
    showModal();
}

void MapEditorDialog::showModal()
{
    if (!activate())
        return;
    exec();
}

bool MapEditorDialog::activate()
{
    MapCatalogue::Choices choices;
    {
        // The catalogue is read anew at each opening, so a scan run since the last one shows up.
        WaitCursor wait;
        choices = MapCatalogue::readChoices(m_window.context().programFolder);
    }
    // The lists are moved out of choices; from here on only its empty and error members are used.
    for (int i = 0; i < MapCatalogue::kChoiceLists; ++i)
        m_models[std::size_t(i)]->setChoices(std::move(choices.lists[std::size_t(i)]));
    showDefaultPicture();
    Prompter &prompter = *m_window.context().services.prompter;
    if (choices.empty) {
        prompter.information(m_window.window(), kNoMapsFound);
        return false;
    }
    // An error beside lists that are not empty is reported, and the form still opens with what was
    // read.
    if (choices.error)
        prompter.critical(m_window.window(), choices.error->generalErrorText());
    const bool add = isAddMode();
    // When editing, this is the tab openEdit picked from the row's gametype, or the one last shown
    // if that gametype has no list.
    const int tab = m_ui->SSTab1->currentIndex();
    for (int i = 0; i < MapCatalogue::kChoiceLists; ++i)
        selectFirst(i);
    if (add) {
        m_ui->SSTab1->setCurrentIndex(0);
    } else if (tab < MapCatalogue::kGametypeLists) {
        const QString name =
            std::get<MapRow>(m_window.document().section(SectionId::Maps)->rowAt(m_editPosition)).map_name();
        // The comparison is exact, so "Q3DM1" does not find "q3dm1". Without a match the first row
        // stays current, the default picture stays and the name field keeps the row's text.
        const int match = m_models[std::size_t(tab)]->find(name);
        if (match >= 0) {
            list(tab)->setCurrentIndex(m_models[std::size_t(tab)]->index(match, 0));
            list(tab)->setFocus();
            // Needed when the match is row 0: selectFirst has already made it current, so
            // setCurrentIndex changes nothing and no signal would load the preview.
            listClicked(tab);
        }
    }
    return true;
}

void MapEditorDialog::selectFirst(int tab)
{
    QTreeView *view = list(tab);
    // Without the blocker, making row 0 current would run listClicked and replace the name openAdd
    // or openEdit has just filled in.
    const QSignalBlocker block(view->selectionModel());
    if (m_models[std::size_t(tab)]->rowCount() > 0)
        view->setCurrentIndex(m_models[std::size_t(tab)]->index(0, 0));
}

void MapEditorDialog::listClicked(int tab)
{
    const QModelIndex current = list(tab)->currentIndex();
    // An empty list has no current row, and choice() must not be called with row -1.
    if (!current.isValid())
        return;
    const MapCatalogue::MapChoice &choice = m_models[std::size_t(tab)]->choice(current.row());
    m_ui->TxtMapNaam->setText(choice.map_name);
    showPreview(choice.levelshot);
}

void MapEditorDialog::tabOpened(int tab)
{
    // tabBarClicked reports -1 for a click on the bar beside the tabs.
    if (tab < 0)
        return;
    m_ui->CmbGameType->setCurrentIndex(int(gametypes().indexOf(QString::fromLatin1(kTabs[tab].gametype))));
    const QModelIndex current = list(tab)->currentIndex();
    if (current.isValid())
        m_ui->TxtMapNaam->setText(m_models[std::size_t(tab)]->choice(current.row()).map_name);
    // Opening a tab takes over the name of its current row but not its levelshot; that appears
    // once a row is clicked or changed.
    showDefaultPicture();
}

void MapEditorDialog::showDefaultPicture()
{
    // Pic_JPG also carries the default picture and is hidden only while a TGA is shown, so the
    // paths that show something else make it visible again.
    m_ui->Pic_TGA->clear();
    m_ui->Pic_JPG->setPixmap(defaultPicture(m_ui->Pic_JPG->width()));
    m_ui->Pic_JPG->setVisible(true);
}

void MapEditorDialog::showPreview(const QString &levelshot)
{
    m_ui->Pic_TGA->clear();
    if (levelshot.isEmpty()) {
        showDefaultPicture();
        return;
    }
    if (levelshot.endsWith(u"jpg"_s)) {
        const QImage image = MapCatalogue::readLevelshot(m_window.context().programFolder, levelshot);
        m_ui->Pic_JPG->setPixmap(image.isNull() ? defaultPicture(m_ui->Pic_JPG->width())
                                                : QPixmap::fromImage(image));
        m_ui->Pic_JPG->setVisible(true);
        return;
    }
    // A TGA picture is drawn into the box itself, stretched to fill it.
    LoadTGA tga;
    QPixmap drawn(m_ui->Pic_TGA->size());
    // A new QPixmap has undefined content, so it is filled before anything is drawn on it.
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    const QString path =
        QDir(m_window.context().programFolder).filePath(kLevelshotsFolder + u'/' + levelshot);
    const bool drawnOk = tga.load(path) && tga.DrawTGA(painter, drawn.rect());
    // The painter must let go of the pixmap before the pixmap is handed to the label.
    painter.end();
    if (!drawnOk) {
        showDefaultPicture();
        return;
    }
    m_ui->Pic_JPG->setVisible(false);
    m_ui->Pic_TGA->setPixmap(drawn);
}

void MapEditorDialog::accept()
{
    const QStringList fields = {m_ui->TxtMapNaam->text(), m_ui->Cmb_Timelimit->currentText(),
                                m_ui->Cmb_Fraglimit->currentText(), m_ui->Cmb_Capturelimit->currentText()};
    // These texts become fields of a document row.
    for (const QString &field : fields) {
        // The limit boxes accept typed text, so they are checked like the name. The first field
        // that fails ends accept with the form still open and its contents kept.
        if (!Cp1252::isStorableField(field)) {
            m_window.context().services.prompter->information(this, DocumentTexts::kUnstorableText);
            return;
        }
    }
    const MapRow row(fields[0], fields[1], fields[2], fields[3], m_ui->CmbGameType->currentText());
    // Nothing goes into the setup that would give the server a command of its own.
    if (const auto found = ConsoleName::rowFindings(SectionId::Maps, 0, row); !found.isEmpty()) {
        m_window.context().services.prompter->information(this, found.first().message);
        return;
    }
    SectionModel &maps = *m_window.document().section(SectionId::Maps);
    if (isAddMode()) {
        // Inserting at count + 1 appends: with four rows the new one becomes row 5.
        maps.insertAt(maps.count() + 1, row);
        // The form stays open because QDialog::accept is not called. Disabling the button keeps a
        // second click from adding the same row again until a field is changed.
        m_ui->CmdOk->setEnabled(false);
        m_window.document().setDocumentChanged(true);
        return;
    }
    // Replaces the row only if the position still lies within the section.
    if (m_editPosition >= 1 && m_editPosition <= maps.count())
        maps.replaceAt(m_editPosition, row);
    m_window.document().setDocumentChanged(true);
    m_ui->Pic_JPG->setVisible(true);
    QDialog::accept();
}

void MapEditorDialog::reject()
{
    m_ui->Pic_JPG->setVisible(true);
    QDialog::reject();
}
