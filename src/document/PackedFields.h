// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Cp1252.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>

// N text fields kept in one string, joined by the file's field separator "¤".
// A row of a large document thus costs one allocation, and its text is already
// in the form of its file line.
template <std::size_t N> class PackedFields
{
public:
    static constexpr char16_t kSeparator = 0x00A4;
    static constexpr unsigned char kSeparatorByte = 0xA4;
    static constexpr std::size_t fieldCount() { return N; }

    // Every empty row shares one text: a row made only to be filled (as each
    // line of a document read is) costs no allocation of its own.
    PackedFields()
        : m_text(emptyText())
    {
        for (std::size_t i = 0; i < N; ++i)
            m_ends[i] = int(i);
    }

    PackedFields(std::initializer_list<QStringView> fields)
    {
        Q_ASSERT(fields.size() == N);
        qsizetype size = N - 1;
        for (QStringView f : fields)
            size += f.size();
        m_text.reserve(size);
        std::size_t i = 0;
        for (QStringView f : fields) {
            if (i > 0)
                m_text.append(QChar(kSeparator));
            m_text.append(f);
            m_ends[i++] = int(m_text.size());
        }
    }

    // Takes the first N fields of a joined text; false when it has fewer.
    bool assignJoined(QString &&joined)
    {
        qsizetype pos = -1;
        for (std::size_t found = 0; found < N - 1; ++found) {
            pos = joined.indexOf(QChar(kSeparator), pos + 1);
            if (pos < 0)
                return false;
            m_ends[found] = int(pos);
        }
        const qsizetype size = joined.size();
        qsizetype last = joined.indexOf(QChar(kSeparator), pos + 1);
        if (last < 0)
            last = size;
        m_ends[N - 1] = int(last);
        joined.truncate(last);
        m_text = std::move(joined);
        return true;
    }

    // The same from the line's bytes in Windows-1252, whose separator is the
    // one byte 0xA4: found by memchr, then only the N fields decoded.
    bool assignDecoded(QByteArrayView bytes)
    {
        const char *data = bytes.data();
        const qsizetype size = bytes.size();
        qsizetype from = 0;
        for (std::size_t found = 0; found < N - 1; ++found) {
            const void *at = size > from ? std::memchr(data + from, kSeparatorByte, std::size_t(size - from)) : nullptr;
            if (!at)
                return false;
            m_ends[found] = int(static_cast<const char *>(at) - data);
            from = m_ends[found] + 1;
        }
        const void *at = size > from ? std::memchr(data + from, kSeparatorByte, std::size_t(size - from)) : nullptr;
        m_ends[N - 1] = int(at ? static_cast<const char *>(at) - data : size);
        QString text(m_ends[N - 1], Qt::Uninitialized);
        Cp1252::decodeInto(bytes.first(m_ends[N - 1]), reinterpret_cast<char16_t *>(text.data()));
        m_text = std::move(text);
        return true;
    }

    QStringView field(std::size_t i) const
    {
        const int start = i == 0 ? 0 : m_ends[i - 1] + 1;
        return QStringView(m_text).mid(start, m_ends[i] - start);
    }
    QString fieldText(std::size_t i) const { return field(i).toString(); }

    void setField(std::size_t i, QStringView text)
    {
        PackedFields rebuilt;
        rebuilt.m_text.clear();
        rebuilt.m_text.reserve(m_text.size() + text.size());
        for (std::size_t k = 0; k < N; ++k) {
            if (k > 0)
                rebuilt.m_text.append(QChar(kSeparator));
            rebuilt.m_text.append(k == i ? text : field(k));
            rebuilt.m_ends[k] = int(rebuilt.m_text.size());
        }
        *this = std::move(rebuilt);
    }

    // All fields joined by "¤": the row's file line after its code.
    const QString &joined() const { return m_text; }

    bool operator==(const PackedFields &other) const
    {
        return m_ends == other.m_ends && m_text == other.m_text;
    }

private:
    static const QString &emptyText()
    {
        static const QString text(int(N - 1), QChar(kSeparator));
        return text;
    }

    QString m_text;
    std::array<int, N> m_ends{}; // end of each field in m_text
};
