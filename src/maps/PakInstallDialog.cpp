// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/PakInstallDialog.h"

#include "maps/MapsTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Used both as the list's icon size and as the box each shot is scaled into, so the two stay equal
// and a shot is not scaled a second time for display.
constexpr int kShot = 96; // the levelshots' side in the list

} // namespace

// Builds the widgets with empty lists; setReport fills them and decides whether Install is
// enabled, so it has to run before the dialog is shown. The widgets are children of the dialog,
// which deletes them with itself.
PakInstallDialog::PakInstallDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"Frm_InstallMapPack"_s);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"LblSummary"_s);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *mapsLabel = new QLabel(u"&Maps:"_s, this);
    layout->addWidget(mapsLabel);
    m_maps = new QTreeWidget(this);
    m_maps->setObjectName(u"LstMaps"_s);
    m_maps->setHeaderLabels({u"Map"_s, u"Long name"_s, u"Gametypes"_s});
    m_maps->setRootIsDecorated(false);
    m_maps->setIconSize(QSize(kShot, kShot));
    m_maps->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The mnemonic in "&Maps:" works through the buddy: a label cannot take the focus itself, so
    // the shortcut moves it to the list.
    mapsLabel->setBuddy(m_maps);
    // Stretch 2 here against 1 for the findings shares the spare height two to one.
    layout->addWidget(m_maps, 2);

    auto *findingsLabel = new QLabel(u"&Findings:"_s, this);
    layout->addWidget(findingsLabel);
    m_findings = new QTreeWidget(this);
    m_findings->setObjectName(u"LstFindings"_s);
    m_findings->setHeaderHidden(true);
    m_findings->setRootIsDecorated(false);
    m_findings->setWordWrap(true);
    findingsLabel->setBuddy(m_findings);
    layout->addWidget(m_findings, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_install = buttons->addButton(u"&Install"_s, QDialogButtonBox::AcceptRole);
    m_install->setObjectName(u"CmdInstall"_s);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"CmdCancel"_s);
    // The dialog installs nothing itself: the button only ends it as accepted, and the caller acts
    // on that result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 520);
}

// May be called again for another pack: both lists are cleared first, and the title, summary and
// button are set anew.
void PakInstallDialog::setReport(const QString &path, const MapPack::Report &report, const QString &target)
{
    setWindowTitle(u"Install Map Pack - "_s + report.file);
    m_summary->setText(
        MapsTexts::packSummary(report.file, int(report.maps.size()), int(report.bots.size()), target));
    m_maps->clear();
    for (const MapPack::Map &map : report.maps) {
        auto *item = new QTreeWidgetItem(m_maps, {map.name, map.longName, map.types.join(u' ')});
        // The image is fetched from the pack at path; the other columns come from the report
        // alone.
        const QImage shot = MapPack::levelshot(path, map);
        // A map without a levelshot keeps its row, just without an icon. KeepAspectRatio fits the
        // shot inside the square: 256 by 128 becomes 96 by 48.
        if (!shot.isNull())
            item->setIcon(0, QPixmap::fromImage(
                                 shot.scaled(kShot, kShot, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_findings->clear();
    QStyle *style = QApplication::style();
    for (const MapPack::Finding &finding : report.findings) {
        auto *item = new QTreeWidgetItem(m_findings, {finding.message});
        // Whatever is neither an error nor a warning gets the information icon, and so would a
        // severity added later.
        const QStyle::StandardPixmap icon =
            finding.severity == MapPack::Severity::Error     ? QStyle::SP_MessageBoxCritical
            : finding.severity == MapPack::Severity::Warning ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_MessageBoxInformation;
        item->setIcon(0, style->standardIcon(icon));
        item->setToolTip(0, finding.message);
    }
    if (report.findings.isEmpty())
        new QTreeWidgetItem(m_findings, {MapsTexts::kPackClean});
    // A pack with errors never goes in; with warnings, the one who read them decides.
    m_install->setEnabled(!report.has(MapPack::Severity::Error));
    // The text is set in both cases, so that "Install Anyway" from an earlier report does not stay
    // on the button.
    m_install->setText(report.has(MapPack::Severity::Warning) ? u"&Install Anyway"_s : u"&Install"_s);
}
