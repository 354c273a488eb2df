// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/WriteServerConfig.h"

#include "platform/FileSafety.h"

#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "platform/BuildInfo.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kBannerWidth = 53; // columns before the closing ">>"
constexpr qsizetype kRowsAhead = 8;

QString padded(QString text, qsizetype width)
{
    if (text.size() < width)
        text.append(QString(width - text.size(), u' '));
    return text;
}

QString marker(const QString &name)
{
    QString line = u"//---["_s + name + u']';
    if (line.size() < kBannerWidth)
        line.append(QString(kBannerWidth - line.size(), u'-'));
    return line + u">>"_s;
}

// Appends the command-line piece of a row, the same form as its line in the
// config, and returns where the lower-cased cvar name stands in it.
QStringView appendCvarLine(QString &out, const CvarRow &row)
{
    out.append(row.field(CvarRow::SetType)).append(u' ');
    const qsizetype start = out.size();
    const QStringView cvar = row.field(CvarRow::Cvar);
    if (Cp1252::isAscii(cvar)) {
        out.append(cvar);
        QChar *c = out.data() + start;
        for (QChar *end = c + cvar.size(); c != end; ++c) {
            if (c->unicode() >= u'A' && c->unicode() <= u'Z')
                *c = QChar(c->unicode() + 32);
        }
    } else {
        out.append(cvar.toString().toLower());
    }
    const qsizetype length = out.size() - start;
    out.append(u" \"").append(row.field(CvarRow::Value)).append(u"\" ");
    return QStringView(out).mid(start, length);
}

// A whole number as ASCII digits, without an allocation; read through view()
// alone, as its buffer holds more than the digits.
class Digits
{
public:
    explicit Digits(int n)
        : m_size(int(std::to_chars(m_text, m_text + sizeof m_text, n).ptr - m_text))
    {
    }
    QByteArrayView view() const { return {m_text, m_size}; }

private:
    char m_text[16];
    int m_size;
};

QByteArrayView gametypePrefix(QStringView gametype)
{
    // The positions of the names in the map editor's gametype list. FFA is 2: the
    // engine's "map" command starts the single-player type as free-for-all.
    static const std::pair<QStringView, QByteArrayView> gametypes[] = {
        {u"Tournament", "set g_gametype 1 ; "},   {u"FFA", "set g_gametype 2 ; "},
        {u"Team", "set g_gametype 3 ; "},         {u"CTF", "set g_gametype 4 ; "},
        {u"One Flag CTF", "set g_gametype 5 ; "}, {u"Overload", "set g_gametype 6 ; "},
        {u"Harvester", "set g_gametype 7 ; "},
    };
    for (const auto &[name, prefix] : gametypes) {
        if (gametype == name)
            return prefix;
    }
    return "";
}

// What an ASCII character may be in a plain row: a character of the game's
// names (the console-name rule's word), and a character of a quoted value.
enum CharClass : unsigned char
{
    Word = 1,
    InValue = 2,
    InPlayerName = 4,
    Argument = 8, // a word of the game's command line, where "+" starts a command
};

constexpr std::array<unsigned char, 128> kCharClass = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 0x20; c < 0x7f; ++c) {
        table[c] = c == '"' ? 0 : InValue;
        if (c != '"' && c != ';' && c != '\\')
            table[c] |= InPlayerName;
    }
    table['\t'] = InValue;
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-' || c == '.' || c == '+' || c == '~' || c == '^')
            table[c] |= c == '+' ? Word : Word | Argument;
    }
    return table;
}();

constexpr std::array<char, 128> kLower = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}();

// Whether text is all ASCII of one class, at most the game's longest name.
bool isPlain(QStringView text, CharClass wanted, qsizetype longest = ConsoleName::kMaxLength)
{
    return text.size() <= longest && std::all_of(text.begin(), text.end(), [wanted](QChar c) {
               return c.unicode() < 0x80 && (kCharClass[c.unicode()] & wanted);
           });
}

