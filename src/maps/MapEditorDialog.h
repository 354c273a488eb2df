// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapChoiceModel.h"

#include <QDialog>

#include <array>
#include <memory>

class QTreeView;
class WindowSeam;

namespace Ui {
class MapEditorDialog;
}

// Frm_EditMap: a rotation entry is picked from the scanned maps, sorted by
// gametype, with its levelshot; the gametype and the three limits are set.
// In Add mode it stays open for one map after another.
class MapEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MapEditorDialog(WindowSeam &window, QWidget *parent = nullptr);
    ~MapEditorDialog() override;

    // Add mode: "q3dm1", FFA, the caption "Add"; the limits keep their texts.
    void openAdd();
    // Edit mode on the Maps row at position (from 1).
    void openEdit(int position);
    bool isAddMode() const;

    // The eight entries of CmbGameType; the position is the g_gametype number.
    static const QStringList &gametypes();

private:
    // Rebuilds the nine lists; false when there are no maps (the message was shown).
    bool activate();
    void showModal();
    QTreeView *list(int tab) const { return m_lists[std::size_t(tab)]; }
    void listClicked(int tab);
    void tabOpened(int tab);
    void showPreview(const QString &levelshot);
    void showDefaultPicture();
    void selectFirst(int tab);
    void accept() override;
    void reject() override;

    WindowSeam &m_window;
    std::unique_ptr<Ui::MapEditorDialog> m_ui;
    std::array<QTreeView *, MapCatalogue::kChoiceLists> m_lists{};
    std::array<MapChoiceModel *, MapCatalogue::kChoiceLists> m_models{};
    int m_editPosition = 0;
};
