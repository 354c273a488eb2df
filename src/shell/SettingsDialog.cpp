// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SettingsDialog.h"

#include "document/DocumentTexts.h"
#include "platform/Cp1252.h"
#include "platform/GameFolder.h"
#include "shell/Pictures.h"
#include "shell/ShellTexts.h"
#include "ui_SettingsDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

using namespace ShellTexts;

// Holds the program's settings in its controls between the store and the code that asks for them.
// load fills the controls from the store, settings builds a fresh value from them on request, and
// accept checks that value's risky fields before saving and closing. Two things live outside the
// controls: the access text, and a flag saying that an internet field had the focus. load has to
// run first, or settings returns the form's initial contents.
SettingsDialog::SettingsDialog(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_ui(std::make_unique<Ui::SettingsDialog>())
{
    m_ui->setupUi(this);
    // A fixed border: the dialog keeps the size of its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->PictureStrip->setPixmap(pictureStrip(40, 360));
    // Wide enough for the separators' whole default text.
    const int separatorWidth = fontMetrics().horizontalAdvance(Settings().Sep1) + 16;
    m_ui->TxtSep1->setMinimumWidth(separatorWidth);
    m_ui->TxtSep2->setMinimumWidth(separatorWidth);
    connect(m_ui->Command1, &QPushButton::clicked, this, &SettingsDialog::browse);
    connect(m_ui->Command2, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(m_ui->Check2, &QCheckBox::toggled, this, &SettingsDialog::gridChanged);
    // activated comes only from a choice by the user, so the index that load sets does not
    // overwrite m_access.
    connect(m_ui->Access, &QComboBox::activated, this, [this] { m_access = m_ui->Access->currentText(); });
    for (QWidget *w : {static_cast<QWidget *>(m_ui->Access), static_cast<QWidget *>(m_ui->Timeout),
                       static_cast<QWidget *>(m_ui->Proxy), static_cast<QWidget *>(m_ui->Port)})
        w->installEventFilter(this);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::load()
{
    const Settings s = Settings::load(m_context.store);
    m_ui->TxtQuake3Path->setText(s.Quake3Path);
    m_ui->Check1->setChecked(s.Message);
    m_ui->Check2->setChecked(s.Grid);
    // setChecked emits toggled only when the state changes, so listeners are told here even when
    // the stored value equals the box's present one.
    Q_EMIT gridChanged(s.Grid);
    m_ui->Check3->setChecked(s.Save);
    // Both options may read false: neither is then chosen.
    m_ui->Option1->setAutoExclusive(false);
    m_ui->Option2->setAutoExclusive(false);
    // A checked button that is auto-exclusive ignores setChecked(false), so a reload could not
    // clear it. Exclusivity therefore comes back only after both values are set.
    m_ui->Option1->setChecked(s.Option1);
    m_ui->Option2->setChecked(s.Option2);
    m_ui->Option1->setAutoExclusive(true);
    m_ui->Option2->setAutoExclusive(true);
    m_access = s.Access;
    const int entry = m_ui->Access->findText(s.Access);
    // A stored text that the list lacks shows as the first entry, while m_access keeps it, so
    // saving writes it back unchanged.
    m_ui->Access->setCurrentIndex(entry < 0 ? 0 : entry);
    m_ui->Timeout->setText(s.Timeout);
    m_ui->Proxy->setText(s.Proxy);
    m_ui->Port->setText(s.Port);
    m_ui->TxtSep1->setText(s.Sep1);
    m_ui->TxtSep2->setText(s.Sep2);
    m_ui->Txt_Cvar_String->setText(s.CvarString);
}

Settings SettingsDialog::settings() const
{
    Settings s;
    s.Quake3Path = m_ui->TxtQuake3Path->text();
    s.Message = m_ui->Check1->isChecked();
    s.Grid = m_ui->Check2->isChecked();
    s.Save = m_ui->Check3->isChecked();
    s.Option1 = m_ui->Option1->isChecked();
    s.Option2 = m_ui->Option2->isChecked();
    s.Access = m_access;
    s.Timeout = m_ui->Timeout->text();
    s.Proxy = m_ui->Proxy->text();
    s.Port = m_ui->Port->text();
    s.Sep1 = m_ui->TxtSep1->text();
    s.Sep2 = m_ui->TxtSep2->text();
    s.CvarString = m_ui->Txt_Cvar_String->text();
    return s;
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    m_ui->SSTab1->setCurrentIndex(0);
    QDialog::showEvent(event);
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Receiving the focus counts as a change, with or without an edit. The flag lasts until accept
    // has reported it.
    if (event->type() == QEvent::FocusIn)
        m_internetTouched = true;
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::browse()
{
    // Game programs have no extension here, so every file is offered.
    const QString start = QFileInfo(m_ui->TxtQuake3Path->text()).isDir() ? m_ui->TxtQuake3Path->text()
                                                                         : m_context.programFolder;
    // The file picked only serves to name its folder. Cancelling leaves the field as it was.
    const auto chosen = m_context.services.fileDialogs->openFile(this, start, QStringLiteral("Quake3.exe"),
                                                                 QStringLiteral("All files (*)"));
    if (!chosen)
        return;
    QString folder = QFileInfo(*chosen).absolutePath();
    // absolutePath gives no closing slash except for the root: /games/q3/ioquake3 becomes
    // /games/q3/, while a file in / keeps the single slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (isStorableGameFolder(folder))
        m_ui->TxtQuake3Path->setText(folder);
}

// browse calls this before filling the field, because setText would cut a longer path at maxLength
// and leave the name of another folder. When accept calls it, the text comes from the field and is
// within that length, so only the encoding can fail.
bool SettingsDialog::isStorableGameFolder(const QString &folder)
{
    if (folder.size() > m_ui->TxtQuake3Path->maxLength()) {
        m_context.services.prompter->information(this, gameFolderTooLong(int(folder.size())));
        return false;
    }
    if (!Cp1252::canEncode(folder)) {
        m_context.services.prompter->information(this, kGameFolderUnstorable);
        return false;
    }
    return true;
}

void SettingsDialog::execForGameFolder()
{
    m_ui->LblChooseGame->setText(kChooseGameFolder);
    m_ui->LblChooseGame->setVisible(true);
    // exec returns once the dialog is closed. The line is then hidden again, so an ordinary
    // opening does not show it.
    exec();
    m_ui->LblChooseGame->setVisible(false);
}

// Only asks: on true the caller has to offer the choice of folder itself, as accept does with
// browse.
bool SettingsDialog::askForGameFolder(QWidget *parent, Prompter::Icon icon)
{
    if (m_context.services.prompter->questionOkCancel(parent, kNoGameFolderQuestion, icon))
        return true;
    m_context.services.prompter->critical(parent, kNoGameFolderEnd);
    Q_EMIT endProgram();
    return false;
}

// Each failed check returns with the dialog open and nothing saved. That includes the return after
// browse: a newly chosen folder is checked and saved only at the next Ok.
void SettingsDialog::accept()
{
    // A separator is written into the rows of the documents.
    if (!Cp1252::isStorableField(m_ui->TxtSep1->text()) || !Cp1252::isStorableField(m_ui->TxtSep2->text())) {
        m_context.services.prompter->information(this, DocumentTexts::kUnstorableText);
        return;
    }
    if (!isStorableGameFolder(m_ui->TxtQuake3Path->text()))
        return;
    if (!GameFolder::holdsGame(m_ui->TxtQuake3Path->text())) {
        if (askForGameFolder(this, Prompter::Icon::Question))
            browse();
        return;
    }
    ErrorInfo error;
    if (!settings().save(m_context.store, &error))
        m_context.services.prompter->critical(this, error.generalErrorText());
    if (m_internetTouched) {
        m_context.services.prompter->information(this, kInternetChanged);
        m_internetTouched = false;
        // The dialog is hidden before restartRequired goes out, so a slot that closes the main
        // window does not run with it still showing.
        QDialog::accept();
        Q_EMIT restartRequired();
        return;
    }
    QDialog::accept();
}