// Whether a row may reach the console: at once for a plain cvar row, as nearly
// all are; any other by the general rule.
bool rowIsClean(SectionId section, const ConfigItem &item)
{
    if (const auto *row = std::get_if<CvarRow>(&item);
        row && isPlain(row->field(CvarRow::SetType), Word) &&
        isPlain(row->field(CvarRow::Cvar), section == SectionId::CommandLine ? Argument : Word) &&
        isPlain(row->field(CvarRow::Value), InValue, std::numeric_limits<qsizetype>::max()))
        return true;
    return ConsoleName::rowIsClean(section, item);
}

// A file written beside its place and put there whole at the end (the new
// file renamed over the old one), so that a config refused halfway or a write
// that fails leaves the old file as it was. It can hold the rcon password: it
// is for its owner alone.
class OutputFile
{
public:
    OutputFile(const QString &path, QStringList &narrowed)
        : m_path(path)
        , m_narrowed(narrowed)
        , m_file(path, 0600)
    {
        // Written a piece at a time: a config of any size costs no more memory
        // than one piece. What cannot be opened is said at commit().
        if (!m_file.open(&m_openError))
            m_opened = false;
        m_writer = std::make_unique<LineWriter>(m_opened ? m_file.device() : nullptr);
    }
    void line(const QString &text) { m_writer->writeLine(text); }
    // set_type, the cvar in lower case and the quoted value, with one trailing blank.
    void cvarLine(const CvarRow &row)
    {
        m_writer->write(row.field(CvarRow::SetType));
        m_writer->writeByte(' ');
        m_writer->writeLower(row.field(CvarRow::Cvar));
        m_writer->writeRaw(" \"");
        m_writer->write(row.field(CvarRow::Value));
        m_writer->writeRaw("\" ");
        m_writer->endLine();
    }
    // The line of a row that may reach the console, checked as it is written;
    // false, with nothing written, when it may not.
    bool checkedCvarLine(SectionId section, const ConfigItem &item)
    {
        const auto &row = std::get<CvarRow>(item);
        if (plainCvarLine(row))
            return true;
        if (!ConsoleName::rowIsClean(section, item))
            return false;
        cvarLine(row);
        return true;
    }
    // The rotation's line of a map row whose names are plain ASCII of the
    // game's names and whose gametype is one the list knows, checked as it is
    // written; false, with nothing written, for any other, which the general
    // path takes. letter and command are plain ASCII.
    bool plainMapLine(const MapRow &map, QByteArrayView letter, QByteArrayView command, int i, int next)
    {
        const QStringView name = map.field(MapRow::MapName);
        const QStringView capture = map.field(MapRow::Capturelimit);
        const QStringView time = map.field(MapRow::Timelimit);
        const QStringView frag = map.field(MapRow::Fraglimit);
        const QByteArrayView prefix = gametypePrefix(map.field(MapRow::Gametype));
        if (prefix.isEmpty() || name.size() > ConsoleName::kMaxLength ||
            capture.size() > ConsoleName::kMaxLength || time.size() > ConsoleName::kMaxLength ||
            frag.size() > ConsoleName::kMaxLength)
            return false;
        const Digits first(i), then(next);
        char *at = m_writer->room(2 * letter.size() + command.size() + prefix.size() + name.size() +
                                  capture.size() + time.size() + frag.size() + 128);
        copyRaw(at, "set ");
        copyRaw(at, letter);
        copyRaw(at, first.view());
        copyRaw(at, " \"");
        copyRaw(at, prefix);
        copyRaw(at, "set capturelimit ");
        if (!copyPlain(at, capture, Word))
            return false;
        copyRaw(at, " ; set timelimit ");
        if (!copyPlain(at, time, Word))
            return false;
        copyRaw(at, " ; set fraglimit ");
        if (!copyPlain(at, frag, Word))
            return false;
        copyRaw(at, " ; ");
        copyRaw(at, command);
        if (!copyPlain(at, name, Word))
            return false;
        copyRaw(at, " ; set nextmap vstr ");
        copyRaw(at, letter);
        copyRaw(at, then.view());
        copyRaw(at, "\"\r\n");
        m_writer->done(at);
        return true;
    }
    // The same for an addbot line.
    bool plainBotLine(const BotRow &bot)
    {
        const QStringView model = bot.field(BotRow::Model);
        const QStringView skill = skillNumber(bot.field(BotRow::Skill));
        const QStringView team = bot.field(BotRow::Team);
        const QStringView delay = bot.field(BotRow::Delay);
        const QStringView name = bot.field(BotRow::Name);
        if (model.size() > ConsoleName::kMaxLength || skill.size() > ConsoleName::kMaxLength ||
            team.size() > ConsoleName::kMaxLength || delay.size() > ConsoleName::kMaxLength ||
            name.size() > ConsoleName::kMaxLength)
            return false;
        char *at =
            m_writer->room(model.size() + skill.size() + team.size() + delay.size() + name.size() + 16);
        copyRaw(at, "addbot ");
        if (!copyPlain(at, model, Word))
            return false;
        *at++ = ' ';
        if (!copyPlain(at, skill, Word))
            return false;
        *at++ = ' ';
        if (!copyPlain(at, team, Word))
            return false;
        *at++ = ' ';
        if (!copyPlain(at, delay, Word))
            return false;
        copyRaw(at, " \"");
        if (!copyPlain(at, name, InPlayerName))
            return false;
        copyRaw(at, "\"\r\n");
        m_writer->done(at);
        return true;
    }
    void emptyLine() { line(QString()); }
    // One line made of pieces of text and of plain ASCII.
    template <typename... Pieces> void pieces(const Pieces &...parts)
    {
        (put(parts), ...);
        m_writer->endLine();
    }
    // Writes the file; false with error() when that failed.
    bool commit()
    {
        const QString shown = QDir::toNativeSeparators(m_path);
        if (!m_opened)
            return fail(ErrorInfo{shown, m_openError, 0});
        const bool written = m_writer->flush();
        m_writer.reset();
        if (!written)
            return fail(ErrorInfo{shown, m_file.device()->errorString(), 0});
        // An old file others could read is said to be theirs no longer.
        const QFileInfo old(m_path);
        const bool wider = old.exists() && !old.isSymLink() &&
                           (old.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ReadOther | QFileDevice::WriteOther));
        QString reason;
        // Made again at every start: renamed into place without waiting for the disk.
        if (!m_file.commit(&reason, FileSafety::Durability::Unsynced))
            return fail(ErrorInfo{shown, reason, 0});
        if (wider)
            m_narrowed.append(m_path);
        return true;
    }
    ErrorInfo error() const { return *m_error; }

