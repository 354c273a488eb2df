// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapPack.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// Frm_InstallMapPack: what a map pack brings before it goes into the game,
// its maps with their levelshots, long names and gametypes and the findings
// with their reasons; Install (not offered for a pack with errors) or Cancel.
class PakInstallDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PakInstallDialog(QWidget *parent = nullptr);

    // Shows the report of the pack at path, to go into target.
    void setReport(const QString &path, const MapPack::Report &report, const QString &target);

private:
    QLabel *m_summary = nullptr;
    QTreeWidget *m_maps = nullptr;
    QTreeWidget *m_findings = nullptr;
    QPushButton *m_install = nullptr;
};
