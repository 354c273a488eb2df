// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/ConfigCheck.h"

#include "bots/BotModels.h"
#include "check/CheckTexts.h"
#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "editing/CvarCatalogue.h"
#include "maps/MapCatalogue.h"
#include "maps/PakArchive.h"
#include "maps/MapPack.h"
#include "platform/GameFolder.h"
#include "remote/Rcon.h"
#include "remote/RemoteTexts.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using Severity = CheckFinding::Severity;

namespace {

// The sections of "Fragkit.cfg" in the order the server reads them, the command line first.
constexpr std::array kServerOrder = {SectionId::CommandLine, SectionId::Server,        SectionId::Network,
                                     SectionId::Game,        SectionId::Bots_Settings, SectionId::Q3Mod,
                                     SectionId::Info};
// The sections whose names the catalogue should know; a MOD's cvars and the
// server-info keys are the user's own, PunkBuster's are commands of its own.
constexpr std::array kCatalogued = {SectionId::CommandLine, SectionId::Server, SectionId::Network,
                                    SectionId::Game, SectionId::Bots_Settings};

// Trims the row's set word and lowers its case before comparing, so " SETA " counts as a set and
// any word outside the five forms does not. In checkCvars only rows that pass here take part in
// the search for repeated names.
bool setsACvar(const CvarRow &row)
{
    static const QStringList forms = {u"set"_s, u"+set"_s, u"seta"_s, u"sets"_s, u"setu"_s};
    return forms.contains(row.set_type().trimmed().toLower());
}

// A number as the game reads a cvar: leading blanks, a sign, digits; anything else is 0.
long leadingNumber(const QString &text)
{
    // strtol stops at the first character that is no digit: "12abc" gives 12, "abc" and an empty
    // text give 0. Base 10 is fixed so that "010" reads as 10 and not as octal 8.
    return std::strtol(text.toLatin1().constData(), nullptr, 10);
}

// Counts the insertions, deletions and replacements that turn a into b, keeping two rows of the
// table instead of all of it. Characters are compared exactly, so nearestName lowers the case of
// both texts first.
int editDistance(const QString &a, const QString &b)
{
    // Entry j holds the cost of turning the characters of a taken so far into the first j
    // characters of b. Entry 0 stands for the empty start of b, hence one entry more than b has
    // characters.
    std::vector<int> previous(std::size_t(b.size()) + 1);
    std::vector<int> current(previous.size());
    // With nothing taken from a, reaching the first j characters of b costs j insertions.
    for (std::size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Reaching the empty start of b means deleting all i characters taken from a.
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Equal characters carry the diagonal cost over unchanged; different ones cost one
            // replacement.
            const int change = previous[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The cheapest of three last steps: delete a character of a, insert one of b, or keep
            // or replace the pair.
            current[std::size_t(j)] =
                std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1, change});
        }
        // The row just filled becomes the one to build on, so the result ends up in previous. That
        // also holds for an empty a: the loop does not run and the last entry is the length of b.
        std::swap(previous, current);
    }
    return previous.back();
}

// Gathers findings in whatever order the checks make them and orders them once at the end. A check
// may therefore report on a row it passed long ago, as the search for repeated cvars does.
class Findings
{
public:
    void add(Severity severity, SectionId section, int row, const QString &message)
    {
        m_list.append({severity, section, row, message});
    }
    QList<CheckFinding> sorted()
    {
        // Sections compare by their enum value, then rows by number, so row 0, the tab as a whole,
        // comes first in its section. The sort is stable: findings on the same row keep the order
        // in which they were added.
        std::stable_sort(m_list.begin(), m_list.end(), [](const CheckFinding &a, const CheckFinding &b) {
            return std::pair(int(a.section), a.row) < std::pair(int(b.section), b.row);
        });
        return m_list;
    }

private:
    QList<CheckFinding> m_list;
};

// A row in a section. The defaults matter: if no rcon password row turns up, the finding lands on
// the Server tab as a whole.
struct Place
{
    SectionId section = SectionId::Server;
    int row = 0;
};