private:
    // Nearly every row is plain ASCII, its type and cvar words of the game's
    // names: that is checked and encoded in one pass. False, with nothing
    // written, for any other row, which the general path takes.
    bool plainCvarLine(const CvarRow &row)
    {
        const QStringView type = row.field(CvarRow::SetType);
        const QStringView cvar = row.field(CvarRow::Cvar);
        const QStringView value = row.field(CvarRow::Value);
        if (type.isEmpty() || type.size() > ConsoleName::kMaxLength || cvar.size() > ConsoleName::kMaxLength)
            return false;
        char *at = m_writer->room(type.size() + cvar.size() + value.size() + 6);
        const auto copy = [&at](QStringView text, CharClass wanted, bool lower) {
            return copyPlain(at, text, wanted, lower);
        };
        if (!copy(type, Word, false))
            return false;
        *at++ = ' ';
        if (!copy(cvar, Word, true))
            return false;
        *at++ = ' ';
        *at++ = '"';
        if (!copy(value, InValue, false))
            return false;
        *at++ = '"';
        *at++ = ' ';
        *at++ = '\r';
        *at++ = '\n';
        m_writer->done(at);
        return true;
    }
    // Copies text of one class of ASCII characters; false at any other.
    static bool copyPlain(char *&at, QStringView text, CharClass wanted, bool lower = false)
    {
        const char16_t *u = reinterpret_cast<const char16_t *>(text.data());
        for (const char16_t *end = u + text.size(); u != end; ++u) {
            if (*u >= 0x80 || !(kCharClass[*u] & wanted))
                return false;
            *at++ = char(lower ? kLower[*u] : *u);
        }
        return true;
    }
    static void copyRaw(char *&at, QByteArrayView bytes)
    {
        std::memcpy(at, bytes.data(), std::size_t(bytes.size()));
        at += bytes.size();
    }
    bool fail(ErrorInfo error)
    {
        m_error = std::move(error);
        return false;
    }
    // A string literal, its length known: the last character is its end.
    template <qsizetype N> void put(const char (&ascii)[N])
    {
        m_writer->writeRaw(QByteArrayView(ascii, N - 1));
    }
    void put(QByteArrayView ascii) { m_writer->writeRaw(ascii); }
    void put(const Digits &number) { m_writer->writeRaw(number.view()); }
    void put(QStringView text) { m_writer->write(text); }
    void put(const QString &text) { m_writer->write(text); }

    QString m_path;
    QStringList &m_narrowed;
    FileSafety::Replacement m_file;
    bool m_opened = true;
    QString m_openError;
    // After the file: written out, or given up, before the file goes.
    std::unique_ptr<LineWriter> m_writer;
    std::optional<ErrorInfo> m_error;
};

