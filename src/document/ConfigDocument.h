// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/SectionModel.h"

#include <QObject>

#include <array>
#include <memory>

// The one server setup held in memory: ten sections of rows.
class ConfigDocument : public QObject
{
    Q_OBJECT

public:
    explicit ConfigDocument(QObject *parent = nullptr);
    ~ConfigDocument() override;

    SectionModel *section(SectionId id) const { return m_sections[std::size_t(id)].get(); }
    SectionModel *sectionForCode(QStringView code) const;
    SectionModel *sectionForListName(QStringView listName) const;
    // The first section of a tab; the Bots tab (5) also holds Bots_Settings.
    SectionModel *sectionForTab(int tabIndex) const;

    // Empties all ten sections; does not touch document_changed.
    void clear();
    int totalRows() const;

    // Unsaved changes of the current document.
    bool document_changed() const { return m_changed; }
    void setDocumentChanged(bool changed);

    // The document's identity: its file in the data folder and its MOD directory.
    QString current_file_name;
    QString current_mod_dir;

Q_SIGNALS:
    void documentChangedChanged(bool changed);

private:
    friend class SectionModel;
    std::array<std::unique_ptr<SectionModel>, kSectionCount> m_sections;
    bool m_changed = false;
};