// The cvar rows: names, repeats, quotes, the port and the rcon password.
// Gives the number of player slots the setup leaves.
int checkCvars(const CheckInput &input, Findings &findings)
{
    const ConfigDocument &document = *input.document;
    const CvarCatalogue catalogue = CvarCatalogue::loadOrBuiltIn(
        QDir(input.programFolder).filePath(u"Cvars.dat"_s), input.usedBuiltInCatalogue);
    // Names are stored in lower case because rows are looked up that way; a difference in case
    // alone does not make a cvar unknown.
    QSet<QString> known;
    for (const QString &entry : catalogue.entries())
        known.insert(entry.toLower());

    // One table for all sections, so a name set on one tab and again on another is found as well
    // as a repeat within a tab.
    QHash<QString, Place> lastSet;
    int slots = 8; // the game's default
    // Stays without a value until an enabled row sets the password.
    std::optional<QString> password;
    Place passwordPlace;
    bool passwordRowSeen = false;
    // Walks one section. The captured slots, password and lastSet are overwritten by later rows,
    // so they hold the last setting only if the sections are visited in the order the server reads
    // them.
    auto visit = [&](SectionId id) {
        const SectionModel &section = *document.section(id);
        for (int position = 1; position <= section.count(); ++position) {
            // Rows of another kind are passed over but still counted, so the reported positions
            // remain the row numbers of the tab.
            const auto *row = std::get_if<CvarRow>(&section.rowAt(position));
            if (!row)
                continue;
            const QString name = row->cvar().toLower();
            if (row->disabled()) {
                // A switched-off rcon row is where a password would go.
                if (name == u"rconpassword"_s && !passwordRowSeen) {
                    // Only the first switched-off row is remembered, and only while no enabled one
                    // has been seen; an enabled row found later takes its place.
                    passwordPlace = {id, position};
                    passwordRowSeen = true;
                }
                continue;
            }
            // Enabled PunkBuster rows stop here; from that section only a switched-off
            // rconpassword row is of use.
            if (id == SectionId::pb || name.isEmpty())
                continue;
            if (name == u"net_port"_s && !Rcon::port(row->value()))
                findings.add(Severity::Error, id, position, CheckTexts::badPort(row->value()));
            // The last enabled row wins. A value without a leading number gives 0 slots, and then
            // the first bot is already one too many.
            if (name == u"sv_maxclients"_s)
                slots = int(leadingNumber(row->value()));
            if (name == u"rconpassword"_s) {
                password = row->value();
                passwordPlace = {id, position};
                passwordRowSeen = true;
            }
            // With an empty catalogue every name would look unknown, so the comparison is left out
            // altogether.
            if (!known.isEmpty() &&
                std::find(kCatalogued.begin(), kCatalogued.end(), id) != kCatalogued.end() &&
                !known.contains(name))
                findings.add(
                    Severity::Warning, id, position,
                    CheckTexts::unknownCvar(row->cvar(), nearestName(row->cvar(), catalogue.entries())));
            // The finding goes to the earlier row, whose value is lost, and its message names the
            // later one. Since the later row then replaces it in the table, a name set in rows 1,
            // 4 and 9 gives two findings: row 1 points to 4 and row 4 to 9.
            if (setsACvar(*row)) {
                const auto earlier = lastSet.constFind(name);
                if (earlier != lastSet.constEnd())
                    findings.add(Severity::Warning, earlier->section, earlier->row,
                                 CheckTexts::setAgain(row->cvar(), checkTabName(id), position));
                lastSet.insert(name, {id, position});
            }
        }
    };
    for (SectionId id : kServerOrder)
        visit(id);
    // Visited last, so a switched-off password row here is used only when no other section offered
    // a row.
    visit(SectionId::pb);

    // A password that is not set and one that is empty get the same warning. It points to the last
    // enabled row, else to the first switched-off one, else to the tab.
    if (!password || password->isEmpty())
        findings.add(Severity::Warning, passwordPlace.section, passwordPlace.row,
                     CheckTexts::kNoRconPassword);
    else if (*password == RemoteTexts::kDefaultPassword)
        findings.add(Severity::Error, passwordPlace.section, passwordPlace.row,
                     CheckTexts::kDefaultRconPassword);
    return slots;
}

