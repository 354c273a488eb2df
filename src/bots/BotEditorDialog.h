// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

class WindowSeam;

namespace Ui {
class BotEditorDialog;
}

// Frm_EditBot: a bot of the document, with its name previewed in colour every
// 200 ms and its model's portrait. In Add mode it stays open for bot after bot.
class BotEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BotEditorDialog(WindowSeam &window, QWidget *parent = nullptr);
    ~BotEditorDialog() override;

    // Add mode: "Anarki", Hurt Me Plenty, blue, delay 20.
    void openAdd();
    // Edit mode on the Manual_Bots row at position (from 1).
    void openEdit(int position);
    bool isAddMode() const;

    static const QStringList &skills();

private:
    void activate();
    // Chooses the entry of a list that equals the text, ignoring case; false when none does.
    static bool choose(class QComboBox *box, const QString &text);
    // A field that fails: the message, and model, skill and team back to their defaults.
    void notFound();
    void showPortrait(int index);
    void drawName();
    void accept() override;
    void reject() override;

    WindowSeam &m_window;
    std::unique_ptr<Ui::BotEditorDialog> m_ui;
    QTimer m_timer;
    int m_position = 0;
};