// Writes the rows of a cvar section; false, at the first row the console must
// not get, when there is one.
bool cvarBlock(OutputFile &out, const QString &name, SectionId id, const ConfigDocument &document)
{
    out.line(marker(name));
    const QList<ConfigItem> &rows = document.section(id)->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + kRowsAhead < rows.size())
            prefetchRow(rows[i + kRowsAhead]);
        if (std::get<CvarRow>(rows[i]).disabled())
            continue;
        if (!out.checkedCvarLine(id, rows[i]))
            return false;
    }
    out.line(marker(u"END "_s + name));
    out.emptyLine();
    return true;
}

std::optional<ErrorInfo> writePunkBusterConfig(const ConfigDocument &document, const QString &path,
                                               QStringList &narrowed)
{
    OutputFile out(path, narrowed);
    out.line(u";Generated by Fragkit"_s);
    for (const ConfigItem &item : document.section(SectionId::pb)->rows()) {
        const auto &row = std::get<CvarRow>(item);
        if (!row.disabled())
            out.cvarLine(row);
    }
    if (!out.commit())
        return out.error();
    return std::nullopt;
}

// Whether every row of a section may reach the console.
bool sectionIsClean(const ConfigDocument &document, SectionId id)
{
    const QList<ConfigItem> &rows = document.section(id)->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + kRowsAhead < rows.size())
            prefetchRow(rows[i + kRowsAhead]);
        if (!rowIsClean(id, rows[i]))
            return false;
    }
    return true;
}

} // namespace

QString refusalText(const ConsoleName::Finding &finding)
{
    QString place = QString(sectionInfo(finding.section).tabCaption) + u" tab"_s;
    if (finding.row > 0)
        place += u", row "_s + QString::number(finding.row);
    return kServerConfigFile + u" is not written. "_s + place + u": "_s + finding.message;
}

