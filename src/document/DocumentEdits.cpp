// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/DocumentEdits.h"

#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "document/DocumentTexts.h"
#include "platform/Cp1252.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace DocumentEdits {

namespace {

// Asked before std::get<CvarRow>, which throws on a bot or map row.
bool isCvarSection(SectionId id)
{
    return sectionInfo(id).kind == RowKind::Cvar;
}

// What a command-line word may not carry into a row of the file.
QString unstorable(const QString &what, const QString &text)
{
    if (Cp1252::isStorableField(text))
        return {};
    return u"The "_s + what + u' ' + ConsoleName::shown(text) +
           u" holds a character a setup cannot keep (a line break or \"\u00A4\")"_s;
}

// A name as the game shows it to players, without its colour codes.
QString withoutColours(QStringView name)
{
    QString plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A "^" goes together with the character after it, whatever that is, but of two in a row
        // the first stays: "^1Sarge" gives "Sarge" and "^^1x" gives "^x". A "^" at the very end
        // stays too.
        if (name[i] == u'^' && i + 1 < name.size() && name[i + 1] != u'^') {
            ++i;
            continue;
        }
        plain += name[i];
    }
    return plain;
}

} // namespace

// List name and tab caption both count, without regard to case. When two sections share a caption,
// the first in allSections order wins.
std::optional<SectionId> sectionNamed(QStringView name)
{
    const QString wanted = name.trimmed().toString();
    for (const SectionInfo &s : allSections()) {
        if (wanted.compare(s.listName, Qt::CaseInsensitive) == 0 ||
            wanted.compare(s.tabCaption, Qt::CaseInsensitive) == 0)
            return s.id;
    }
    if (wanted.compare(u"Bots_Settings"_s, Qt::CaseInsensitive) == 0)
        return SectionId::Bots_Settings;
    return std::nullopt;
}

std::optional<SectionId> cvarSectionNamed(QStringView name)
{
    // "Bots" is the tab of both bot sections: of cvars, it is the settings.
    if (name.trimmed().compare(u"Bots"_s, Qt::CaseInsensitive) == 0)
        return SectionId::Bots_Settings;
    const auto id = sectionNamed(name);
    if (id && isCvarSection(*id))
        return id;
    return std::nullopt;
}

// Rows switched off are found too. The order is by section and then by position, which setCvar
// relies on when it falls back to the first place.
QList<RowPlace> findCvar(const ConfigDocument &document, QStringView cvar)
{
    QList<RowPlace> places;
    if (cvar.isEmpty())
        return places;
    for (const SectionInfo &s : allSections()) {
        if (!isCvarSection(s.id))
            continue;
        const SectionModel &section = *document.section(s.id);
        for (int position = 1; position <= section.count(); ++position) {
            const auto &row = std::get<CvarRow>(section.rowAt(position));
            if (row.field(CvarRow::Cvar).compare(cvar, Qt::CaseInsensitive) == 0)
                places.append({s.id, position});
        }
    }
    return places;
}

NewCvar placeNewCvar(const ConfigDocument &templateDocument, QStringView cvar,
                     std::optional<SectionId> section)
{
    NewCvar made;
    const QList<RowPlace> known = findCvar(templateDocument, cvar);
    if (!known.isEmpty()) {
        const auto &row =
            std::get<CvarRow>(templateDocument.section(known.first().section)->rowAt(known.first().position));
        made.section = known.first().section;
        // "//" is no type for a row meant to be on, so it is emptied here and the default at the
        // end takes over.
        made.setType = row.disabled() ? QString() : row.set_type();
        made.description = row.description();
        made.help = row.help();
    } else {
        made.description = cvar.toString();
    }
    // A cvar the template lists with "seta" in one section keeps "seta" there, but gets "+set"
    // when asked for on the command line. Its description and help are kept.
    if (section && *section != made.section) {
        // Another section's type would not fit: the command line takes "+set".
        made.section = *section;
        made.setType.clear();
    }
    if (made.setType.isEmpty())
        made.setType = made.section == SectionId::CommandLine ? u"+set"_s : u"set"_s;
    return made;
}

