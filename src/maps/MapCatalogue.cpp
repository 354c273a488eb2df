// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapCatalogue.h"

#include "document/ConsoleName.h"
#include "maps/LoadTGA.h"
#include "maps/MapsTexts.h"
#include "platform/Cp1252.h"
#include "platform/FileTree.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace MapCatalogue {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isGameWhitespace(QChar c)
{
    return c.unicode() <= u' ';
}

// The tokens of a piece of an arena script as the game reads them: a quoted
// string is one token, quotes included; anything else runs to the next blank.
QStringList tokens(QStringView text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isGameWhitespace(text[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        if (text[i] == u'"') {
            ++i;
            while (i < n && text[i] != u'"')
                ++i;
            if (i < n)
                ++i;
        } else {
            while (i < n && !isGameWhitespace(text[i]))
                ++i;
        }
        out.append(text.sliced(start, i - start).toString());
    }
    return out;
}

// One line per key/value pair of a piece; a key without a value stands alone.
void appendPairs(QStringList &out, QStringView piece)
{
    const QStringList t = tokens(piece);
    for (qsizetype i = 0; i < t.size(); i += 2)
        out.append(i + 1 < t.size() ? t[i] + u' ' + t[i + 1] : t[i]);
}

constexpr QLatin1StringView kKeys[] = {
    QLatin1StringView("map"),       QLatin1StringView("longname"),     QLatin1StringView("bots"),
    QLatin1StringView("fraglimit"), QLatin1StringView("capturelimit"), QLatin1StringView("timelimit"),
    QLatin1StringView("type"),
};
constexpr qsizetype kValueColumn = 23; // the value starts in column 24
constexpr qsizetype kMaxValue = 255;

// The lines of an arena script, as views of its text: the game ends a line at
// LF as well as at CR and CR LF.
QList<QStringView> scriptLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

// The value of a catalogue line; its enclosing double quotes, when it has both, go.
QString valueOf(const QString &line)
{
    QString value = line.mid(kValueColumn);
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Why the map a line of an arena script names cannot reach the console, as a
// sentence; empty for any other line, and for a name that can.
QString mapNameFault(QStringView tempLine)
{
    if (!tempLine.startsWith(QLatin1StringView("map")))
        return {}; // nearly every line: decided without making its catalogue line
    const QStringList lines = catalogueLines(tempLine);
    if (lines.size() != 1 || !lines.first().startsWith(QLatin1StringView("map")))
        return {};
    const QString map = valueOf(lines.first());
    const QString why = ConsoleName::fault(map, ConsoleName::Kind::Word);
    return why.isEmpty() ? QString() : u"the map "_s + ConsoleName::shown(map) + u' ' + why;
}

bool fail(const QFileDevice &file, ErrorInfo *error)
{
    if (error)
        *error = ErrorInfo::fromFailedWrite(file, QDir::toNativeSeparators(file.fileName()));
    return false;
}

} // namespace

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString StripTabs(QStringView text)
{
    // Worked on in place: one copy of the text, no more.
    QString out = text.toString();
    out.remove(u'\t');
    qsizetype end = out.size();
    while (end > 0 && out[end - 1] == u' ')
        --end;
    out.truncate(end);
    qsizetype begin = 0;
    while (begin < out.size() && out[begin] == u' ')
        ++begin;
    out.remove(0, begin);
    return out;
}

QStringList tempLines(QStringView sourceLine)
{
    const QString line = TrimBlanks(sourceLine).toLower();
    if (line.isEmpty())
        return {};
    // A brace outside quotes together with other text: the arena is written on
    // one line, as the game allows. Anything else keeps the line rule.
    bool quoted = false;
    bool brace = false;
    for (QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'{' || c == u'}'))
            brace = true;
    }
    if (!brace || line == u"{" || line == u"}")
        return {line};
    QStringList out;
    qsizetype start = 0;
    quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"')
            quoted = !quoted;
        if (quoted || (c != u'{' && c != u'}'))
            continue;
        appendPairs(out, QStringView(line).sliced(start, i - start));
        out.append(QString(c));
        start = i + 1;
    }
    appendPairs(out, QStringView(line).sliced(start));
    return out;
}

QStringList catalogueLines(QStringView tempLine)
{
    if (tempLine.startsWith(u'{'))
        return {QStringLiteral("{")};
    if (tempLine.startsWith(u'}'))
        return {QStringLiteral("}"), QString()};
    for (QLatin1StringView key : kKeys) {
        if (!tempLine.startsWith(key))
            continue;
        QString value = StripTabs(tempLine.sliced(key.size()));
        value.truncate(kMaxValue);
        // The key padded to the value's column, made at its size at once.
        QString line;
        line.reserve(kValueColumn + value.size());
        line.append(key);
        line.resize(kValueColumn, u' ');
        line.append(value);
        return {line};
    }
    return {};
}

