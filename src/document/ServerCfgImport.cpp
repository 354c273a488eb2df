// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ServerCfgImport.h"

#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "document/DocumentEdits.h"
#include "platform/CaseKey.h"
#include "platform/Cp1252.h"
#include "platform/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace ServerCfgImport {

namespace {

struct Command
{
    QString file; // as messages name it
    int line = 0;
    QString text;
    QStringList words;
};

// The commands of a text, as the game's command buffer cuts them: at ";" and
// line ends outside double quotes and comments. Each with the line it starts on.
QList<std::pair<QString, int>> splitCommands(QStringView text, int firstLine = 1)
{
    QList<std::pair<QString, int>> commands;
    int line = firstLine;
    qsizetype start = 0;
    int startLine = line;
    bool quoted = false;
    bool slashComment = false;
    bool starComment = false;
    auto cut = [&](qsizetype end) {
        const QString command = text.sliced(start, end - start).trimmed().toString();
        if (!command.isEmpty())
            commands.append({command, startLine});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'"' && !slashComment && !starComment)
            quoted = !quoted;
        if (!quoted) {
            if (!starComment && c == u'/' && next == u'/')
                slashComment = true;
            else if (!slashComment && c == u'/' && next == u'*')
                starComment = true;
            else if (starComment && c == u'*' && next == u'/') {
                starComment = false;
                ++i;
                continue;
            }
            if (!slashComment && !starComment && c == u';') {
                cut(i);
                start = i + 1;
                startLine = line;
                continue;
            }
        }
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && next == u'\n')
                ++i;
            ++line;
            if (!starComment) {
                cut(i + (c == u'\r' && next == u'\n' ? -1 : 0));
                start = i + 1;
                startLine = line;
                slashComment = false;
                quoted = false;
            }
        }
    }
    cut(text.size());
    return commands;
}

// The words of one command, as the game's tokenizer reads them; no more than
// most of them.
QStringList tokenize(QStringView command, qsizetype most = std::numeric_limits<qsizetype>::max())
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = command.size();
    while (i < n && words.size() < most) {
        while (i < n && command[i].unicode() <= u' ')
            ++i;
        if (i >= n)
            break;
        if (command[i] == u'/' && i + 1 < n && command[i + 1] == u'/')
            break;
        if (command[i] == u'/' && i + 1 < n && command[i + 1] == u'*') {
            const qsizetype end = command.indexOf(u"*/", i + 2);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        if (command[i] == u'"') {
            const qsizetype end = command.indexOf(u'"', i + 1);
            words.append(command.sliced(i + 1, (end < 0 ? n : end) - i - 1).toString());
            i = end < 0 ? n : end + 1;
            continue;
        }
        const qsizetype begin = i;
        while (i < n && command[i].unicode() > u' ' && command[i] != u'"' &&
               !(command[i] == u'/' && i + 1 < n && (command[i + 1] == u'/' || command[i + 1] == u'*')))
            ++i;
        words.append(command.sliced(begin, i - begin).toString());
    }
    return words;
}

bool isSet(const QString &word)
{
    const QString w = word.toLower();
    return w == u"set"_s || w == u"seta"_s || w == u"sets"_s || w == u"setu"_s;
}

// The rotation's gametype of a g_gametype number: the numbers the generator
// writes (FFA as 2, which the game's map command plays as free-for-all).
std::optional<QString> gametypeOf(const QString &number)
{
    static const QHash<QString, QString> names = {
        {u"0"_s, u"FFA"_s}, {u"1"_s, u"Tournament"_s},   {u"2"_s, u"FFA"_s},      {u"3"_s, u"Team"_s},
        {u"4"_s, u"CTF"_s}, {u"5"_s, u"One Flag CTF"_s}, {u"6"_s, u"Overload"_s}, {u"7"_s, u"Harvester"_s},
    };
    const auto it = names.find(number.trimmed());
    if (it == names.end())
        return std::nullopt;
    return *it;
}

const QString kNoGametype = u"Don't use in map rotation"_s;

