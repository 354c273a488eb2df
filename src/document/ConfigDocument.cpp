// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"

// Creates one section model for each entry of allSections() and finds it again by code, list name
// or tab. Those three lookups return null when nothing matches, so their callers have to test the
// result.
ConfigDocument::ConfigDocument(QObject *parent)
    : QObject(parent)
{
    for (const SectionInfo &s : allSections())
        m_sections[std::size_t(s.id)] = std::make_unique<SectionModel>(s.id, this);
}

ConfigDocument::~ConfigDocument() = default;

SectionModel *ConfigDocument::sectionForCode(QStringView code) const
{
    // The leading :: picks the free function; without it the name would mean this method.
    const auto id = ::sectionForCode(code);
    return id ? section(*id) : nullptr;
}

SectionModel *ConfigDocument::sectionForListName(QStringView listName) const
{
    const auto id = ::sectionForListName(listName);
    return id ? section(*id) : nullptr;
}

SectionModel *ConfigDocument::sectionForTab(int tabIndex) const
{
    for (const SectionInfo &s : allSections()) {
        if (s.tabIndex == tabIndex)
            return section(s.id);
    }
    return nullptr;
}

void ConfigDocument::clear()
{
    for (auto &s : m_sections)
        s->clear();
}

int ConfigDocument::totalRows() const
{
    int n = 0;
    for (const auto &s : m_sections)
        n += s->count();
    return n;
}

void ConfigDocument::setDocumentChanged(bool changed)
{
    // Stopping equal values here means that listeners hear only of real changes.
    if (m_changed == changed)
        return;
    m_changed = changed;
    Q_EMIT documentChangedChanged(changed);
}
