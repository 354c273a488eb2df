// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The file's lines as views of its bytes, each without its end. Unlike the row
// formats, an INI file may end its lines with LF alone: a hand-edited file
// reads the same on every platform. The file is worked on as bytes: each byte
// is one Windows-1252 character, and only a value read is decoded.
class Lines
{
public:
    explicit Lines(QByteArrayView bytes)
        : m_bytes(bytes)
        , m_cr(bytes.indexOf('\r'))
        , m_lf(bytes.indexOf('\n'))
    {
    }
    bool next(QByteArrayView &line)
    {
        if (m_start >= m_bytes.size())
            return false;
        // The next CR and the next LF, each found again only once passed.
        if (m_cr >= 0 && m_cr < m_start)
            m_cr = m_bytes.indexOf('\r', m_start);
        if (m_lf >= 0 && m_lf < m_start)
            m_lf = m_bytes.indexOf('\n', m_start);
        const qsizetype end = m_cr < 0 ? m_lf : m_lf < 0 ? m_cr : std::min(m_cr, m_lf);
        if (end < 0) {
            line = m_bytes.sliced(m_start);
            m_start = m_bytes.size();
            return true;
        }
        line = m_bytes.sliced(m_start, end - m_start);
        m_start = end + 1;
        if (end == m_cr && m_start < m_bytes.size() && m_bytes[m_start] == '\n')
            ++m_start;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_start = 0;
    qsizetype m_cr;
    qsizetype m_lf;
};

// The bytes whose characters are white space: tab to CR, the blank and the
// no-break space.
bool isSpace(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b == ' ' || (b >= '\t' && b <= '\r') || b == 0xA0;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The file's bytes for a rewrite: none when there is no file yet, nothing at
// all when it is there but cannot be read whole (a file left by another user,
// say), since a rewrite of what could not be read would lose every other key.
std::optional<QByteArray> bytesToRewrite(const QString &path, ErrorInfo *error)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.isOpen() && file.error() == QFileDevice::NoError)
        return bytes;
    if (error)
        *error = ErrorInfo::fromFile(file, QDir::toNativeSeparators(path));
    return std::nullopt;
}

void appendLine(QByteArray &bytes, QByteArrayView line)
{
    bytes.append(line).append("\r\n");
}

void appendLine(QByteArray &bytes, QStringView line)
{
    Cp1252::appendEncoded(bytes, line);
    bytes.append("\r\n");
}

std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    const QByteArrayView t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return trimmed(close < 0 ? t.sliced(1) : t.sliced(1, close - 1));
}