// Whether a row keeps its fields in a file: a separator in a field would make more of them.
template <typename Row> bool storable(const Row &row)
{
    if (std::size_t(row.joined().count(QChar(Row::kSeparator))) != Row::fieldCount() - 1)
        return false;
    for (std::size_t i = 0; i < Row::fieldCount(); ++i) {
        if (!Cp1252::isStorableField(row.field(i)))
            return false;
    }
    return true;
}

// One step of a rotation: "set g_gametype N ; set timelimit N ; ... ; map X ; set nextmap vstr dM".
struct Step
{
    QString map;
    bool devmap = false;
    QString gametype = kNoGametype;
    QString timelimit, fraglimit, capturelimit;
    QString next;
    QStringList extra; // commands of the step that are none of these
};

std::optional<Step> readStep(const QString &value)
{
    Step step;
    for (const auto &[text, line] : splitCommands(value)) {
        Q_UNUSED(line);
        const QStringList words = tokenize(text);
        if (words.isEmpty())
            continue;
        const QString verb = words[0].toLower();
        if ((verb == u"map"_s || verb == u"devmap"_s) && words.size() == 2 && step.map.isEmpty()) {
            step.map = words[1];
            step.devmap = verb == u"devmap"_s;
            continue;
        }
        if (isSet(verb) && words.size() >= 2) {
            const QString name = words[1].toLower();
            const QString value = words.mid(2).join(u' ');
            if (name == u"nextmap"_s && words.size() == 4 && words[2].toLower() == u"vstr"_s) {
                step.next = words[3];
                continue;
            }
            if (name == u"nextmap"_s && words.size() == 3 && tokenize(words[2]).size() == 2 &&
                tokenize(words[2])[0].toLower() == u"vstr"_s) {
                step.next = tokenize(words[2])[1];
                continue;
            }
            if (name == u"g_gametype"_s && gametypeOf(value)) {
                step.gametype = *gametypeOf(value);
                continue;
            }
            if (name == u"timelimit"_s || name == u"fraglimit"_s || name == u"capturelimit"_s) {
                // The generator writes a limit it has not as "set X  ;", which sets nothing.
                (name == u"timelimit"_s   ? step.timelimit
                 : name == u"fraglimit"_s ? step.fraglimit
                                          : step.capturelimit) = value;
                continue;
            }
        }
        step.extra.append(text);
    }
    if (step.map.isEmpty() || step.next.isEmpty())
        return std::nullopt;
    return step;
}

class Importer
{
public:
    Importer(const ConfigDocument &templateDocument, ConfigDocument &document, Result &result)
        : m_template(templateDocument)
        , m_document(document)
        , m_result(result)
    {
    }

    bool readFile(const QString &path, const QString &shownName)
    {
        if (m_files.size() >= kMostFiles) {
            m_result.error = u"more than %1 files are executed one from another"_s.arg(kMostFiles);
            return false;
        }
        m_files.insert(QFileInfo(path).canonicalFilePath());
        QFile file(path);
        if (const auto problem = FileSafety::openRegular(file)) {
            m_result.error = problem->generalErrorText().simplified();
            return false;
        }
        if (file.size() > kLargestFile) {
            m_result.error = u"%1 is larger than a server config can be (1 MB)"_s.arg(shownName);
            return false;
        }
        return readText(file.readAll(), shownName, QFileInfo(path).absolutePath());
    }

    // folder: where the files it executes are; none, and they are left over.
    bool readText(const QByteArray &bytes, const QString &shownName, const QString &folder)
    {
        for (const auto &[command, line] : splitCommands(Cp1252::decode(bytes))) {
            Command c{shownName, line, command, tokenize(command)};
            if (c.words.isEmpty())
                continue;
            if (c.words[0].toLower() == u"exec"_s) {
                if (folder.isEmpty())
                    leftover(c, u"the files it executes are not read here"_s);
                else if (!exec(c, folder))
                    return false;
                continue;
            }
            m_commands.append(c);
        }
        return true;
    }