// Needs the slot count from checkCvars, so that check has to run first. Without bots it adds
// nothing, not even the hint about a missing scan.
void checkBots(const CheckInput &input, int slots, Findings &findings)
{
    const SectionModel &bots = *input.document->section(SectionId::Manual_Bots);
    if (bots.count() == 0)
        return;
    const QStringList names = BotModels::scannedNames(input.programFolder);
    QSet<QString> defined;
    for (const QString &name : names)
        defined.insert(name.toLower());
    // Without scanned names one warning for the tab stands in for an error on each bot, and the
    // comparison of names below is skipped. The count against the slots still runs.
    if (names.isEmpty())
        findings.add(Severity::Warning, SectionId::Manual_Bots, 0, CheckTexts::kBotsNotScanned);
    for (int position = 1; position <= bots.count(); ++position) {
        // std::get throws if the row is of another kind: this section has to hold bot rows only.
        const auto &bot = std::get<BotRow>(bots.rowAt(position));
        const QString model = bot.model().trimmed();
        if (!names.isEmpty() && !defined.contains(model.toLower()))
            findings.add(Severity::Error, SectionId::Manual_Bots, position,
                         CheckTexts::unknownBot(model, nearestName(model, names)));
        // Equality reports just the first bot that finds no slot: with 8 slots that is position 9,
        // while 10 and beyond stay silent.
        if (position == slots + 1)
            findings.add(Severity::Error, SectionId::Manual_Bots, position,
                         CheckTexts::tooManyBots(position, slots));
    }
}

void checkRotation(const CheckInput &input, Findings &findings)
{
    const SectionModel &maps = *input.document->section(SectionId::Maps);
    if (maps.count() == 0) {
        findings.add(Severity::Error, SectionId::Maps, 0, CheckTexts::kEmptyRotation);
        return;
    }
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(input.programFolder);
    // If the scanned lists cannot be read, the rows below are checked for their limits only; no
    // map is called unknown.
    const bool scanned = !choices.error;
    if (!scanned)
        findings.add(Severity::Warning, SectionId::Maps, 0, CheckTexts::kMapsNotScanned);
    // Every known map, with the gametype lists its arena puts it in.
    QHash<QString, std::array<bool, MapCatalogue::kGametypeLists>> types;
    // Keeps the maps as the lists spell them, for the suggestions; the table itself is keyed in
    // lower case.
    QStringList knownNames;
    // The first kGametypeLists lists each stand for a gametype. The ones after them only prove
    // that a map exists, so they set no flag.
    for (int list = 0; list < MapCatalogue::kChoiceLists; ++list) {
        for (const MapCatalogue::MapChoice &choice : choices.lists[std::size_t(list)]) {
            const QString key = choice.map_name.toLower();
            // A map can be in several lists. It is entered at its first sighting, all flags false,
            // and later lists only add flags, which keeps knownNames free of repeats.
            auto found = types.find(key);
            if (found == types.end()) {
                found = types.insert(key, {});
                knownNames.append(choice.map_name);
            }
            if (list < MapCatalogue::kGametypeLists)
                (*found)[std::size_t(list)] = true;
        }
    }
    for (int position = 1; position <= maps.count(); ++position) {
        const auto &entry = std::get<MapRow>(maps.rowAt(position));
        const QString map = entry.map_name();
        // A limit that is blank, 0 or not a number counts as none, and one positive limit is
        // enough: timelimit "0" with fraglimit "20" passes if capturelimit is blank.
        if (leadingNumber(entry.timelimit()) <= 0 && leadingNumber(entry.fraglimit()) <= 0 &&
            leadingNumber(entry.capturelimit()) <= 0)
            findings.add(Severity::Warning, SectionId::Maps, position, CheckTexts::neverEnds(map));
        if (!scanned)
            continue;
        const auto known = types.constFind(map.trimmed().toLower());
        if (known == types.constEnd()) {
            findings.add(Severity::Error, SectionId::Maps, position,
                         CheckTexts::unknownMap(map, nearestName(map.trimmed(), knownNames)));
            continue;
        }
        const auto list = MapCatalogue::listOfGametype(entry.gametype());
        const bool anyType = std::find(known->begin(), known->end(), true) != known->end();
        // Nothing is said when the gametype has no list of its own, when no gametype list names
        // the map, or when the right list does.
        if (!list || !anyType || (*known)[std::size_t(*list)])
            continue;
        QStringList listed;
        for (int g = 0; g < MapCatalogue::kGametypeLists; ++g)
            if ((*known)[std::size_t(g)])
                listed.append(MapCatalogue::gametypeOfList(g));
        findings.add(Severity::Warning, SectionId::Maps, position,
                     CheckTexts::gametypeNotInArena(map, entry.gametype(), listed.join(u", "_s)));
    }
}

} // namespace

