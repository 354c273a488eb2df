// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ConfigDocument;

// A document as one JSON object, for configuration management and template
// engines: every section by its list name, each an array of its rows in
// order, each row an object of its fields by name. Reading it back and saving
// gives the document's file byte for byte.
namespace DocumentJson {

// The JSON of the whole document, or of one section of it.
QByteArray write(const ConfigDocument &document, std::optional<SectionId> only = std::nullopt);

// Whether bytes look like JSON rather than a document file (they start with "{").
bool looksLikeJson(const QByteArray &bytes);

// Fills the (cleared) document from JSON; false with the reason when the
// JSON is no document: unknown sections or fields, a row that is no object,
// a field that is no text or number, a text a document cannot keep.
bool read(const QByteArray &json, ConfigDocument &document, QString &error);

} // namespace DocumentJson
