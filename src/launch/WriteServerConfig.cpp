// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/WriteServerConfig.h"

#include "platform/PrivateFiles.h"

#include "document/ConfigDocument.h"
#include "document/ConsoleName.h"
#include "platform/BuildInfo.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>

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
    out.append(row.field(CvarRow::Cvar).toString().toLower());
    const qsizetype length = out.size() - start;
    out.append(u" \"").append(row.field(CvarRow::Value)).append(u"\" ");
    return QStringView(out).mid(start, length);
}

// A whole number as ASCII digits, without an allocation.
struct Digits
{
    explicit Digits(int n) { *std::to_chars(text, text + sizeof text - 1, n).ptr = '\0'; }
    char text[16];
};

const char *gametypePrefix(QStringView gametype)
{
    // The positions of the names in the map editor's gametype list. FFA is 2: the
    // engine's "map" command starts the single-player type as free-for-all.
    static const std::pair<QStringView, const char *> gametypes[] = {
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

// A file written from scratch; derived output, so a failure may leave it
// partial. It can hold the rcon password: it is for its owner alone.
class OutputFile
{
public:
    OutputFile(const QString &path, QStringList &narrowed)
        : m_file(path)
        , m_path(path)
    {
        const bool existed = QFileInfo::exists(path);
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (m_ok && PrivateFiles::narrow(m_file) && existed)
            narrowed.append(path);
        if (m_ok)
            m_writer = std::make_unique<LineWriter>(&m_file);
    }
    void line(const QString &text)
    {
        if (m_writer)
            m_writer->writeLine(text);
    }
    // set_type, the cvar in lower case and the quoted value, with one trailing blank.
    void cvarLine(const CvarRow &row)
    {
        if (!m_writer)
            return;
        m_writer->write(row.field(CvarRow::SetType));
        m_writer->writeByte(' ');
        m_writer->writeLower(row.field(CvarRow::Cvar));
        m_writer->writeRaw(" \"");
        m_writer->write(row.field(CvarRow::Value));
        m_writer->writeRaw("\" ");
        m_writer->endLine();
    }
    void emptyLine() { line(QString()); }
    // One line made of pieces of text and of plain ASCII.
    template <typename... Pieces> void pieces(const Pieces &...parts)
    {
        if (!m_writer)
            return;
        (put(parts), ...);
        m_writer->endLine();
    }
    bool close()
    {
        if (m_writer)
            m_ok = m_writer->flush() && m_ok;
        m_writer.reset();
        m_ok = m_ok && m_file.error() == QFileDevice::NoError;
        if (!m_ok)
            m_error = ErrorInfo::fromFailedWrite(m_file, QDir::toNativeSeparators(m_path));
        m_file.close();
        if (m_ok && m_file.error() != QFileDevice::NoError) {
            m_ok = false;
            m_error = ErrorInfo::fromFile(m_file, QDir::toNativeSeparators(m_path));
        }
        return m_ok;
    }
    // Why the file could not be opened or written.
    ErrorInfo error() const
    {
        return m_error ? *m_error : ErrorInfo::fromFile(m_file, QDir::toNativeSeparators(m_path));
    }
    bool isOpen() const { return m_ok; }

private:
    void put(const char *ascii) { m_writer->writeRaw(ascii); }
    void put(QStringView text) { m_writer->write(text); }
    void put(const QString &text) { m_writer->write(text); }

    QFile m_file;
    QString m_path;
    std::unique_ptr<LineWriter> m_writer;
    bool m_ok = false;
    std::optional<ErrorInfo> m_error;
};

void cvarBlock(OutputFile &out, const QString &name, const SectionModel &section)
{
    out.line(marker(name));
    const QList<ConfigItem> &rows = section.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + kRowsAhead < rows.size())
            prefetchRow(rows[i + kRowsAhead]);
        const auto &row = std::get<CvarRow>(rows[i]);
        if (!row.disabled())
            out.cvarLine(row);
    }
    out.line(marker(u"END "_s + name));
    out.emptyLine();
}