namespace {

// The game's own archives are there, and no added pack brings a map another
// archive has (the one loaded later silently wins).
void checkGameArchives(const CheckInput &input, Findings &findings)
{
    const QString game = input.gameFolder;
    const QString base = MapPack::baseFolder(game);
    // Joined without a separator because the game folder ends with "/".
    const QDir baseDir(game + base);
    // OpenArena's archives, by the names Debian's package ships in baseoa.
    static const QStringList openArena = {u"pak0.pk3"_s,          u"pak1-maps.pk3"_s,     u"pak2-players.pk3"_s,
                                          u"pak2-players-mature.pk3"_s, u"pak4-textures.pk3"_s, u"pak5-TA.pk3"_s,
                                          u"pak6-misc.pk3"_s,     u"pak6-patch085.pk3"_s, u"pak6-patch088.pk3"_s};
    const QStringList present = baseDir.entryList({u"*.pk3"_s}, QDir::Files);
    // The search starts after pak0.pk3, which is in both sets of names and tells nothing. One of
    // the other names marks a folder not called baseoa as OpenArena's.
    const bool isOpenArena = base == u"baseoa"_s ||
                             std::any_of(openArena.cbegin() + 1, openArena.cend(),
                                         [&](const QString &pak) { return present.contains(pak); });
    QStringList expected = isOpenArena ? openArena : QStringList{u"pak0.pk3"_s};
    if (!isOpenArena) {
        for (int i = 1; i <= 8; ++i)
            expected.append(u"pak%1.pk3"_s.arg(i));
    }
    // Without the first archive a single error is enough; the lists of missing patches and
    // repeated maps are then skipped.
    if (!present.contains(expected.first())) {
        findings.add(Severity::Error, SectionId::CommandLine, 0,
                     CheckTexts::baseArchiveMissing(base + u'/' + expected.first()));
        return;
    }
    QStringList missing;
    for (const QString &pak : expected.mid(1)) {
        if (!present.contains(pak))
            missing.append(base + u'/' + pak);
    }
    if (!missing.isEmpty())
        findings.add(Severity::Warning, SectionId::CommandLine, 0, CheckTexts::patchArchivesMissing(missing, isOpenArena));

    // The game's own archives redefine their maps in their patches: only an added pack counts.
    QHash<QString, QString> mapArchive;
    // Tells whether the archive last recorded for a map is one of the game's own.
    QHash<QString, bool> mapFromBase;
    for (const QString &archive : MapPack::loadOrder(game, input.modDir.isEmpty() ? base : input.modDir)) {
        // Both folder and file name have to match, so a pack someone added to the base folder does
        // not count as the game's own.
        const bool own = QFileInfo(archive).absolutePath() == baseDir.absolutePath() &&
                         expected.contains(QFileInfo(archive).fileName());
        PakArchive::OpenError openError;
        const auto pak = PakArchive::open(archive, &openError, PakArchive::Checks::Directory);
        if (!pak)
            continue;
        const QString shown = QDir(game).relativeFilePath(archive);
        for (qint64 i = 0; i < pak->count(); ++i) {
            const PakArchive::Member member = pak->member(i);
            const QString lower = member.name.toLower();
            // Only files directly in maps/ count; "maps/old/q3dm1.bsp" has a second slash and is
            // passed over.
            if (!member.textName || !lower.startsWith(u"maps/"_s) || !lower.endsWith(u".bsp"_s) ||
                lower.count(u'/') != 1)
                continue;
            // 5 is the length of "maps/" and 9 adds that of ".bsp": "maps/q3dm1.bsp" has 14
            // characters, so 5 are taken from position 5, "q3dm1".
            const QString map = lower.mid(5, lower.size() - 9);
            // Silent if the same archive lists the map twice, or if both archives are the game's
            // own.
            if (const auto earlier = mapArchive.constFind(map);
                earlier != mapArchive.cend() && *earlier != shown && !(own && mapFromBase.value(map)))
                findings.add(Severity::Warning, SectionId::Maps, 0, CheckTexts::mapInTwoArchives(map, *earlier, shown));
            // The archive seen last is recorded, so a third one with the same map is compared with
            // the second.
            mapArchive.insert(map, shown);
            mapFromBase.insert(map, own);
        }
    }
}

} // namespace

