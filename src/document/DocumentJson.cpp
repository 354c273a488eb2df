// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentJson.h"

#include "document/ConfigDocument.h"
#include "platform/Cp1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace DocumentJson {

namespace {

// Turns a document into JSON and back, with fieldNames() as the one table both directions share.
// write() builds the text by hand, since a QJsonObject would sort its keys and lose the order of
// sections and fields. read() parses the whole input, checks the version, the top keys and the
// section names, and then fills the sections in the order of allSections(), so their order in the
// input does not matter. Each row passes through readRow(), which turns its values into texts with
// fieldText() and refuses what a row cannot hold.
constexpr auto kVersionKey = "fragkit_document"_L1;
constexpr auto kSectionsKey = "sections"_L1;
// The number also stands in the literal that write() starts with and in the error text of read(),
// so all three have to change together.
constexpr int kVersion = 6;

// The names of each kind's fields, in the order of the file.
const QList<QLatin1StringView> &fieldNames(RowKind kind)
{
    // The position of a name is the index given to row.field() in writeRow() and the place of the
    // text in the row's constructor in readRow(). Reordering a list without the row type would
    // swap values between fields.
    static const QList<QLatin1StringView> cvar = {"type"_L1,        "cvar"_L1, "value"_L1,
                                                  "description"_L1, "help"_L1, "bold"_L1};
    static const QList<QLatin1StringView> bot = {"name"_L1, "model"_L1, "skill"_L1, "team"_L1, "delay"_L1};
    static const QList<QLatin1StringView> map = {"map"_L1, "timelimit"_L1, "fraglimit"_L1, "capturelimit"_L1,
                                                 "gametype"_L1};
    switch (kind) {
    case RowKind::Cvar:
        return cvar;
    case RowKind::Bot:
        return bot;
    case RowKind::Map:
        return map;
    }
    return cvar;
}

// A text as a JSON string, quotes included.
QByteArray quoted(QStringView text)
{
    // QJsonDocument takes an array or an object at the top, so the text is wrapped in an array for
    // Qt to escape, and the two brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text.toString()}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

template <typename Row> void writeRow(QByteArray &out, const Row &row, RowKind kind)
{
    const QList<QLatin1StringView> &names = fieldNames(kind);
    out += '{';
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        out += QByteArrayView(names[i].data(), names[i].size());
        out += "\": ";
        out += quoted(row.field(std::size_t(i)));
    }
    out += '}';
}

} // namespace

QByteArray write(const ConfigDocument &document, std::optional<SectionId> only)
{
    QByteArray out = "{\n  \"fragkit_document\": 6,\n  \"sections\": {";
    // A flag rather than an index decides about the comma, because sections skipped through only
    // must not leave one behind.
    bool firstSection = true;
    for (const SectionInfo &s : allSections()) {
        if (only && *only != s.id)
            continue;
        out += firstSection ? "\n    \"" : ",\n    \"";
        firstSection = false;
        out += QByteArrayView(s.listName.data(), s.listName.size());
        out += "\": [";
        const QList<ConfigItem> &rows = document.section(s.id)->rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            out += i == 0 ? "\n      " : ",\n      ";
            std::visit([&](const auto &row) { writeRow(out, row, s.kind); }, rows[i]);
        }
        out += rows.isEmpty() ? "]" : "\n    ]";
    }
    out += "\n  }\n}\n";
    return out;
}

bool looksLikeJson(const QByteArray &bytes)
{
    // Blanks and line breaks before the brace are skipped; empty input, or input of blanks alone,
    // is no JSON.
    for (const char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{';
    }
    return false;
}

namespace {

// A field's value as the text of the row: texts as they are, whole numbers
// as the editors write them, true and false as a highlight.
std::optional<QString> fieldText(const QJsonValue &value, QLatin1StringView field)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Fractions are refused, and the limit keeps the number exact as a double and well inside
        // qint64: 20 becomes "20", 2.5 gives nothing.
        if (std::trunc(number) != number || std::fabs(number) > 1e15)
            return std::nullopt;
        return QString::number(qint64(number));
    }
    case QJsonValue::Bool:
        // A truth value has a meaning for the highlight alone; in another field it is an error
        // rather than the text "true".
        if (field != "bold"_L1)
            return std::nullopt;
        return value.toBool() ? u"bold"_s : QString();
    case QJsonValue::Null:
    case QJsonValue::Undefined: // left out
        return QString();
    default:
        return std::nullopt;
    }
}

