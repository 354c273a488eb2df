// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class CommandTable;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ServiceManager;
class WindowSeam;
namespace ServiceUnit {
struct Options;
}

// Run, Keep Running as a Service: the current setup as a systemd unit that
// runs "fragkit-cli serve", with its text shown before it is installed, and
// the unit's state. The command line's service command does the same.
class ServiceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServiceDialog(WindowSeam &window, QWidget *parent = nullptr);

    void registerCommands(CommandTable &table);
    // Fills the dialog for the current setup and shows it.
    void openForCurrentSetup();

    void install();
    void remove();

    // The fragkit-cli the unit runs: beside this program, in its build tree, or on the search path.
    static QString commandLineProgram();

private:
    ServiceUnit::Options options() const;
    ServiceManager serviceManager() const;
    void updateUnit();
    void updateState();
    void showReport(const QStringList &lines);

    WindowSeam &m_window;
    QString m_document;
    QLineEdit *m_name = nullptr;
    QRadioButton *m_user = nullptr;
    QRadioButton *m_system = nullptr;
    QLineEdit *m_runAs = nullptr;
    QPlainTextEdit *m_unit = nullptr;
    QLabel *m_state = nullptr;
    QPlainTextEdit *m_report = nullptr;
    QPushButton *m_install = nullptr;
    QPushButton *m_remove = nullptr;
};
