// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConsoleName.h"

#include "document/ConfigDocument.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ConsoleName {

namespace {

// Tab counts as a control character here, so callers that let it through, such as valueFault,
// exempt it themselves.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Spelled out as ASCII ranges, since QChar's own letter test would also accept letters such as
// "é". "+" is included, so an Argument has to exclude it again.
bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'-' || u == u'.' || u == u'+' || u == u'~' || u == u'^';
}

QString controlText(int code)
{
    return u"the control character \\x%1"_s.arg(code, 2, 16, QChar(u'0'));
}

// The pointer leads into the viewed text itself and lasts no longer than that text. Null means no
// character passed the test.
template <typename Test> const QChar *findIf(QStringView text, Test test)
{
    for (const QChar &c : text) {
        if (test(c))
            return &c;
    }
    return nullptr;
}

} // namespace

// A fast pass accepts plain text; what it turns down goes through the slower checks, which pick
// the message. The fast pass must accept nothing those checks would refuse, since they are then
// skipped. File names skip it because ".." and a leading "/" cannot be judged one character at a
// time.
QString fault(QStringView text, Kind kind)
{
    // Nearly every name is plain: one pass says so (this runs over every row a config is made of).
    if (text.size() <= kMaxLength && kind != Kind::FileName &&
        std::all_of(text.begin(), text.end(), [kind](QChar c) {
            if (kind == Kind::Word)
                return isWordCharacter(c);
            if (kind == Kind::Argument)
                return isWordCharacter(c) && c != u'+';
            return !isControl(c) && c != u';' && c != u'"' && c != u'\\';
        }))
        return {};
    // The worst first: what ends the line, then what starts another command.
    if (const QChar *c = findIf(text, [](QChar c) { return isControl(c) && c != u'\t'; }))
        return u"holds "_s + controlText(c->unicode()) +
               (*c == u'\n' || *c == u'\r' ? u", which ends the line the server reads"_s
                                           : u", which the server does not read as text"_s);
    if (text.contains(u';'))
        return u"holds \";\", which would start another console command"_s;
    if (text.contains(u'"'))
        return u"holds a double quote, which would end its quoted text early"_s;
    if (kind == Kind::PlayerName) {
        if (text.contains(u'\\'))
            return u"holds \"\\\", which the game's player settings cannot carry"_s;
        if (text.contains(u'\t'))
            return u"holds a tab, which the server does not read as text"_s;
    } else {
        if (text.contains(u' ') || text.contains(u'\t'))
            return u"holds a blank, where the server's console would split it"_s;
        if (kind == Kind::Argument && text.contains(u'+'))
            return u"holds \"+\", which starts another command on the game's command line"_s;
        const QChar *other = findIf(
            text, [kind](QChar c) { return !isWordCharacter(c) && !(kind == Kind::FileName && c == u'/'); });
        if (other)
            return u"holds \""_s + *other + u"\", which the game's names do not use"_s;
        // The ".." test looks at the whole text, so "a..b.cfg" is refused along with "../b.cfg",
        // while "sub/b.cfg" passes.
        if (kind == Kind::FileName && (text.startsWith(u'/') || text.contains(u"..")))
            return u"leads out of the game's folders"_s;
    }
    // Length comes last, so a 64-character name with a ";" in it is reported for the ";". A name
    // of 63 characters still fits.
    if (text.size() > kMaxLength)
        return u"is %1 characters long; the game takes at most %2"_s.arg(text.size()).arg(kMaxLength);
    return {};
}

// Looser than fault: blanks, ";" and "\" may stand inside the quotes, and no length limit applies.
QString valueFault(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return (isControl(c) && c != u'\t') || c == u'"'; }))
        return {};
    if (const QChar *c = findIf(text, [](QChar c) { return isControl(c) && c != u'\t'; }))
        return u"holds "_s + controlText(c->unicode()) +
               (c->unicode() == 0 ? u" (a NUL byte), where the server stops reading its config"_s
                                  : u", which the server does not read as text"_s);
    if (text.contains(u'"'))
        return u"holds a double quote, which ends its quoted text early and breaks the generated line"_s;
    return {};
}

// The cut counts characters of the text, before the escapes: 41 line feeds give \x0a forty times
// and then "...", while exactly 40 characters come without the dots.
QString shown(QStringView text)
{
    constexpr qsizetype kShown = 40;
    QString out;
    for (const QChar c : text.left(kShown))
        out += isControl(c) ? u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0')) : QString(c);
    if (text.size() > kShown)
        out += u"..."_s;
    return u'"' + out + u'"';
}

