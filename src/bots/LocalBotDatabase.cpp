// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/LocalBotDatabase.h"

#include "document/RowLook.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>

// Holds bots in memory as a six-column table model and moves them to and from a text file. load
// and save deal with the path and hand an open device to read and write, which do the work line by
// line. Each change to m_bots stands between the matching begin and end calls of the model, so
// attached views stay in step.
std::optional<ErrorInfo> LocalBotDatabase::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // read, which otherwise empties the list, is not reached on this path.
        beginResetModel();
        m_bots.clear();
        endResetModel();
        return std::nullopt;
    }
    return read(file, QDir::toNativeSeparators(path));
}

std::optional<ErrorInfo> LocalBotDatabase::read(QIODevice &device, const QString &name)
{
    // The reset spans the whole read, so views see only the finished list.
    beginResetModel();
    m_bots.clear();
    std::optional<ErrorInfo> report;
    LineReader reader(&device);
    QString line;
    int number = 0;
    while (reader.readLine(line)) {
        ++number;
        BotEntry bot;
        if (bot.assignJoined(std::move(line))) {
            m_bots.append(std::move(bot));
        } else if (!report) {
            report = ErrorInfo{QStringLiteral("Fragkit"),
                               QStringLiteral("Line %1 of %2 holds fewer than five fields; it is left out")
                                   .arg(number)
                                   .arg(name),
                               number};
        }
    }
    // There is one report per read, and a short line found earlier takes precedence. Bots read
    // before the error stay in the list.
    if (reader.hasError() && !report)
        report = ErrorInfo{QStringLiteral("Fragkit"), reader.errorString(), reader.errorNumber()};
    endResetModel();
    return report;
}

bool LocalBotDatabase::write(QIODevice &device) const
{
    LineWriter writer(&device);
    for (const BotEntry &bot : m_bots)
        writer.writeLine(bot.joined());
    return writer.flush();
}

bool LocalBotDatabase::save(const QString &path, ErrorInfo *error) const
{
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. QSaveFile writes to a temporary
    // file, so the old one is replaced only by the commit.
    const bool ok = file.open(QIODevice::WriteOnly) && write(file) && commitComplete(file);
    if (!ok) {
        if (error) {
            const ErrorInfo failed = ErrorInfo::fromFailedWrite(file, QDir::toNativeSeparators(path));
            *error = ErrorInfo{QStringLiteral("Fragkit"), failed.component + u'\n' + failed.description,
                               failed.number};
        }
        file.cancelWriting();
    }
    return ok;
}

void LocalBotDatabase::append(const BotEntry &bot)
{
    // The new row's number is the count before appending: with 3 bots it is row 3.
    beginInsertRows({}, count(), count());
    m_bots.append(bot);
    endInsertRows();
}

void LocalBotDatabase::removeAt(int row)
{
    // A row outside the list, such as -1 for no selection, is ignored.
    if (row < 0 || row >= count())
        return;
    beginRemoveRows({}, row, row);
    m_bots.removeAt(row);
    endRemoveRows();
}

void LocalBotDatabase::clearAll()
{
    beginResetModel();
    m_bots.clear();
    endResetModel();
}

int LocalBotDatabase::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the root has rows, and a cell has no children.
    return parent.isValid() ? 0 : count();
}

int LocalBotDatabase::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant LocalBotDatabase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (index.column() == 0)
        return role == Qt::DecorationRole ? RowLook::icon(QStringLiteral("Icon1")) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // The icon column shifts the fields by one: column 1 shows field 0, column 5 field 4.
    return m_bots[index.row()].fieldText(std::size_t(index.column() - 1));
}

QVariant LocalBotDatabase::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"", "Name", "Model", "Skill", "Team", "Delay"};
    // The limit of 5 matches the six captions and the column count; a new column needs all three
    // changed.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 5)
        return {};
    return QString::fromLatin1(captions[section]);
}
