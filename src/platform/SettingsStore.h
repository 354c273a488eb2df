// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QString>

// The settings file "Fragkit.ini" with the platform's INI semantics: sections and
// keys are matched without regard to case, a missing key reads as its default, a
// value longer than its capacity is cut, and a write keeps every other line as it was.
class SettingsStore
{
public:
    static inline const QString kMainSection = QStringLiteral("Fragkit");
    static inline const QString kColumnSection = QStringLiteral("ColumnHeaders");

    explicit SettingsStore(QString path);

    const QString &path() const { return m_path; }

    QString read(const QString &section, const QString &key, const QString &defaultValue, int capacity) const;
    // Creates the file and the section when they are missing. The file is replaced
    // whole, so a failed write leaves the old one as it was; a file that is there
    // but cannot be read is left alone, and so is its removal of a key.
    bool write(const QString &section, const QString &key, const QString &text, ErrorInfo *error = nullptr);
    // Takes the key out of its section; true when it is gone afterwards.
    bool remove(const QString &section, const QString &key, ErrorInfo *error = nullptr);

    // The same on the file's bytes, in memory.
    static QString readIn(const QByteArray &file, const QString &section, const QString &key,
                          const QString &defaultValue, int capacity);
    static QByteArray writtenIn(const QByteArray &file, const QString &section, const QString &key,
                                const QString &text);

private:
    QString m_path;
};