// Runs the checks one after the other into one list. Without a document the result is empty, which
// checkExitCode reads as nothing found.
QList<CheckFinding> ConfigCheck(const CheckInput &input)
{
    Findings findings;
    if (!input.document)
        return {};
    // What would give the server a command of its own, or break a line of the config.
    for (const ConsoleName::Finding &f : ConsoleName::findings(*input.document, input.modDir))
        findings.add(Severity::Error, f.section, f.row, f.message);
    // Has to come before checkBots, which needs the slots these rows leave.
    const int slots = checkCvars(input, findings);
    checkBots(input, slots, findings);
    checkRotation(input, findings);
    if (!input.gameFolder.isEmpty() && !input.modDir.isEmpty() &&
        !GameFolder::hasModDirectory(input.gameFolder, input.modDir.toLower()))
        findings.add(Severity::Error, SectionId::CommandLine, 0, CheckTexts::modMissing(input.modDir));
    // A game folder that does not exist is left out here; otherwise its base archive would be
    // reported as missing.
    if (!input.gameFolder.isEmpty() && QFileInfo(input.gameFolder).isDir())
        checkGameArchives(input, findings);
    return findings.sorted();
}

QString checkTabName(SectionId section)
{
    if (section == SectionId::Bots_Settings)
        return u"Bot Settings"_s;
    return QString(sectionInfo(section).tabCaption);
}

QString findingLine(const QString &document, const CheckFinding &finding)
{
    return document + u':' + checkTabName(finding.section) + u':' + QString::number(finding.row) + u": "_s +
           (finding.severity == Severity::Error ? u"error"_s : u"warning"_s) + u": "_s + finding.message;
}

int checkExitCode(const QList<CheckFinding> &findings)
{
    if (findings.isEmpty())
        return 0;
    // The list need not be sorted: one error anywhere outweighs any number of warnings.
    const bool errors = std::any_of(findings.begin(), findings.end(),
                                    [](const CheckFinding &f) { return f.severity == Severity::Error; });
    return errors ? 2 : 1;
}

// Keeps the candidate with the smallest distance and returns it in its own spelling. Only a
// smaller distance replaces the best so far, so on a tie the earlier candidate stays.
QString nearestName(const QString &name, const QStringList &candidates)
{
    const QString wanted = name.toLower();
    // A slip: a few characters, never more than a third of the name.
    const int allowed = std::clamp(int(wanted.size()) / 3, 1, 3);
    QString best;
    // One more than allowed, so the first candidate taken already lies within the limit. A name of
    // 12 characters has 12 / 3 = 4, cut to 3, and starts at 4; one of 2 characters has 0, raised
    // to 1, and starts at 2.
    int bestDistance = allowed + 1;
    for (const QString &candidate : candidates) {
        // The distance is at least the difference in length, so such a candidate cannot win and
        // the costly comparison is saved.
        if (std::abs(int(candidate.size() - wanted.size())) >= bestDistance)
            continue;
        const int distance = editDistance(wanted, candidate.toLower());
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}
