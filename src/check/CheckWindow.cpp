// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckWindow.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "platform/AppContext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Runs the configuration check and lists its findings, with a summary above and the chosen message
// in full below. checkNow gathers the input, keeps the result in m_findings and adds one list item
// per finding in the same order. showFinding relies on that order: an item's position is the index
// into m_findings, so sorting or filtering the list alone would break the link. Choosing an item
// also moves the main window to the finding's tab and row.
QString summaryText(const QList<CheckFinding> &findings)
{
    if (findings.isEmpty())
        return u"No problems found."_s;
    const auto errors = std::count_if(findings.begin(), findings.end(), [](const CheckFinding &f) {
        return f.severity == CheckFinding::Severity::Error;
    });
    // Whatever is not an error counts as a warning: 5 findings with 2 errors leave 3 warnings.
    const auto warnings = findings.size() - errors;
    auto count = [](qsizetype n, const QString &word) {
        // Only 1 takes the singular, so zero reads "0 warnings".
        return QString::number(n) + u' ' + word + (n == 1 ? QString() : u"s"_s);
    };
    return count(errors, u"error"_s) + u", "_s + count(warnings, u"warning"_s) +
           u". Choose a line to see its row."_s;
}

} // namespace

CheckWindow::CheckWindow(WindowSeam &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(u"Frm_CheckConfig"_s);
    setWindowTitle(u"Check Config"_s);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"LblSummary"_s);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"LstFindings"_s);
    m_list->setHeaderLabels({u"Tab"_s, u"Row"_s, u"Problem"_s});
    // The findings form a flat list, so no room is needed for expanding arrows.
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->setUniformRowHeights(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 50);
    layout->addWidget(m_list, 1);
    // The chosen finding's message whole; a long one does not fit its line in the list.
    m_detail = new QLabel(this);
    m_detail->setObjectName(u"LblDetail"_s);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps room for three lines, so the list does not change height with each short message.
    m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * 3);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_detail);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *again = buttons->addButton(u"Check again"_s, QDialogButtonBox::ActionRole);
    again->setObjectName(u"CmdCheckAgain"_s);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(u"CmdClose"_s);
    layout->addWidget(buttons);
    connect(again, &QPushButton::clicked, this, &CheckWindow::checkNow);
    // Only hides the window; the findings stay until the next check.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // The item is null when the list loses its current item; that becomes -1, which showFinding
    // ignores.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { showFinding(item ? m_list->indexOfTopLevelItem(item) : -1); });
    resize(760, 320);
}

void CheckWindow::registerCommands(CommandTable &table)
{
    table.add({u"MnuRun_CheckConfig"_s, u"Check Config"_s,
               [this] {
                   // Checks before showing, so the window does not open with old findings. raise
                   // and activateWindow bring it forward when it is already open behind another.
                   checkNow();
                   show();
                   raise();
                   activateWindow();
               },
               unsigned(CommandState::Document)});
}

void CheckWindow::checkNow()
{
    const Settings settings = m_window.settings();
    CheckInput input;
    input.document = &m_window.document();
    input.programFolder = m_window.context().programFolder;
    // The MOD directory comes from the document, but the game folder from the settings.
    input.modDir = m_window.document().current_mod_dir;
    input.gameFolder = settings.Quake3Path;
    m_findings = ConfigCheck(input);

    // Clearing and filling can change the current item. Without the block that would call
    // showFinding and switch tabs in the main window while the list is half built.
    m_list->blockSignals(true);
    m_list->clear();
    const QIcon error = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const CheckFinding &finding : m_findings) {
        auto *item = new QTreeWidgetItem(m_list, {checkTabName(finding.section),
                                                  finding.row ? QString::number(finding.row) : QString(),
                                                  finding.message});
        item->setIcon(0, finding.severity == CheckFinding::Severity::Error ? error : warning);
        item->setToolTip(2, finding.message);
    }
    m_list->blockSignals(false);
    // The blocked signals did not reach showFinding, so the old message is removed by hand.
    m_detail->clear();
    m_summary->setText(summaryText(m_findings));
}

void CheckWindow::showFinding(int index)
{
    if (index < 0 || index >= m_findings.size())
        return;
    const CheckFinding &finding = m_findings[index];
    m_detail->setText(finding.message);
    m_window.showTab(finding.section);
    // The document can change after the check, so the row is tested against the present count. A
    // finding for row 7 in a section now holding 5 still shows its tab but selects nothing. Rows
    // count from 1.
    if (finding.row > 0 && finding.row <= m_window.document().section(finding.section)->count())
        m_window.setCurrentRow(finding.section, finding.row);
}