namespace {

// Keeps a reference to the caller's list, so that list must outlive it. Findings are appended in
// the order of the calls.
class Collector
{
public:
    explicit Collector(QList<Finding> &out)
        : m_out(out)
    {
    }
    void name(SectionId section, int row, const QString &what, QStringView text, Kind kind)
    {
        if (const QString why = fault(text, kind); !why.isEmpty())
            m_out.append({section, row,
                          u"The "_s + what + u' ' + shown(text) + u' ' + why +
                              u": the server must not get it. Change it, or remove the row."_s});
    }
    // A value is not shown: it may be the rcon password. The text naming it is
    // made only for a finding: this runs over every row of every generated config.
    void value(SectionId section, int row, QStringView what, QStringView text)
    {
        // The closing advice is chosen by looking for "double quote" in the message from
        // valueFault, so rewording that message can change which advice appears.
        if (const QString why = valueFault(text); !why.isEmpty())
            m_out.append({section, row,
                          u"The "_s + what.toString() + u' ' + why +
                              (why.contains(u"double quote"_s) ? u". Remove the double quote."_s
                                                               : u". Remove it."_s)});
    }

private:
    QList<Finding> &m_out;
};

} // namespace

namespace {

// Hands every field of a row that reaches the console to the visitor, as a
// name (what, text, kind) or as a quoted value (what, text); the visitor's
// false stops the walk. The one list of what is checked, for the editors, the
// check and the generator alike.
template <typename Names, typename Values>
void visitRow(SectionId section, const ConfigItem &item, Names name, Values value)
{
    if (const auto *row = std::get_if<CvarRow>(&item)) {
        if (row->disabled())
            return;
        // The type stays a Word even on the command line, where it can be "+set": an Argument
        // would refuse its "+".
        const Kind kind = section == SectionId::CommandLine ? Kind::Argument : Kind::Word;
        // The && chain is what lets a visitor's false end the walk. The type is trimmed first, so
        // blanks around it pass, while a blank around the cvar is a fault. The value comes with
        // the row instead of a label, so that the visitor can build one from the cvar's name when
        // needed.
        name(u"type", row->field(CvarRow::SetType).trimmed(), Kind::Word) &&
            name(u"cvar", row->field(CvarRow::Cvar), kind) &&
            value(nullptr, row, row->field(CvarRow::Value));
    } else if (const auto *bot = std::get_if<BotRow>(&item)) {
        // A skill by its name is written as its number.
        name(u"bot's character", bot->field(BotRow::Model).trimmed(), Kind::Word) &&
            name(u"bot's skill", skillNumber(bot->field(BotRow::Skill)), Kind::Word) &&
            name(u"bot's team", bot->field(BotRow::Team), Kind::Word) &&
            name(u"bot's delay", bot->field(BotRow::Delay), Kind::Word) &&
            name(u"bot's name", bot->field(BotRow::Name), Kind::PlayerName);
    } else if (const auto *map = std::get_if<MapRow>(&item)) {
        // The gametype goes to the value visitor, so one with blanks in it passes, which a Word
        // could not.
        name(u"map name", map->field(MapRow::MapName).trimmed(), Kind::Word) &&
            name(u"time limit", map->field(MapRow::Timelimit), Kind::Word) &&
            name(u"frag limit", map->field(MapRow::Fraglimit), Kind::Word) &&
            name(u"capture limit", map->field(MapRow::Capturelimit), Kind::Word) &&
            value(u"gametype", nullptr, map->field(MapRow::Gametype));
    }
}

} // namespace

// Both visitors return true even after a fault, so the walk reaches the last field and a row with
// two bad fields yields two findings.
QList<Finding> rowFindings(SectionId section, int position, const ConfigItem &item)
{
    QList<Finding> out;
    Collector collect(out);
    visitRow(
        section, item,
        [&](QStringView what, QStringView text, Kind kind) {
            collect.name(section, position, what.toString(), text, kind);
            return true;
        },
        [&](const char16_t *what, const CvarRow *row, QStringView text) {
            // The name of a cvar's value is made only when it is faulty.
            if (valueFault(text).isEmpty())
                return true;
            // For a cvar's value, what is null and row is set, so row has to be tested first.
            collect.value(section, position, row ? QString(u"value of "_s + row->cvar()) : QStringView(what).toString(), text);
            return true;
        });
    return out;
}

// The assignment doubles as the visitor's return value: the first fault sets clean to false and
// stops the walk. If the walk went on, a later good field would set it back to true.
bool rowIsClean(SectionId section, const ConfigItem &item)
{
    bool clean = true;
    visitRow(
        section, item,
        [&](QStringView, QStringView text, Kind kind) { return clean = fault(text, kind).isEmpty(); },
        [&](const char16_t *, const CvarRow *, QStringView text) { return clean = valueFault(text).isEmpty(); });
    return clean;
}

QList<Finding> findings(const ConfigDocument &document, const QString &modDir, const QStringList &execFiles)
{
    QList<Finding> out;
    Collector collect(out);
    // The MOD directory is a word of the game's command line, so a "+" in it is refused; an empty
    // one passes.
    collect.name(SectionId::CommandLine, 0, u"MOD directory"_s, modDir, Kind::Argument);
    for (const QString &cfg : execFiles)
        collect.name(SectionId::CommandLine, 0, u"cfg file"_s, cfg, Kind::FileName);
    for (const SectionInfo &info : allSections()) {
        const SectionModel &section = *document.section(info.id);
        for (int position = 1; position <= section.count(); ++position)
            out += rowFindings(info.id, position, section.rowAt(position));
    }
    return out;
}

} // namespace ConsoleName
