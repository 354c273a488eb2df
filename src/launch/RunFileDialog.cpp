// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/RunFileDialog.h"

#include "platform/GameFolder.h"
#include "ui_RunFileDialog.h"

// Fills a list with the game folder's programs at each showing and leaves the answer in
// run_file_choice before the dialog closes. The buttons wired here end in accept or in the
// overridden reject.
RunFileDialog::RunFileDialog(std::function<QString()> gameFolder, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_gameFolder(std::move(gameFolder))
    , m_ui(std::make_unique<Ui::RunFileDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->Cmd_Go, &QPushButton::clicked, this, [this] {
        run_file_choice = m_ui->CmbRun->currentIndex() < 0 ? QString() : m_ui->CmbRun->currentText();
        accept();
    });
    connect(m_ui->Cmd_Cancel, &QPushButton::clicked, this, &RunFileDialog::reject);
}

RunFileDialog::~RunFileDialog() = default;

void RunFileDialog::showEvent(QShowEvent *event)
{
    // Read anew at each showing, so a changed folder or a new file appears.
    const QStringList candidates = GameFolder::runFileCandidates(m_gameFolder());
    m_ui->CmbRun->clear();
    m_ui->CmbRun->addItems(candidates);
    m_ui->CmbRun->setCurrentIndex(GameFolder::preselectedRunFile(candidates));
    QDialog::showEvent(event);
}

void RunFileDialog::reject()
{
    // Set first, because QDialog::reject closes the dialog and emits its signals.
    run_file_choice = QStringLiteral("Cancel");
    QDialog::reject();
}
