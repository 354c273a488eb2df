// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A text as names are compared without regard to case: two texts have equal
// keys exactly when QString::compare(a, b, Qt::CaseInsensitive) == 0, so that
// a hash of keys finds at once what a search of every name would.
inline QString caseKey(QStringView text)
{
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char32_t folded = QChar::isSurrogate(c) ? 0x10000 : QChar::toCaseFolded(char32_t(c));
        if (folded > 0xFFFF) { // beyond one unit: folded by code point
            key.clear();
            for (const char32_t u : text.toUcs4())
                key += QChar::fromUcs4(QChar::toCaseFolded(u));
            return key;
        }
        out[i] = QChar(char16_t(folded));
    }
    return key;
}