std::optional<ErrorInfo> writePunkBusterConfig(const ConfigDocument &document, const QString &path,
                                               QStringList &narrowed)
{
    OutputFile out(path, narrowed);
    if (!out.isOpen())
        return out.error();
    out.line(u";Generated by Fragkit"_s);
    for (const ConfigItem &item : document.section(SectionId::pb)->rows()) {
        const auto &row = std::get<CvarRow>(item);
        if (!row.disabled())
            out.cvarLine(row);
    }
    if (!out.close())
        return out.error();
    return std::nullopt;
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
    // document edited by hand or by an older version is refused here too.
    const QList<ConsoleName::Finding> faults =
        ConsoleName::findings(document, input.current_mod_dir, input.exec_cfg_files);
    if (!faults.isEmpty()) {
        result.refused = faults.first();
        result.last_error_message = refusalText(faults.first());
        return result;
    }

    result.game_arguments =
        input.current_mod_dir == u"baseq3"_s ? u"+set fs_game"_s : u"+set fs_game "_s + input.current_mod_dir;
    result.game_arguments += u' ';

    for (const ConfigItem &item : document.section(SectionId::CommandLine)->rows()) {
        const auto &row = std::get<CvarRow>(item);
        if (row.disabled())
            continue;
        const QStringView cvar = appendCvarLine(result.game_arguments, row);
        const QStringView value = row.field(CvarRow::Value);
        const bool punkBuster = cvar == u"sv_punkbuster" && value == u"1";
        if (cvar == u"sv_cheats")
            result.map_command = value == u"1" ? u"devmap "_s : u"map "_s;
        if (punkBuster) {
            if (auto error =
                    writePunkBusterConfig(document, folder.filePath(kPunkBusterConfigFile), result.narrowed))
                return fail(error);
        }
    }

    OutputFile out(folder.filePath(kServerConfigFile), result.narrowed);
    if (!out.isOpen())
        return fail(out.error());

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

    cvarBlock(out, u"SERVER"_s, *document.section(SectionId::Server));
    cvarBlock(out, u"NETWORK"_s, *document.section(SectionId::Network));
    cvarBlock(out, u"GAME"_s, *document.section(SectionId::Game));
    cvarBlock(out, u"BOTS"_s, *document.section(SectionId::Bots_Settings));
    cvarBlock(out, u"MODS"_s, *document.section(SectionId::Q3Mod));
    cvarBlock(out, u"INFO"_s, *document.section(SectionId::Info));

    out.line(marker(u"MAPS"_s));
    const SectionModel &maps = *document.section(SectionId::Maps);
    if (maps.count() == 0) {
        if (!out.close())
            return fail(out.error());
        result.last_error_message = kNoMapsMessage;
        result.needs_maps = true;
        return result;
    }
    const QString &letter = input.rotation_letter;
    const int n = maps.count();
    for (int i = 1; i <= n; ++i) {
        const auto &map = std::get<MapRow>(maps.rowAt(i));
        if (i + kRowsAhead <= n)
            prefetchRow(maps.rowAt(i + kRowsAhead));
        out.pieces("set ", letter, Digits(i).text, " \"", gametypePrefix(map.field(MapRow::Gametype)),
                   "set capturelimit ", map.field(MapRow::Capturelimit), " ; set timelimit ",
                   map.field(MapRow::Timelimit), " ; set fraglimit ", map.field(MapRow::Fraglimit), " ; ",
                   result.map_command, map.field(MapRow::MapName), " ; set nextmap vstr ", letter,
                   Digits(i < n ? i + 1 : 1).text, "\"");
    }
    out.line(u"vstr "_s + letter + u'1');
    out.line(marker(u"END MAPS"_s));
    out.emptyLine();

    out.line(marker(u"ADDBOTS"_s));
    for (const ConfigItem &item : document.section(SectionId::Manual_Bots)->rows()) {
        const auto &bot = std::get<BotRow>(item);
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

    if (!out.close())
        return fail(out.error());
    result.ok = true;
    return result;
}
