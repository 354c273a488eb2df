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

// The file as lines of text. Unlike the row formats, an INI file may end its
// lines with LF alone: a hand-edited file reads the same on every platform.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines;
    const QByteArrayView all(bytes);
    // The next CR and the next LF, each found again only once passed.
    qsizetype cr = all.indexOf('\r');
    qsizetype lf = all.indexOf('\n');
    qsizetype start = 0;
    while (start < all.size()) {
        if (cr >= 0 && cr < start)
            cr = all.indexOf('\r', start);
        if (lf >= 0 && lf < start)
            lf = all.indexOf('\n', start);
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (end < 0) {
            lines.append(Cp1252::decode(all.sliced(start)));
            break;
        }
        lines.append(Cp1252::decode(all.sliced(start, end - start)));
        start = end + 1;
        if (end == cr && start < all.size() && all[start] == '\n')
            ++start;
    }
    return lines;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return linesOf(file.readAll());
}

QByteArray bytesOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        Cp1252::appendEncoded(bytes, line);
        bytes.append("\r\n");
    }
    return bytes;
}

std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

std::optional<std::pair<QString, QString>> keyValue(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Location
{
    qsizetype sectionLine = -1;       // the header of the first section of that name
    qsizetype lastLineOfSection = -1; // its last line that is not blank
    qsizetype keyLine = -1;
};

Location locate(const QStringList &lines, const QString &section, const QString &key)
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

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == u'"' || q == u'\'') && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool writeLines(const QString &path, const QStringList &lines, ErrorInfo *error)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = bytesOf(lines);
        ok = file.write(bytes) == bytes.size() && commitComplete(file);
    }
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

} // namespace

SettingsStore::SettingsStore(QString path)
    : m_path(std::move(path))
{
}

namespace {

QString valueIn(const QStringList &lines, const QString &section, const QString &key, const QString &defaultValue,
                int capacity)
{
    const Location loc = locate(lines, section, key);
    QString value = defaultValue;
    if (loc.keyLine >= 0)
        value = unquoted(keyValue(lines[loc.keyLine])->second);
    return value.left(qMax(0, capacity));
}

void setIn(QStringList &lines, const QString &section, const QString &key, const QString &text)
{
    const Location loc = locate(lines, section, key);
    const QString entry = key + u'=' + singleLine(text);
    if (loc.keyLine >= 0) {
        lines[loc.keyLine] = entry;
    } else if (loc.sectionLine >= 0) {
        lines.insert(loc.lastLineOfSection + 1, entry);
    } else {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(entry);
    }
}

} // namespace

QString SettingsStore::read(const QString &section, const QString &key, const QString &defaultValue,
                            int capacity) const
{
    return valueIn(readLines(m_path), section, key, defaultValue, capacity);
}

QString SettingsStore::readIn(const QByteArray &file, const QString &section, const QString &key,
                              const QString &defaultValue, int capacity)
{
    return valueIn(linesOf(file), section, key, defaultValue, capacity);
}

bool SettingsStore::write(const QString &section, const QString &key, const QString &text, ErrorInfo *error)
{
    QStringList lines = readLines(m_path);
    setIn(lines, section, key, text);
    return writeLines(m_path, lines, error);
}

QByteArray SettingsStore::writtenIn(const QByteArray &file, const QString &section, const QString &key,
                                    const QString &text)
{
    QStringList lines = linesOf(file);
    setIn(lines, section, key, text);
    return bytesOf(lines);
}

bool SettingsStore::remove(const QString &section, const QString &key, ErrorInfo *error)
{
    QStringList lines = readLines(m_path);
    const Location loc = locate(lines, section, key);
    if (loc.keyLine < 0)
        return true;
    lines.removeAt(loc.keyLine);
    return writeLines(m_path, lines, error);
}
