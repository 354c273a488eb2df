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

// The file's text, decoded once, and its lines as views of it. Unlike the row
// formats, an INI file may end its lines with LF alone: a hand-edited file
// reads the same on every platform.
struct Text
{
    QString all;
    QList<QStringView> lines;
};

Text textOf(const QByteArray &bytes)
{
    Text text{Cp1252::decode(bytes), {}};
    // One character for each byte: the line ends are where the bytes have them.
    const QStringView all(text.all);
    // The next CR and the next LF, each found again only once passed.
    qsizetype cr = all.indexOf(u'\r');
    qsizetype lf = all.indexOf(u'\n');
    qsizetype start = 0;
    while (start < all.size()) {
        if (cr >= 0 && cr < start)
            cr = all.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = all.indexOf(u'\n', start);
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (end < 0) {
            text.lines.append(all.sliced(start));
            break;
        }
        text.lines.append(all.sliced(start, end - start));
        start = end + 1;
        if (end == cr && start < all.size() && all[start] == u'\n')
            ++start;
    }
    return text;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void appendLine(QByteArray &bytes, QStringView line)
{
    Cp1252::appendEncoded(bytes, line);
    bytes.append("\r\n");
}

std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.sliced(1) : t.sliced(1, close - 1)).trimmed();
}

std::optional<std::pair<QStringView, QStringView>> keyValue(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(t.first(eq).trimmed(), t.sliced(eq + 1).trimmed());
}

bool sameName(QStringView a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Location
{
    qsizetype sectionLine = -1;       // the header of the first section of that name
    qsizetype lastLineOfSection = -1; // its last line that is not blank
    qsizetype keyLine = -1;
};

Location locate(const QList<QStringView> &lines, const QString &section, const QString &key)
{
    Location loc;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (loc.sectionLine >= 0)
                break; // only the first section of the name counts
            inSection = sameName(*name, section);
            if (inSection)
                loc.sectionLine = loc.lastLineOfSection = i;
            continue;
        }
        if (!inSection || lines[i].trimmed().isEmpty())
            continue;
        // A new key goes after the section's last line, whatever that line holds.
        loc.lastLineOfSection = i;
        if (const auto kv = keyValue(lines[i]); kv && loc.keyLine < 0 && sameName(kv->first, key))
            loc.keyLine = i;
    }
    return loc;
}

QStringView unquoted(QStringView value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == u'"' || q == u'\'') && value.back() == q)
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
    const Text text = textOf(file);
    const Location loc = locate(text.lines, section, key);
    const QStringView value =
        loc.keyLine >= 0 ? unquoted(keyValue(text.lines[loc.keyLine])->second) : QStringView(defaultValue);
    return value.first(std::clamp<qsizetype>(capacity, 0, value.size())).toString();
}

// The file's lines, each ended by CR LF, with the key set to text: in place of
// its line, else last in its section, else in a new section at the end.
QByteArray withValue(const QByteArray &file, const QString &section, const QString &key, const QString &text)
{
    const Text in = textOf(file);
    const Location loc = locate(in.lines, section, key);
    const QString entry = key + u'=' + singleLine(text);
    QByteArray bytes;
    bytes.reserve(file.size() + 2 * in.lines.size() + section.size() + entry.size() + 8);
    for (qsizetype i = 0; i < in.lines.size(); ++i) {
        appendLine(bytes, i == loc.keyLine ? QStringView(entry) : in.lines[i]);
        if (loc.keyLine < 0 && i == loc.lastLineOfSection)
            appendLine(bytes, entry);
    }
    if (loc.sectionLine < 0) {
        if (!in.lines.isEmpty() && !in.lines.back().trimmed().isEmpty())
            appendLine(bytes, {});
        appendLine(bytes, u'[' + section + u']');
        appendLine(bytes, entry);
    }
    return bytes;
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
    return writeBytes(m_path, withValue(fileBytes(m_path), section, key, text), error);
}

QByteArray SettingsStore::writtenIn(const QByteArray &file, const QString &section, const QString &key,
                                    const QString &text)
{
    return withValue(file, section, key, text);
}

bool SettingsStore::remove(const QString &section, const QString &key, ErrorInfo *error)
{
    const QByteArray file = fileBytes(m_path);
    const Text in = textOf(file);
    const Location loc = locate(in.lines, section, key);
    if (loc.keyLine < 0)
        return true;
    QByteArray bytes;
    bytes.reserve(file.size() + 2 * in.lines.size());
    for (qsizetype i = 0; i < in.lines.size(); ++i) {
        if (i != loc.keyLine)
            appendLine(bytes, in.lines[i]);
    }
    return writeBytes(m_path, bytes, error);
}
