// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigDocument.h"

// An empty document for each input, made once for the whole run: a document
// is ten item models, and making them anew took a fifth of each input's time
// in targets that read a few rows. Each call empties it again.
template <int N> ConfigDocument &emptyDocument()
{
    static ConfigDocument document;
    for (const SectionInfo &s : allSections())
        document.section(s.id)->clear();
    return document;
}