template <typename Row> std::optional<Row> readRow(const QJsonObject &object, RowKind kind, QString &error)
{
    const QList<QLatin1StringView> &names = fieldNames(kind);
    // Unknown names are checked first, because the loop below only looks up known ones and would
    // drop a misspelt field silently.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!names.contains(it.key())) {
            QStringList known;
            for (const QLatin1StringView name : names)
                known.append(name);
            // Both texts go into one arg() call, so a "%2" inside the key is not taken for a
            // placeholder.
            error = u"a row has the field \"%1\", which rows of its section do not have (%2)"_s.arg(
                it.key(), known.join(u", "_s));
            return std::nullopt;
        }
    }
    // Six is the longest list of names, that of the cvars; bots and maps leave the last text
    // unused.
    std::array<QString, 6> texts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto text = fieldText(object.value(names[i]), names[i]);
        if (!text) {
            error = u"the field \"%1\" of a row is no text"_s.arg(names[i]);
            return std::nullopt;
        }
        if (!Cp1252::isStorableField(*text) || text->contains(QChar(Row::kSeparator))) {
            error =
                u"the field \"%1\" of a row holds a character a setup cannot keep (a line break, \"\u00A4\" "
                u"or one outside Windows-1252)"_s.arg(names[i]);
            return std::nullopt;
        }
        texts[std::size_t(i)] = *text;
    }
    if constexpr (std::is_same_v<Row, CvarRow>)
        return CvarRow(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
    else
        return Row(texts[0], texts[1], texts[2], texts[3], texts[4]);
}

} // namespace

bool read(const QByteArray &json, ConfigDocument &document, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parseError);
    if (parsed.isNull()) {
        error =
            u"the JSON cannot be read at byte %1: %2"_s.arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    const QJsonObject top = parsed.object();
    // A missing version, or one that is no whole number, reads as -1 and fails like a wrong one.
    if (!parsed.isObject() || top.value(kVersionKey).toInt(-1) != kVersion) {
        error = u"the JSON is no Fragkit document: it needs \"fragkit_document\": 6"_s;
        return false;
    }
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key() != kVersionKey && it.key() != kSectionsKey) {
            error = u"the JSON has the key \"%1\", which a document does not have"_s.arg(it.key());
            return false;
        }
    }
    const QJsonObject sections = top.value(kSectionsKey).toObject();
    // Names and arrays are checked for all sections before the first row is loaded, so these
    // errors leave the document untouched.
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (!sectionForListName(it.key())) {
            QStringList known;
            for (const SectionInfo &s : allSections())
                known.append(s.listName);
            error = u"the JSON has the section \"%1\"; a document's sections are %2"_s.arg(
                it.key(), known.join(u", "_s));
            return false;
        }
        if (!it.value().isArray()) {
            error = u"the section \"%1\" is no array of rows"_s.arg(it.key());
            return false;
        }
    }
    for (const SectionInfo &s : allSections()) {
        // A section the JSON leaves out gives an empty array and loads no rows.
        const QJsonArray rows = sections.value(s.listName).toArray();
        SectionModel &section = *document.section(s.id);
        // Every way out of the row loop has to pass endLoad(). A bad row stops the reading with
        // the sections before it already loaded, so the document is not to be used after false.
        section.beginLoad();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rows[i].isObject()) {
                error = u"row %1 of the section \"%2\" is no object"_s.arg(i + 1).arg(s.listName);
                section.endLoad();
                return false;
            }
            std::optional<ConfigItem> item;
            switch (s.kind) {
            case RowKind::Cvar:
                item = readRow<CvarRow>(rows[i].toObject(), s.kind, error);
                break;
            case RowKind::Bot:
                item = readRow<BotRow>(rows[i].toObject(), s.kind, error);
                break;
            case RowKind::Map:
                item = readRow<MapRow>(rows[i].toObject(), s.kind, error);
                break;
            }
            if (!item) {
                // The reason is appended after the arg() calls, so percent signs in it stay as
                // they are.
                error = u"row %1 of the section \"%2\": "_s.arg(i + 1).arg(s.listName) + error;
                section.endLoad();
                return false;
            }
            section.appendLoaded(std::move(*item));
        }
        section.endLoad();
    }
    return true;
}

} // namespace DocumentJson
