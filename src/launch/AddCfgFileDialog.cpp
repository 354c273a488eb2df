// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/AddCfgFileDialog.h"

#include "launch/CfgFiles.h"
#include "launch/LaunchTexts.h"
#include "platform/ErrorInfo.h"
#include "platform/Services.h"
#include "ui_AddCfgFileDialog.h"

#include <QDir>
#include <QFile>

// Asks for a file name and sees to it that such a file exists in the folder a callback names. Ok
// runs AddCfgFile, which stores the name and accepts only once the file is there, so fileName() is
// worth reading after an accepted run.
AddCfgFileDialog::AddCfgFileDialog(Prompter &prompter, std::function<QString()> modFolder, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_prompter(prompter)
    , m_modFolder(std::move(modFolder))
    , m_ui(std::make_unique<Ui::AddCfgFileDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->Command1, &QPushButton::clicked, this, &AddCfgFileDialog::AddCfgFile);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::reject);
}

AddCfgFileDialog::~AddCfgFileDialog() = default;

void AddCfgFileDialog::AddCfgFile()
{
    // A name is a plain file name: nothing typed here may reach outside the MOD folder.
    const QString name = CfgFiles::fileNameFor(m_ui->Text1->text());
    if (name.isEmpty()) {
        m_prompter.information(this, LaunchTexts::kGiveCfgName);
        return;
    }
    m_ui->Text1->setText(name);
    // Without a folder the dialog closes as if cancelled, with no message.
    if (m_modFolder().isEmpty())
        return reject();
    const QString path = QDir(m_modFolder()).filePath(name);
    // An existing file is accepted as it is, with its contents untouched.
    if (!QFile::exists(path)) {
        QFile file(path);
        // NewOnly makes the open fail if the file appeared since the check; WriteOnly alone would
        // empty it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_prompter.critical(this,
                                ErrorInfo::fromFile(file, QDir::toNativeSeparators(path)).generalErrorText());
            return;
        }
    }
    m_fileName = name;
    accept();
}