void writeArenaLines(LineWriter &writer, const QString &name, const QByteArray &script, QStringList *leftOut)
{
    // An arena whose map name would give the server a command of its own is
    // left out whole, and said.
    QStringList block;
    QString fault;
    auto endBlock = [&] {
        if (fault.isEmpty()) {
            for (const QString &line : std::as_const(block)) {
                writer.writeLine(line);
                if (line == u"}")
                    writer.endLine();
            }
        } else if (leftOut) {
            leftOut->append(MapsTexts::kScriptsFolder + u'/' + name + u": "_s + fault);
        }
        block.clear();
        fault.clear();
    };
    const QString text = Cp1252::decode(script);
    for (const QStringView source : scriptLines(text)) {
        for (const QString &line : tempLines(source)) {
            if (line == u"{" && !block.isEmpty())
                endBlock();
            if (fault.isEmpty())
                fault = mapNameFault(line);
            block.append(line);
            if (line == u"}")
                endBlock();
        }
    }
    endBlock();
}

bool writeCatalogue(LineReader &temp, LineWriter &catalogue)
{
    QString line;
    while (temp.readLine(line)) {
        for (const QString &out : catalogueLines(line))
            catalogue.writeLine(out);
    }
    return !temp.hasError();
}

namespace {

// The catalogue of a "Maplist.tmp" written and closed; it is removed once the
// catalogue is whole.
bool catalogueOfTemp(const QDir &work, QFile &temp, ErrorInfo *error)
{
    QFile catalogue(work.filePath(MapsTexts::kMapCatalogue));
    if (!catalogue.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(catalogue, error);
    if (!temp.open(QIODevice::ReadOnly))
        return fail(temp, error);
    {
        LineReader reader(&temp);
        LineWriter writer(&catalogue);
        if (!writeCatalogue(reader, writer)) {
            if (error)
                *error = {QDir::toNativeSeparators(temp.fileName()), reader.errorString(),
                          reader.errorNumber()};
            return false;
        }
        if (!writer.flush())
            return fail(catalogue, error);
    }
    temp.close();
    catalogue.close();
    if (catalogue.error() != QFileDevice::NoError)
        return fail(catalogue, error);
    temp.remove();
    return true;
}

} // namespace

bool BuildMapCatalogue(const QString &workingFolder, ErrorInfo *error, QStringList *leftOut)
{
    const QDir work(workingFolder);
    QFile temp(work.filePath(MapsTexts::kMapCatalogueTemp));
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(temp, error);
    {
        LineWriter writer(&temp);
        const QDir scripts(work.filePath(MapsTexts::kScriptsFolder));
        for (const QString &name : scripts.entryList({QStringLiteral("*.arena")}, QDir::Files, QDir::Name)) {
            QFile script(scripts.filePath(name));
            if (script.size() > kMaxScript)
                continue; // the scanner never takes one: no arena list is that long
            if (!script.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = ErrorInfo::fromFile(script, QDir::toNativeSeparators(script.fileName()));
                return false;
            }
            const QByteArray bytes = script.readAll();
            if (script.error() != QFileDevice::NoError) {
                if (error)
                    *error = ErrorInfo::fromFile(script, QDir::toNativeSeparators(script.fileName()));
                return false;
            }
            writeArenaLines(writer, name, bytes, leftOut);
        }
        if (!writer.flush())
            return fail(temp, error);
    }
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return fail(temp, error);
    return catalogueOfTemp(work, temp, error);
}

bool WriteMapCatalogue(const QString &workingFolder, const QList<QByteArrayView> &tempLines, ErrorInfo *error)
{
    const QDir work(workingFolder);
    QFile temp(work.filePath(MapsTexts::kMapCatalogueTemp));
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(temp, error);
    for (const QByteArrayView piece : tempLines) {
        if (temp.write(piece.data(), piece.size()) != piece.size())
            return fail(temp, error);
    }
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return fail(temp, error);
    return catalogueOfTemp(work, temp, error);
}

QString gametypeOfList(int list)
{
    static const std::array<QString, kGametypeLists> names = {
        QStringLiteral("FFA"),      QStringLiteral("Tournament"),   QStringLiteral("Team"),
        QStringLiteral("CTF"),      QStringLiteral("One Flag CTF"), QStringLiteral("Overload"),
        QStringLiteral("Harvester")};
    return list >= 0 && list < kGametypeLists ? names[std::size_t(list)] : QString();
}

std::optional<ChoiceList> listOfGametype(QStringView gametype)
{
    for (int list = 0; list < kGametypeLists; ++list) {
        if (gametypeOfList(list) == gametype)
            return ChoiceList(list);
    }
    return std::nullopt;
}

namespace {

// A list in name order, without regard to case. Names of ASCII alone (nearly
// always) are lower-cased once each and compared as they are, not folded
// again at every comparison of twenty thousand.
void sortByName(QList<MapChoice> &list)
{
    const bool ascii = std::all_of(list.cbegin(), list.cend(),
                                   [](const MapChoice &choice) { return Cp1252::isAscii(choice.map_name); });
    if (!ascii) {
        std::stable_sort(list.begin(), list.end(), [](const MapChoice &a, const MapChoice &b) {
            return a.map_name.compare(b.map_name, Qt::CaseInsensitive) < 0;
        });
        return;
    }
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(std::size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keys.emplace_back(list[i].map_name.toLatin1().toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MapChoice> sorted;
    sorted.reserve(list.size());
    for (const auto &key : keys)
        sorted.append(std::move(list[key.second]));
    list = std::move(sorted);
}

} // namespace

QString levelshotFor(const QString &mapName, const QStringList &sortedFiles)
{
    if (mapName.isEmpty())
        return {};
    const QString prefix = mapName + u'.';
    const auto it = std::lower_bound(sortedFiles.begin(), sortedFiles.end(), prefix);
    if (it == sortedFiles.end() || !it->startsWith(prefix))
        return {};
    if (*it == prefix + QStringLiteral("jpg") || *it == prefix + QStringLiteral("tga"))
        return *it;
    return {};
}

Choices readChoices(const QString &workingFolder)
{
    const QDir work(workingFolder);
    // One listing of the folder, in name order, serves every lookup.
    QStringList files = FileTree::fileNames(work.filePath(MapsTexts::kLevelshotsFolder));
    std::sort(files.begin(), files.end());
    QFile catalogue(work.filePath(MapsTexts::kMapCatalogue));
    if (!catalogue.open(QIODevice::ReadOnly)) {
        Choices result = readChoices(nullptr, files, QString());
        result.error = ErrorInfo::fromFile(catalogue, QDir::toNativeSeparators(catalogue.fileName()));
        return result;
    }
    return readChoices(&catalogue, files, QDir::toNativeSeparators(catalogue.fileName()));
}

Choices readChoices(QIODevice *catalogue, const QStringList &files, const QString &shownName)
{
    Choices result;
    for (const QString &file : files) {
        const qsizetype dot = file.indexOf(u'.');
        if (dot <= 0)
            continue; // a name without a "." names no map
        result.lists[ALL_Maps].append({file.left(dot), MapsTexts::kQuakeMap, file});
    }
    if (!catalogue)
        return result;
    if (catalogue->size() == 0) {
        result.empty = true;
        return result;
    }
    // The gametype words and the lists they fill, in the order a map is added to them.
    static const std::pair<QLatin1StringView, ChoiceList> words[] = {
        {QLatin1StringView("ffa"), FFA_Maps},
        {QLatin1StringView("ctf"), CTF_Maps},
        {QLatin1StringView("tourney"), TOUR_Maps},
        {QLatin1StringView("team"), TEAM_Maps},
        {QLatin1StringView("oneflag"), OneFlagCTF_Maps},
        {QLatin1StringView("overload"), Overload_Maps},
        {QLatin1StringView("harvester"), Harvester_Maps},
    };
    LineReader reader(catalogue);
    QString line;
    MapChoice record;
    bool hasMap = false;
    std::array<bool, 7> flags{};
    while (reader.readLine(line)) {
        if (line.startsWith(u'{')) {
            record = {};
            hasMap = false;
            flags = {};
        } else if (line.startsWith(QLatin1StringView("map"))) {
            record.map_name = valueOf(line);
            hasMap = true;
        } else if (line.startsWith(QLatin1StringView("longname"))) {
            record.long_name = valueOf(line);
        } else if (line.startsWith(QLatin1StringView("type"))) {
            const QString types = valueOf(line);
            for (std::size_t i = 0; i < flags.size(); ++i)
                flags[i] = flags[i] || types.contains(words[i].first);
        } else if (line == u"}") {
            // A catalogue an older scan wrote may name a map the console cannot take.
            if (hasMap && ConsoleName::fault(record.map_name, ConsoleName::Kind::Word).isEmpty()) {
                record.levelshot = levelshotFor(record.map_name, files);
                bool any = false;
                for (std::size_t i = 0; i < flags.size(); ++i) {
                    if (flags[i]) {
                        result.lists[words[i].second].append(record);
                        any = true;
                    }
                }
                if (!any)
                    result.lists[NotDetect_Maps].append(record);
            }
            flags = {};
        }
    }
    if (reader.hasError())
        result.error = ErrorInfo{shownName, reader.errorString(), reader.errorNumber()};
    for (QList<MapChoice> &list : result.lists)
        sortByName(list);
    return result;
}

} // namespace MapCatalogue