    void place()
    {
        findVstrNames();
        findRotation();
        for (qsizetype i = 0; i < m_commands.size(); ++i) {
            if (m_consumed.contains(i))
                continue;
            placeCommand(m_commands[i]);
        }
        // What is left over is kept where nothing reads it, in the order found.
        for (const Leftover &left : std::as_const(m_result.leftovers)) {
            const QString first = tokenize(left.text, 1).value(0);
            const QString rest = left.text.mid(left.text.indexOf(first) + first.size()).trimmed();
            SectionModel &info = *m_document.section(SectionId::Info);
            info.appendLoaded(CvarRow(
                u"//"_s, Cp1252::storableField(first), Cp1252::storableField(rest),
                Cp1252::storableField(u"%1 line %2: %3"_s.arg(left.file).arg(left.line).arg(left.reason)),
                QString(), QString()));
        }
    }

private:
    bool exec(const Command &c, const QString &folder)
    {
        if (c.words.size() < 2) {
            leftover(c, u"an exec without a file"_s);
            return true;
        }
        QString name = c.words[1];
        if (name.contains(u'/') || name.contains(u'\\') || name == u".."_s) {
            leftover(c, u"the file is not beside the config"_s);
            return true;
        }
        // The game adds ".cfg" to a name without an extension.
        if (!name.contains(u'.'))
            name += u".cfg"_s;
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path)) {
            leftover(c, u"there is no file %1 beside the config"_s.arg(name));
            return true;
        }
        // Only the configs beside it: a link could name any file of the system.
        if (QFileInfo(path).isSymLink()) {
            leftover(c, u"%1 is a link, which is not followed"_s.arg(name));
            return true;
        }
        if (m_files.contains(QFileInfo(path).canonicalFilePath())) {
            leftover(c, u"%1 was read already (the configs execute each other in a loop)"_s.arg(name));
            return true;
        }
        return readFile(path, name);
    }

    void leftover(const Command &c, const QString &reason)
    {
        m_result.leftovers.append({c.file, c.line, c.text, reason});
    }

    // The last "set NAME ..." of each variable, by name without regard to case.
    // Found once for all: a rotation of N steps would otherwise look through
    // every command N times.
    qsizetype lastSet(const QString &name)
    {
        if (!m_lastSetFound) {
            for (qsizetype i = 0; i < m_commands.size(); ++i) {
                const QStringList &w = m_commands[i].words;
                if (w.size() >= 3 && isSet(w[0]))
                    m_lastSet.insert(caseKey(w[1]), i);
            }
            m_lastSetFound = true;
        }
        return m_lastSet.value(caseKey(name), -1);
    }

    // Where the row of a cvar is that a later set of it replaces: the first
    // one of that name in the order of the sections, as DocumentEdits::findCvar
    // gives it. Kept as rows are added, so that a config of many cvars is not
    // looked through once for each of them.
    std::optional<DocumentEdits::RowPlace> placedCvar(const QString &name)
    {
        if (!m_placedFound) {
            for (const SectionInfo &s : allSections()) {
                if (s.kind != RowKind::Cvar)
                    continue;
                const SectionModel &section = *m_document.section(s.id);
                for (int position = 1; position <= section.count(); ++position) {
                    const QString key = caseKey(std::get<CvarRow>(section.rowAt(position)).cvar());
                    if (!key.isEmpty() && !m_placed.contains(key))
                        m_placed.insert(key, DocumentEdits::RowPlace{s.id, position});
                }
            }
            m_placedFound = true;
        }
        const auto it = m_placed.constFind(caseKey(name));
        if (it == m_placed.cend())
            return std::nullopt;
        return *it;
    }

    // The names every "vstr" of the config runs, also those inside variables.
    void findVstrNames()
    {
        for (const Command &c : std::as_const(m_commands)) {
            QList<QStringList> commands{c.words};
            if (c.words.size() >= 3 && isSet(c.words[0])) {
                // Only a value that holds "vstr" can hold the word.
                if (const QString value = c.words.mid(2).join(u' '); value.contains(u"vstr"_s)) {
                    for (const auto &[text, line] : splitCommands(value))
                        commands.append(tokenize(text));
                }
            }
            for (const QStringList &words : std::as_const(commands)) {
                const qsizetype at = words.indexOf(u"vstr"_s);
                if (at >= 0 && at + 1 < words.size())
                    m_runByVstr.insert(words[at + 1].toLower());
            }
        }
    }

    void findRotation()
    {
        // The rotation starts where the config's last top-level "vstr" points.
        qsizetype start = -1;
        for (qsizetype i = m_commands.size() - 1; i >= 0 && start < 0; --i) {
            if (m_commands[i].words.size() == 2 && m_commands[i].words[0].toLower() == u"vstr"_s)
                start = i;
        }
        if (start < 0)
            return;
        QList<std::pair<qsizetype, Step>> steps;
        QSet<QString> seen;
        QString name = m_commands[start].words[1];
        while (!seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            const qsizetype at = lastSet(name);
            if (at < 0)
                break;
            const auto step = readStep(m_commands[at].words.mid(2).join(u' '));
            if (!step)
                break;
            steps.append({at, *step});
            name = step->next;
        }
        // Only a chain that comes back to its start is a rotation.
        if (steps.isEmpty() || name.compare(m_commands[start].words[1], Qt::CaseInsensitive) != 0)
            return;
        m_consumed.insert(start);
        bool devmap = false;
        for (const auto &[at, step] : steps) {
            m_consumed.insert(at);
            // A step the generated config could not carry as it is stays out; the rest still rotate.
            const MapRow row(step.map, step.timelimit, step.fraglimit, step.capturelimit, step.gametype);
            if (!mapRowIsClean(m_commands[at], row))
                continue;
            devmap = devmap || step.devmap;
            m_document.section(SectionId::Maps)->appendLoaded(MapRow(row));
            for (const QString &extra : step.extra)
                m_result.leftovers.append({m_commands[at].file, m_commands[at].line, extra,
                                           u"a command inside the map rotation"_s});
        }
        // The generated rotation starts its maps with devmap when sv_cheats is 1.
        // (No cvar row is placed before the rotation: none has to be noted for placedCvar.)
        Q_ASSERT(!m_placedFound);
        if (devmap)
            m_document.section(SectionId::CommandLine)
                ->appendLoaded(CvarRow(
                    u"+set"_s, u"sv_cheats"_s, u"1"_s,
                    DocumentEdits::placeNewCvar(m_template, u"sv_cheats", SectionId::CommandLine).description,
                    QString(), QString()));
        // Every earlier "set" of a rotation variable was overwritten by the last.
        for (qsizetype i = 0; i < m_commands.size(); ++i) {
            const QStringList &w = m_commands[i].words;
            if (w.size() >= 3 && isSet(w[0]) && seen.contains(w[1].toLower()))
                m_consumed.insert(i);
        }
        m_rotation = true;
    }

    void placeCommand(const Command &c)
    {
        const QString verb = c.words[0].toLower();
        if (isSet(verb)) {
            if (c.words.size() < 3) {
                leftover(c, u"a set without a value"_s);
                return;
            }
            setCvar(c, verb, c.words[1], c.words.mid(2).join(u' '));
            return;
        }
        if ((verb == u"map"_s || verb == u"devmap"_s) && c.words.size() == 2) {
            if (m_rotation || m_document.section(SectionId::Maps)->count() > 0) {
                leftover(c, u"a map command besides the map rotation"_s);
                return;
            }
            QString gametype = kNoGametype;
            if (const auto places = DocumentEdits::findCvar(m_document, u"g_gametype"); !places.isEmpty())
                gametype =
                    gametypeOf(std::get<CvarRow>(
                                   m_document.section(places.last().section)->rowAt(places.last().position))
                                   .value())
                        .value_or(kNoGametype);
            const MapRow row(c.words[1], {}, {}, {}, gametype);
            if (!mapRowIsClean(c, row))
                return;
            m_document.section(SectionId::Maps)->appendLoaded(MapRow(row));
            if (verb == u"devmap"_s)
                setCvar(c, u"+set"_s, u"sv_cheats"_s, u"1"_s, SectionId::CommandLine);
            return;
        }
        if (verb == u"addbot"_s && c.words.size() >= 2 && c.words.size() <= 6) {
            addBot(c);
            return;
        }
        if (verb == u"vstr"_s) {
            leftover(c, u"a vstr of a variable that is no map rotation"_s);
            return;
        }
        leftover(c, verb == u"bind"_s ? u"a key binding: a server has no keys"_s
                                      : u"a command Fragkit does not keep"_s);
    }

    // False, with the command left over, when the row would give the server a command of its own.
    bool mapRowIsClean(const Command &c, const MapRow &row)
    {
        if (ConsoleName::rowIsClean(SectionId::Maps, row) && storable(row))
            return true;
        const auto found = ConsoleName::rowFindings(SectionId::Maps, 0, row);
        leftover(c, found.isEmpty() ? u"the map holds a character a setup cannot keep"_s : found.first().message);
        return false;
    }

    void setCvar(const Command &c, const QString &type, const QString &name, const QString &value,
                 std::optional<SectionId> section = std::nullopt)
    {
        if (const QString why = ConsoleName::fault(name, ConsoleName::Kind::Word); !why.isEmpty()) {
            leftover(c, u"the cvar name "_s + why);
            return;
        }
        if (!ConsoleName::valueFault(value).isEmpty() || !Cp1252::isStorableField(value)) {
            leftover(c, u"the value holds a character a setup cannot keep"_s);
            return;
        }
        // A variable some vstr runs holds commands: no plain setting.
        if (m_runByVstr.contains(name.toLower())) {
            leftover(c, u"a variable of commands for vstr that is no map rotation"_s);
            return;
        }
        // A later set of the same cvar wins, as it does in the game.
        if (const auto place = placedCvar(name)) {
            SectionModel &target = *m_document.section(place->section);
            const auto old = std::get<CvarRow>(target.rowAt(place->position));
            target.replaceAt(place->position,
                             CvarRow(type, old.cvar(), value, old.description(), old.help(), old.bold()));
            return;
        }
        DocumentEdits::NewCvar made = DocumentEdits::placeNewCvar(m_template, name, section);
        // A config's setting stays in the config: the command line is the game's own.
        if (made.section == SectionId::CommandLine && !section)
            made.section = SectionId::Server;
        SectionModel &target = *m_document.section(made.section);
        target.appendLoaded(CvarRow(made.section == SectionId::CommandLine ? u"+set"_s : type, name, value,
                                    made.description, made.help, QString()));
        // The name had no row anywhere, so this one is its first.
        m_placed.insert(caseKey(name), DocumentEdits::RowPlace{made.section, target.count()});
    }

    void addBot(const Command &c)
    {
        // addbot NAME [SKILL] [TEAM] [DELAY] [ALTNAME]
        const QString model = c.words.value(1);
        QString skill = c.words.value(2, u"3"_s);
        bool number = false;
        const int level = skill.toInt(&number);
        if (number && level >= 1 && level <= 5)
            skill = DocumentEdits::botSkills().at(level - 1);
        const BotRow row(c.words.value(5, model), model, skill, c.words.value(3, u"free"_s),
                         c.words.value(4, u"0"_s));
        if (!ConsoleName::rowIsClean(SectionId::Manual_Bots, row) || !storable(row)) {
            const auto found = ConsoleName::rowFindings(SectionId::Manual_Bots, 0, row);
            leftover(c, found.isEmpty() ? u"the bot holds a character a setup cannot keep"_s : found.first().message);
            return;
        }
        m_document.section(SectionId::Manual_Bots)->appendLoaded(row);
    }

    const ConfigDocument &m_template;
    ConfigDocument &m_document;
    Result &m_result;
    QList<Command> m_commands;
    QSet<qsizetype> m_consumed;
    QSet<QString> m_files;
    QSet<QString> m_runByVstr;
    QHash<QString, qsizetype> m_lastSet;
    bool m_lastSetFound = false;
    QHash<QString, DocumentEdits::RowPlace> m_placed;
    bool m_placedFound = false;
    bool m_rotation = false;
};

} // namespace

Result read(const QString &path, const ConfigDocument &templateDocument, ConfigDocument &document)
{
    Result result;
    Importer importer(templateDocument, document, result);
    if (!importer.readFile(path, QFileInfo(path).fileName()))
        return result;
    importer.place();
    result.ok = true;
    return result;
}

Result read(const QByteArray &bytes, const QString &name, const ConfigDocument &templateDocument,
            ConfigDocument &document)
{
    Result result;
    Importer importer(templateDocument, document, result);
    if (bytes.size() > kLargestFile) {
        result.error = u"%1 is larger than a server config can be (1 MB)"_s.arg(name);
        return result;
    }
    importer.readText(bytes, name, QString());
    importer.place();
    result.ok = true;
    return result;
}

} // namespace ServerCfgImport