// The checks come before any edit, so a refusal leaves the document untouched. A missing cvar is
// then added, and a present one is changed where it stands, whatever section was asked for.
// Without a value, a present row keeps its old one.
Outcome setCvar(ConfigDocument &document, const ConfigDocument &templateDocument, const QString &cvar,
                const std::optional<QString> &value, std::optional<SectionId> section, Switch onOff)
{
    Outcome outcome;
    // A name the game would split, or a value that would end its quotes,
    // would give the server a second command.
    const SectionId checkedAs = section.value_or(SectionId::Server);
    // Without a section the name is held to the Word rule, which allows "+". If placeNewCvar then
    // picks the command line, insertRow tests a switched-on row again as an Argument.
    const auto nameKind =
        checkedAs == SectionId::CommandLine ? ConsoleName::Kind::Argument : ConsoleName::Kind::Word;
    // fault lets an empty text pass, so this needs a test of its own.
    if (cvar.isEmpty()) {
        outcome.refusal = u"The cvar name is empty"_s;
        return outcome;
    }
    if (const QString why = ConsoleName::fault(cvar, nameKind); !why.isEmpty()) {
        outcome.refusal = u"The cvar "_s + ConsoleName::shown(cvar) + u' ' + why;
        return outcome;
    }
    if (value) {
        if (outcome.refusal = unstorable(u"value of "_s + cvar, *value); !outcome.refusal.isEmpty())
            return outcome;
        if (const QString why = ConsoleName::valueFault(*value); !why.isEmpty()) {
            outcome.refusal = u"The value of "_s + cvar + u' ' + why;
            return outcome;
        }
    }

    const QList<RowPlace> places = findCvar(document, cvar);
    if (places.isEmpty()) {
        if (!value) {
            outcome.refusal = u"The setup has no row of "_s + cvar + u" to switch; give a value to add one"_s;
            return outcome;
        }
        const NewCvar made = placeNewCvar(templateDocument, cvar, section);
        SectionModel &target = *document.section(made.section);
        // A row added switched off is skipped by rowFindings, so the console checks above are the
        // ones its name and value get.
        const CvarRow row(onOff == Switch::Off ? u"//"_s : made.setType, cvar, *value, made.description,
                          made.help, QString());
        return insertRow(document, made.section, target.count() + 1, row);
    }

    // The row the server reads: the first one switched on, else the first.
    RowPlace place = places.first();
    // With "//" at position 3 and "set" at position 7 of a section, 7 is changed; if both are off,
    // 3 is.
    for (const RowPlace &p : places) {
        if (!std::get<CvarRow>(document.section(p.section)->rowAt(p.position)).disabled()) {
            place = p;
            break;
        }
    }
    SectionModel &target = *document.section(place.section);
    const CvarRow old = std::get<CvarRow>(target.rowAt(place.position));
    QString setType = old.set_type();
    if (onOff == Switch::Off) {
        setType = u"//"_s;
    } else if (onOff == Switch::On && old.disabled()) {
        // The "//" stands where the type would be, so the row no longer tells its type. It comes
        // from the template, or from the section's default.
        setType = placeNewCvar(templateDocument, old.cvar(), place.section).setType;
    }
    const CvarRow row(setType, old.cvar(), value.value_or(old.value()), old.description(), old.help(),
                      old.bold());
    // No change and no refusal together tell the caller that the setup already was as asked.
    if (row.joined() == old.joined())
        return outcome;
    // Tests the whole row as it will stand, so an old fault in another field blocks the change
    // too, unless the row is switched off. Both calls walk the row through visitRow, so a false
    // here means first() has a finding to return.
    if (!ConsoleName::rowIsClean(place.section, row)) {
        outcome.refusal = ConsoleName::rowFindings(place.section, place.position, row).first().message;
        return outcome;
    }
    target.replaceAt(place.position, row);
    outcome.changed = true;
    return outcome;
}