std::optional<std::pair<QByteArrayView, QByteArrayView>> keyValue(QByteArrayView line)
{
    const QByteArrayView t = trimmed(line);
    if (t.isEmpty() || t.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(trimmed(t.first(eq)), trimmed(t.sliced(eq + 1)));
}

// A name of the file against one asked for, without regard to case. No
// character of Windows-1252 beyond ASCII folds to an ASCII one, so an ASCII
// name is compared on the bytes; any other as decoded text.
bool sameName(QByteArrayView bytes, const QString &name)
{
    if (Cp1252::isAscii(name)) {
        if (bytes.size() != name.size())
            return false;
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (lower(static_cast<unsigned char>(bytes[i])) != lower(name[i].unicode()))
                return false;
        }
        return true;
    }
    return Cp1252::decode(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

struct Location
{
    qsizetype sectionLine = -1;       // the header of the first section of that name
    qsizetype lastLineOfSection = -1; // its last line that is not blank
    qsizetype keyLine = -1;
    QByteArrayView value; // the key's, as written
    qsizetype lines = 0;
    bool lastLineBlank = true;
};

// Where the key stands. A read stops once that is known; a rewrite goes on to
// the end, for what it needs of the last lines.
enum class Purpose
{
    Read,
    Rewrite,
};

Location locate(QByteArrayView file, const QString &section, const QString &key, Purpose purpose)
{
    Location loc;
    bool inSection = false;
    bool searching = true;
    Lines lines(file);
    QByteArrayView line;
    for (qsizetype i = 0; lines.next(line); ++i) {
        if (!searching && purpose == Purpose::Read)
            break;
        loc.lines = i + 1;
        loc.lastLineBlank = trimmed(line).isEmpty();
        if (!searching)
            continue;
        if (const auto name = sectionName(line)) {
            if (loc.sectionLine >= 0) {
                searching = false; // only the first section of the name counts
                continue;
            }
            inSection = sameName(*name, section);
            if (inSection)
                loc.sectionLine = loc.lastLineOfSection = i;
            continue;
        }
        if (!inSection || loc.lastLineBlank)
            continue;
        // A new key goes after the section's last line, whatever that line holds.
        loc.lastLineOfSection = i;
        if (loc.keyLine >= 0)
            continue;
        if (const auto kv = keyValue(line); kv && sameName(kv->first, key)) {
            loc.keyLine = i;
            loc.value = kv->second;
            searching = purpose == Purpose::Rewrite;
        }
    }
    return loc;
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2) {
        const char q = value.front();
        if ((q == '"' || q == '\'') && value.back() == q)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

bool writeBytes(const QString &path, const QByteArray &bytes, ErrorInfo *error)
{
    QSaveFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitComplete(file);
    if (!ok) {
        if (error)
            *error = ErrorInfo::fromFailedWrite(file, QDir::toNativeSeparators(path));
        file.cancelWriting();
    }
    return ok;
}

QString singleLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString valueIn(const QByteArray &file, const QString &section, const QString &key,
                const QString &defaultValue, int capacity)
{
    const Location loc = locate(file, section, key, Purpose::Read);
    if (loc.keyLine < 0)
        return QStringView(defaultValue)
            .first(std::clamp<qsizetype>(capacity, 0, defaultValue.size()))
            .toString();
    const QByteArrayView value = unquoted(loc.value);
    return Cp1252::decode(value.first(std::clamp<qsizetype>(capacity, 0, value.size())));
}

// The file's lines, each ended by CR LF, with the line of the key set to entry
// or, without an entry, taken out; a key that was not there goes last in its
// section, else in a new section at the end.
QByteArray rewritten(const QByteArray &file, const QString &section, const Location &loc,
                     const std::optional<QString> &entry)
{
    QByteArray bytes;
    bytes.reserve(file.size() + 2 * loc.lines + section.size() + (entry ? entry->size() : 0) + 8);
    Lines lines(file);
    QByteArrayView line;
    for (qsizetype i = 0; lines.next(line); ++i) {
        if (i != loc.keyLine)
            appendLine(bytes, line);
        else if (entry)
            appendLine(bytes, QStringView(*entry));
        if (entry && loc.keyLine < 0 && i == loc.lastLineOfSection)
            appendLine(bytes, QStringView(*entry));
    }
    if (entry && loc.sectionLine < 0) {
        if (!loc.lastLineBlank)
            appendLine(bytes, QByteArrayView());
        appendLine(bytes, QStringView(u'[' + section + u']'));
        appendLine(bytes, QStringView(*entry));
    }
    return bytes;
}

QByteArray withValue(const QByteArray &file, const QString &section, const QString &key, const QString &text)
{
    return rewritten(file, section, locate(file, section, key, Purpose::Rewrite),
                     key + u'=' + singleLine(text));
}

} // namespace

SettingsStore::SettingsStore(QString path)
    : m_path(std::move(path))
{
}

QString SettingsStore::read(const QString &section, const QString &key, const QString &defaultValue,
                            int capacity) const
{
    return valueIn(fileBytes(m_path), section, key, defaultValue, capacity);
}

QString SettingsStore::readIn(const QByteArray &file, const QString &section, const QString &key,
                              const QString &defaultValue, int capacity)
{
    return valueIn(file, section, key, defaultValue, capacity);
}

bool SettingsStore::write(const QString &section, const QString &key, const QString &text, ErrorInfo *error)
{
    const std::optional<QByteArray> file = bytesToRewrite(m_path, error);
    return file && writeBytes(m_path, withValue(*file, section, key, text), error);
}

QByteArray SettingsStore::writtenIn(const QByteArray &file, const QString &section, const QString &key,
                                    const QString &text)
{
    return withValue(file, section, key, text);
}

bool SettingsStore::remove(const QString &section, const QString &key, ErrorInfo *error)
{
    const std::optional<QByteArray> file = bytesToRewrite(m_path, error);
    if (!file)
        return false;
    const Location loc = locate(*file, section, key, Purpose::Rewrite);
    if (loc.keyLine < 0)
        return true;
    return writeBytes(m_path, rewritten(*file, section, loc, std::nullopt), error);
}
