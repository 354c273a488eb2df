// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigDocument.h"

// An empty document for one input, made once for the whole run: a document is
// ten item models, and making them anew took a fifth of each input's time in
// targets that read a few rows. Its rows go when the input is done, so that
// the input frees what it made: libFuzzer takes an input that ends with more
// memory than it began with for a leak, and runs it again to see.
template <int N> class FuzzDocument
{
public:
    FuzzDocument() = default;
    ~FuzzDocument()
    {
        for (const SectionInfo &s : allSections())
            made().section(s.id)->clear();
    }
    FuzzDocument(const FuzzDocument &) = delete;
    FuzzDocument &operator=(const FuzzDocument &) = delete;

    ConfigDocument &operator*() const { return made(); }

private:
    static ConfigDocument &made()
    {
        static ConfigDocument document;
        return document;
    }
};
