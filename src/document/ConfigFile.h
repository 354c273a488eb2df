// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QIODevice>
#include <QString>

#include <optional>

class ConfigDocument;

// Writes the document to path in the current format; the old file stays whole
// when anything fails. Sets last_error_message on failure.
bool SaveConfigDocument(const ConfigDocument &document, const QString &path, QString &last_error_message);

// Appends the rows of the file at path to the (cleared) document. A line with too
// few fields stops the load; the rows before it stay. Sets last_error_message on failure.
bool LoadConfigDocument(ConfigDocument &document, const QString &path, QString &last_error_message);

// Why the file at path is not a document of the current version, as a
// sentence after its name: empty, lines ended by LF alone, an older version
// (to be converted), or another first line. Nothing when it begins as one
// does, or cannot be opened (the loader says why then).
std::optional<QString> NotADocument(const QString &path);

// The same on an open device: the format alone, without the file's safety net.
bool WriteConfigDocument(const ConfigDocument &document, QIODevice &device);
bool ReadConfigDocument(ConfigDocument &document, QIODevice &device, const QString &name,
                        QString &last_error_message);

// A file name "Data<n>.frk" not yet used in dataFolder.
std::optional<QString> MakeDocumentFileName(const QString &dataFolder, QString &last_error_message);

// The outcome of converting a document of version 4, 5 or 6 into version 6.
struct DocumentConversion
{
    int version = 0;                // 0: the header is none of the three
    std::optional<QString> message; // text of the last "Message" line, from its eighth character
    bool write_failed = false;      // the target refused some of the bytes
    // A row of a version 6 document that the loader would stop at, with its
    // message: the copy is no better than the source.
    std::optional<QString> row_error;
};

// Copies or converts source (named name in messages) into target line by line.
DocumentConversion ConvertConfigDocument(QIODevice &source, QIODevice &target, const QString &name = {});

// The result of an operation that makes a new document file in the data folder.
struct NewDocumentResult
{
    bool ok = false;
    QString last_error_message;            // shown in an information box
    std::optional<ErrorInfo> system_error; // shown in the general error box
    QString file_name;                     // the new file's name in the data folder
    QString node_text;                     // the text of the document node to add
    DocumentConversion conversion;
};

// Copies or converts sourcePath into a new file of dataFolder.
NewDocumentResult ImportConfigDocument(const QString &sourcePath, const QString &dataFolder);

// Makes a new document in dataFolder from the template at templatePath.
NewDocumentResult CreateConfigDocument(const QString &templatePath, const QString &dataFolder);
