// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConsoleName.h"

#include "document/ConfigDocument.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ConsoleName {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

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

template <typename Test> const QChar *findIf(QStringView text, Test test)
{
    for (const QChar &c : text) {
        if (test(c))
            return &c;
    }
    return nullptr;
}

} // namespace

QString fault(QStringView text, Kind kind)
{
    // Nearly every name is plain: one pass says so (this runs over every row a config is made of).
    if (text.size() <= kMaxLength && (kind == Kind::Word || kind == Kind::PlayerName) &&
        std::all_of(text.begin(), text.end(), [kind](QChar c) {
            if (kind == Kind::Word)
                return isWordCharacter(c);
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
        if (kind == Kind::FileName && (text.startsWith(u'/') || text.contains(u"..")))
            return u"leads out of the game's folders"_s;
    }
    if (text.size() > kMaxLength)
        return u"is %1 characters long; the game takes at most %2"_s.arg(text.size()).arg(kMaxLength);
    return {};
}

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

QList<Finding> rowFindings(SectionId section, int position, const ConfigItem &item)
{
    QList<Finding> out;
    Collector collect(out);
    if (const auto *row = std::get_if<CvarRow>(&item)) {
        if (row->disabled())
            return out;
        const Kind kind = section == SectionId::CommandLine ? Kind::Argument : Kind::Word;
        collect.name(section, position, u"type"_s, row->field(CvarRow::SetType).trimmed(), Kind::Word);
        collect.name(section, position, u"cvar"_s, row->field(CvarRow::Cvar), kind);
        if (!valueFault(row->field(CvarRow::Value)).isEmpty())
            collect.value(section, position, QString(u"value of "_s + row->cvar()), row->field(CvarRow::Value));
    } else if (const auto *bot = std::get_if<BotRow>(&item)) {
        collect.name(section, position, u"bot's character"_s, bot->field(BotRow::Model).trimmed(),
                     Kind::Word);
        // A skill by its name is written as its number.
        collect.name(section, position, u"bot's skill"_s, skillNumber(bot->field(BotRow::Skill)), Kind::Word);
        collect.name(section, position, u"bot's team"_s, bot->field(BotRow::Team), Kind::Word);
        collect.name(section, position, u"bot's delay"_s, bot->field(BotRow::Delay), Kind::Word);
        collect.name(section, position, u"bot's name"_s, bot->field(BotRow::Name), Kind::PlayerName);
    } else if (const auto *map = std::get_if<MapRow>(&item)) {
        collect.name(section, position, u"map name"_s, map->field(MapRow::MapName).trimmed(), Kind::Word);
        collect.name(section, position, u"time limit"_s, map->field(MapRow::Timelimit), Kind::Word);
        collect.name(section, position, u"frag limit"_s, map->field(MapRow::Fraglimit), Kind::Word);
        collect.name(section, position, u"capture limit"_s, map->field(MapRow::Capturelimit), Kind::Word);
        collect.value(section, position, u"gametype", map->field(MapRow::Gametype));
    }
    return out;
}

QList<Finding> findings(const ConfigDocument &document, const QString &modDir, const QStringList &execFiles)
{
    QList<Finding> out;
    Collector collect(out);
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