ServerConfigResult WriteServerConfig(const ServerConfigInput &input)
{
    ServerConfigResult result;
    result.map_command = u"map "_s;
    auto fail = [&result](std::optional<ErrorInfo> error) {
        result.last_error_message = kConfigFileError;
        result.system_error = std::move(error);
        return result;
    };
    if (!input.document)
        return fail(std::nullopt);
    const ConfigDocument &document = *input.document;
    const QDir folder(input.output_folder);

    // Nothing is written that would give the server a command of its own: a
    // document edited by hand or by an older version is refused here too. The
    // rows of the config itself are checked as they are written; what comes
    // before them here.
    auto refuse = [&]() {
        const QList<ConsoleName::Finding> faults =
            ConsoleName::findings(document, input.current_mod_dir, input.exec_cfg_files);
        Q_ASSERT(!faults.isEmpty());
        if (!faults.isEmpty()) {
            result.refused = faults.first();
            result.last_error_message = refusalText(faults.first());
        } else {
            result.last_error_message = kConfigFileError;
        }
        return result;
    };
    const auto nameIsClean = [](const QString &text, ConsoleName::Kind kind) {
        return ConsoleName::fault(text, kind).isEmpty();
    };
    if (!nameIsClean(input.current_mod_dir, ConsoleName::Kind::Argument) ||
        !std::all_of(input.exec_cfg_files.begin(), input.exec_cfg_files.end(),
                     [&](const QString &cfg) { return nameIsClean(cfg, ConsoleName::Kind::FileName); }) ||
        !sectionIsClean(document, SectionId::pb))
        return refuse();

    result.game_arguments =
        input.current_mod_dir == u"baseq3"_s ? u"+set fs_game"_s : u"+set fs_game "_s + input.current_mod_dir;
    result.game_arguments += u' ';

    bool punkBuster = false;
    for (const ConfigItem &item : document.section(SectionId::CommandLine)->rows()) {
        const auto &row = std::get<CvarRow>(item);
        if (row.disabled())
            continue;
        if (!rowIsClean(SectionId::CommandLine, item))
            return refuse();
        const QStringView cvar = appendCvarLine(result.game_arguments, row);
        const QStringView value = row.field(CvarRow::Value);
        if (cvar == u"sv_punkbuster" && value == u"1")
            punkBuster = true;
        if (cvar == u"sv_cheats")
            result.map_command = value == u"1" ? u"devmap "_s : u"map "_s;
    }
    // The files are written once everything is known to pass.
    auto commit = [&](OutputFile &out) -> std::optional<ErrorInfo> {
        if (punkBuster) {
            if (auto error =
                    writePunkBusterConfig(document, folder.filePath(kPunkBusterConfigFile), result.narrowed))
                return error;
        }
        if (!out.commit())
            return out.error();
        return std::nullopt;
    };

    OutputFile out(folder.filePath(kServerConfigFile), result.narrowed);

    const QString home = homePageAddress();
    out.line(u"//--------------------------------------------------->>"_s);
    out.line(u"//                                                   >>"_s);
    out.line(u"//    Made With Fragkit Quake3 Server Creator        >>"_s);
    out.line(u"//                for Quake 3 Arena                  >>"_s);
    out.line(padded(u"//        "_s + home, kBannerWidth) + u">>"_s);
    out.line(u"//             Thanks for use Fragkit                >>"_s);
    out.line(u"//                                                   >>"_s);
    out.line(u"//--------------------------------------------------->>"_s);
    out.emptyLine();

    if (input.with_command_line_block) {
        out.line(marker(u"COMMANDLINE"_s));
        out.line(u"// "_s + result.game_arguments + u"+exec "_s + kServerConfigFile);
        out.line(marker(u"END COMMANDLINE"_s));
        out.emptyLine();
    }

    if (!cvarBlock(out, u"SERVER"_s, SectionId::Server, document) ||
        !cvarBlock(out, u"NETWORK"_s, SectionId::Network, document) ||
        !cvarBlock(out, u"GAME"_s, SectionId::Game, document) ||
        !cvarBlock(out, u"BOTS"_s, SectionId::Bots_Settings, document) ||
        !cvarBlock(out, u"MODS"_s, SectionId::Q3Mod, document) ||
        !cvarBlock(out, u"INFO"_s, SectionId::Info, document))
        return refuse();

    out.line(marker(u"MAPS"_s));
    const SectionModel &maps = *document.section(SectionId::Maps);
    if (maps.count() == 0) {
        if (!sectionIsClean(document, SectionId::Manual_Bots))
            return refuse();
        if (auto error = commit(out))
            return fail(error);
        result.last_error_message = kNoMapsMessage;
        result.needs_maps = true;
        return result;
    }
    const QString &letter = input.rotation_letter;
    const int n = maps.count();
    // The rotation's letter and the map command in plain ASCII, for the rows that are.
    const bool plainNames = Cp1252::isAscii(letter) && Cp1252::isAscii(result.map_command);
    const QByteArray letterBytes = letter.toLatin1();
    const QByteArray commandBytes = result.map_command.toLatin1();
    for (int i = 1; i <= n; ++i) {
        const auto &map = std::get<MapRow>(maps.rowAt(i));
        if (i + kRowsAhead <= n)
            prefetchRow(maps.rowAt(i + kRowsAhead));
        if (plainNames && out.plainMapLine(map, letterBytes, commandBytes, i, i < n ? i + 1 : 1))
            continue;
        if (!ConsoleName::rowIsClean(SectionId::Maps, maps.rowAt(i)))
            return refuse();
        out.pieces("set ", letter, Digits(i), " \"", gametypePrefix(map.field(MapRow::Gametype)),
                   "set capturelimit ", map.field(MapRow::Capturelimit), " ; set timelimit ",
                   map.field(MapRow::Timelimit), " ; set fraglimit ", map.field(MapRow::Fraglimit), " ; ",
                   result.map_command, map.field(MapRow::MapName), " ; set nextmap vstr ", letter,
                   Digits(i < n ? i + 1 : 1), "\"");
    }
    out.line(u"vstr "_s + letter + u'1');
    out.line(marker(u"END MAPS"_s));
    out.emptyLine();

    out.line(marker(u"ADDBOTS"_s));
    const QList<ConfigItem> &bots = document.section(SectionId::Manual_Bots)->rows();
    for (qsizetype i = 0; i < bots.size(); ++i) {
        if (i + kRowsAhead < bots.size())
            prefetchRow(bots[i + kRowsAhead]);
        const ConfigItem &item = bots[i];
        const auto &bot = std::get<BotRow>(item);
        if (out.plainBotLine(bot))
            continue;
        if (!ConsoleName::rowIsClean(SectionId::Manual_Bots, item))
            return refuse();
        out.pieces("addbot ", bot.field(BotRow::Model).trimmed(), " ", skillNumber(bot.field(BotRow::Skill)),
                   " ", bot.field(BotRow::Team), " ", bot.field(BotRow::Delay), " \"",
                   bot.field(BotRow::Name), "\"");
    }
    out.line(marker(u"END ADDBOTS"_s));
    out.emptyLine();

    out.line(marker(u"EXECUTE CFG FILE"_s));
    for (const QString &cfg : input.exec_cfg_files)
        out.line(u"exec "_s + cfg);
    out.line(marker(u"END EXECUTE CFG FILE"_s));
    out.emptyLine();

    out.line(marker(u"ON SCREEN INFO"_s));
    out.line(u"wait 60"_s);
    const QString infoLines[] = {
        u"^2======================================================="_s,
        u"^2*      Made With Fragkit Quake3 Server Creator        *"_s,
        u"^2*                  for Quake 3 Arena                  *"_s,
        padded(u"^2*          "_s + home, 56) + u'*',
        u"^2======================================================="_s,
        u"^2*              Thanks for using Fragkit               *"_s,
        u"^2======================================================="_s,
    };
    for (const QString &text : infoLines)
        out.line(u"echo \""_s + text + u'"');
    out.line(marker(u"END ON SCREEN INFO"_s));

    if (auto error = commit(out))
        return fail(error);
    result.ok = true;
    return result;
}