// Takes out rows that are switched off as well. A cvar without a row gives neither a change nor a
// refusal.
Outcome unsetCvar(ConfigDocument &document, const QString &cvar)
{
    Outcome outcome;
    QList<RowPlace> places = findCvar(document, cvar);
    // From the last, so the positions before stay right.
    std::reverse(places.begin(), places.end());
    // removeAt stands left of the || so that it still runs once an earlier removal has set
    // changed.
    for (const RowPlace &p : places)
        outcome.changed = document.section(p.section)->removeAt(p.position) || outcome.changed;
    return outcome;
}

const QStringList &rotationGametypes()
{
    static const QStringList list = {u"Don't use in map rotation"_s,
                                     u"Tournament"_s,
                                     u"FFA"_s,
                                     u"Team"_s,
                                     u"CTF"_s,
                                     u"One Flag CTF"_s,
                                     u"Overload"_s,
                                     u"Harvester"_s};
    return list;
}

const QStringList &botSkills()
{
    static const QStringList list = {u"I Can Win"_s, u"Bring It On"_s, u"Hurt Me Plenty"_s, u"Hardcore"_s,
                                     u"Nightmare!"_s};
    return list;
}

// The document changes in the last step, after position, storability and console rules have
// passed. setCvar adds its new rows through here.
Outcome insertRow(ConfigDocument &document, SectionId section, int position, const ConfigItem &row)
{
    Outcome outcome;
    SectionModel &target = *document.section(section);
    if (position < 1 || position > target.count() + 1) {
        outcome.refusal =
            u"Position %1 is out of range: the %2 list has %3 rows, so 1 to %4 can take a new one"_s
                .arg(position)
                .arg(sectionInfo(section).listName)
                .arg(target.count())
                .arg(target.count() + 1);
        return outcome;
    }
    // A CvarRow has six fields, so its joined text must hold five separators. One more inside a
    // value makes six, and the fields after it would shift by one.
    const bool storable = std::visit(
        [](const auto &typed) {
            // A separator in a field would have made more fields of it.
            if (std::size_t(typed.joined().count(QChar(typed.kSeparator))) != typed.fieldCount() - 1)
                return false;
            for (std::size_t i = 0; i < typed.fieldCount(); ++i) {
                if (!Cp1252::isStorableField(typed.field(i)))
                    return false;
            }
            return true;
        },
        row);
    if (!storable) {
        outcome.refusal = DocumentTexts::kUnstorableText;
        return outcome;
    }
    if (const auto found = ConsoleName::rowFindings(section, position, row); !found.isEmpty()) {
        outcome.refusal = found.first().message;
        return outcome;
    }
    target.insertAt(position, row);
    outcome.changed = true;
    return outcome;
}

// A word that reads as a number is a position, else a name. Empty positions without a refusal mean
// that no row matched, so callers need to look at both.
Match matchRows(const ConfigDocument &document, SectionId section, const QString &word)
{
    Match match;
    const SectionModel &rows = *document.section(section);
    bool isNumber = false;
    const int position = word.toInt(&isNumber);
    if (isNumber) {
        // A number out of range is refused rather than tried as a name, so a map named "12" is
        // reached by its position.
        if (position < 1 || position > rows.count())
            match.refusal = u"Position %1 is out of range: the %2 list has %3 rows"_s.arg(word)
                                .arg(sectionInfo(section).listName)
                                .arg(rows.count());
        else
            match.positions.append(position);
        return match;
    }
    const QString wanted = withoutColours(word);
    for (int p = 1; p <= rows.count(); ++p) {
        const ConfigItem &item = rows.rowAt(p);
        QString name;
        if (const auto *map = std::get_if<MapRow>(&item))
            name = map->map_name();
        else if (const auto *bot = std::get_if<BotRow>(&item))
            name = withoutColours(bot->name());
        // Rows with the same name are kept together, in ascending order, so a caller that removes
        // them has to start from the last.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            match.positions.append(p);
    }
    return match;
}

} // namespace DocumentEdits
