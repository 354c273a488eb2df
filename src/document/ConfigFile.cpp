// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigFile.h"

#include "document/ConfigDocument.h"
#include "document/DocumentTexts.h"
#include "platform/Cp1252.h"
#include "platform/FileSafety.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>

using namespace DocumentTexts;

namespace {

// Reads, writes, converts and creates setup documents: a header line, then rows that each begin
// with a four-byte section code and hold fields parted by this byte. Loading and saving move rows
// between such a file and the section models. Importing and creating both pick a free name, open
// their source and let writeNewDataFile() produce the new file. Failures come back as a message or
// in a result struct, whose filled fields tell what went wrong.
constexpr char kSep = char(0xA4);

// The section of a line whose first four bytes are one of the ten codes.
std::optional<SectionId> codeOfLine(QByteArrayView line)
{
    // The length is tested first, so the four bytes looked at below exist.
    if (line.size() < 4 || line[0] != '0' || line[1] != '0')
        return std::nullopt;
    const char c = line[2];
    const char d = line[3];
    // The last digit less one is the section's id: 0003 gives 2. The order of SectionId therefore
    // has to follow the codes. 0010 is handled apart because its last digit is 0.
    if (c == '0' && d >= '1' && d <= '9')
        return SectionId(d - '1');
    if (c == '1' && d == '0')
        return SectionId::Info;
    return std::nullopt;
}

// Reads the fields of a row line after its code into a row of the section's kind.
// False when the line has too few fields; fieldCount then tells how many it has.
bool parseRow(QByteArrayView line, RowKind kind, ConfigItem &row, qsizetype &fieldCount)
{
    const qsizetype firstSep = line.indexOf(kSep);
    // Without a separator the whole line is a single field.
    if (firstSep < 0) {
        fieldCount = 1;
        return false;
    }
    const QByteArrayView rest = line.sliced(firstSep + 1);
    // The fields go into a fresh row of the right type, which is moved to the caller only on
    // success; a failed line leaves the caller's row as it was.
    auto take = [&](auto &&typed) {
        // On failure the count is 2 plus the separators after the first one: a line of a code, a
        // and b has one such separator, so it counts 3 fields.
        const bool ok = typed.assignDecoded(rest);
        if (ok)
            row = std::move(typed);
        else // counted only for the message
            fieldCount = 2 + line.sliced(firstSep + 1).count(kSep);
        return ok;
    };
    switch (kind) {
    case RowKind::Cvar:
        return take(CvarRow());
    case RowKind::Bot:
        return take(BotRow());
    case RowKind::Map:
        return take(MapRow());
    }
    return false;
}

QString loadError(const ErrorInfo &error, const QString &lineText)
{
    return kCantLoad + QStringLiteral("\n\n") + error.lines() + u'\n' + lineText;
}

// The loader's message for a row line with too few fields.
QString shortRowError(const QString &name, int lineNumber, qsizetype fields, RowKind kind,
                      QByteArrayView line)
{
    // The section code counts as a field, as it does in parseRow(): a bot row of five fields needs
    // 6.
    const qsizetype needed = kind == RowKind::Cvar ? 7 : 6;
    const ErrorInfo error{name,
                          QStringLiteral("Line %1 has %2 fields where the row needs %3")
                              .arg(lineNumber)
                              .arg(fields)
                              .arg(needed),
                          0};
    return loadError(error, Cp1252::decode(line));
}

// Rows of the file are appended section by section in one reset each.
class LoadScope
{
public:
    explicit LoadScope(ConfigDocument &document)
        : m_document(document)
    {
        for (const SectionInfo &s : allSections())
            m_document.section(s.id)->beginLoad();
    }
    // Runs on each way out of ReadConfigDocument(), the early returns included, so no section is
    // left in the middle of a load.
    ~LoadScope()
    {
        for (const SectionInfo &s : allSections())
            m_document.section(s.id)->endLoad();
    }
    // A copy would end the load of each section a second time.
    LoadScope(const LoadScope &) = delete;
    LoadScope &operator=(const LoadScope &) = delete;

private:
    ConfigDocument &m_document;
};

// One rewrite of an old line: when the line begins with prefix, the code takes the place of
// everything up to the first equals sign.
struct ConversionRule
{
    const char *prefix;
    const char *code; // nullptr: the line is dropped
};

// First match wins.
constexpr std::array<ConversionRule, 20> kVersion5Rules = {{
    {"Commandline_Items=", nullptr}, {"Commandline_Items", "0001"},
    {"Server_Items=", nullptr},      {"Server_Item", "0002"},
    {"Network_Items=", nullptr},     {"Network_Item", "0003"},
    {"Game_Items=", nullptr},        {"Game_Item", "0004"},
    {"MOD_Items=", nullptr},         {"MOD_Item", "0005"},
    {"Manual_Bots_Items=", nullptr}, {"Manual_Bots_Item", "0006"},
    {"Bots_Items=", nullptr},        {"Bots_Item", "0007"},
    {"Maps_Items=", nullptr},        {"Maps_Item", "0008"},
    {"PB_Items=", nullptr},          {"PB_Item", "0009"},
    {"Info_Items=", nullptr},        {"Info_Item", "0010"},
}};

// index counts from 0, so the entries left out are 0, 1, 16 and 17. A version 4 line with one of
// those prefixes finds no rule and is not written.
bool isVersion4Rule(std::size_t index)
{
    // Version 4 had no command line (entries 1, 2) and no PunkBuster (17, 18).
    return index >= 2 && index != 16 && index != 17;
}

// An empty line counts as blank too; a tab does not.
bool isBlank(const QByteArray &line)
{
    for (char c : line) {
        if (c != ' ')
            return false;
    }
    return true;
}

// Writes at most one line for the line it gets. Blank lines pass unchanged, while lines with a
// dropping rule and lines that match no rule are left out.
void convertOldLine(const QByteArray &line, int version, LineWriter &out)
{
    if (isBlank(line)) {
        out.writeRawLine(line);
        return;
    }
    // The order of the table matters: Server_Items=12 also begins with Server_Item, so the entry
    // with the equals sign has to come first to drop it.
    for (std::size_t i = 0; i < kVersion5Rules.size(); ++i) {
        if (version == 4 && !isVersion4Rule(i))
            continue;
        const ConversionRule &rule = kVersion5Rules[i];
        if (!line.startsWith(rule.prefix))
            continue;
        if (!rule.code)
            return;
        const qsizetype eq = line.indexOf('=');
        QByteArray converted(rule.code);
        converted.append(kSep);
        // Only the first equals sign splits the line, so the values may contain more:
        // Server_Item1=a=b becomes 0002, the separator and a=b. A line without one is kept whole
        // after the code.
        converted.append(eq < 0 ? line : line.mid(eq + 1));
        // Rows from version 4 gain an empty last field.
        if (version == 4)
            converted.append(kSep);
        out.writeRawLine(converted);
        return;
    }
}

// A FIFO or a device given as a document would make the read wait for ever.
std::optional<ErrorInfo> openForRead(QFile &file)
{
    return FileSafety::openRegular(file);
}

// Opens the new data file and runs body on it; the file appears only when body
// succeeds and everything was written.
template <typename Body>
void writeNewDataFile(NewDocumentResult &result, const QString &dataFolder, const QString &name, Body body)
{
    QSaveFile target(QDir(dataFolder).filePath(name));
    if (!target.open(QIODevice::WriteOnly)) {
        result.system_error = ErrorInfo::fromFile(target, QDir::toNativeSeparators(target.fileName()));
        return;
    }
    // A document can hold the rcon password.
    PrivateFiles::narrow(target);
    if (!body(target)) {
        // A body that knows its reason has already recorded it. Only when it left none is the
        // failure described as a write error of the target, so a bad source is not reported as a
        // failed write.
        if (result.last_error_message.isEmpty() && !result.system_error)
            result.system_error =
                ErrorInfo::fromFailedWrite(target, QDir::toNativeSeparators(target.fileName()));
        target.cancelWriting();
        return;
    }
    if (!commitComplete(target)) {
        result.system_error = ErrorInfo::fromFile(target, QDir::toNativeSeparators(target.fileName()));
        return;
    }
    // Set only after the commit, so ok also vouches for the file name.
    result.file_name = name;
    result.ok = true;
}

} // namespace

// Writes the header and then the rows in the order of allSections(), each led by its section's
// code. A section without rows leaves no line. The single writes are not tested; the flush at the
// end gives the result for all of them.
bool WriteConfigDocument(const ConfigDocument &document, QIODevice &device)
{
    LineWriter writer(&device);
    writer.writeLine(kHeader6);
    for (const SectionInfo &s : allSections()) {
        const QByteArrayView code(s.code.data(), s.code.size());
        const QList<ConfigItem> &rows = document.section(s.id)->rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Asks for a row eight places ahead while this one is written, to lessen waits for
            // memory on long lists. It does not affect the output, and the bound keeps it inside
            // the list.
            if (i + 8 < rows.size())
                prefetchRow(rows[i + 8]);
            const ConfigItem &item = rows[i];
            writer.writeRaw(code);
            writer.writeByte(kSep);
            std::visit([&writer](const auto &row) { writer.write(row.joined()); }, item);
            writer.endLine();
        }
    }
    return writer.flush();
}

// Writes through a QSaveFile, so a document already at this path stays whole until the commit. The
// comma expression narrows the access rights after opening and before the first byte is written,
// and each later step runs only when the one before it succeeded.
bool SaveConfigDocument(const ConfigDocument &document, const QString &path, QString &last_error_message)
{
    QSaveFile file(path);
    // A document can hold the rcon password: for its owner alone.
    if (file.open(QIODevice::WriteOnly) &&
        (PrivateFiles::narrow(file), WriteConfigDocument(document, file)) && commitComplete(file))
        return true;
    // The message is built before the write is cancelled, while the file object still holds its
    // error.
    last_error_message = kCantSave + QStringLiteral("\n\n") +
                         ErrorInfo::fromFailedWrite(file, QDir::toNativeSeparators(path)).lines();
    file.cancelWriting();
    return false;
}

// The first line is not checked against the header; like other lines without a section code it is
// passed over. Rows are appended as they are read, so after a failure the document holds those
// that came before the bad line.
bool ReadConfigDocument(ConfigDocument &document, QIODevice &device, const QString &name,
                        QString &last_error_message)
{
    LoadScope scope(document);
    LineReader reader(&device);
    QByteArrayView line;
    int lineNumber = 0;
    while (reader.readLineView(line)) {
        // Counted before lines are skipped, so the number in a message is the line's place in the
        // file.
        ++lineNumber;
        const auto id = codeOfLine(line);
        if (!id)
            continue;
        SectionModel *section = document.section(*id);
        ConfigItem row;
        qsizetype fields = 0;
        if (!parseRow(line, section->kind(), row, fields)) {
            last_error_message = shortRowError(name, lineNumber, fields, section->kind(), line);
            return false;
        }
        section->appendLoaded(std::move(row));
    }
    // The loop ends in the same way at the end of the file and on a read error. Without this test
    // a document cut short by an error would pass as complete.
    if (reader.hasError()) {
        last_error_message = loadError({name, reader.errorString(), reader.errorNumber()}, QString());
        return false;
    }
    return true;
}

bool LoadConfigDocument(ConfigDocument &document, const QString &path, QString &last_error_message)
{
    QFile file(path);
    if (auto error = openForRead(file)) {
        last_error_message = loadError(*error, QString());
        return false;
    }
    return ReadConfigDocument(document, file, QDir::toNativeSeparators(path), last_error_message);
}

// Gives the reason why a file is not a current document, worded to follow the file's name in a
// sentence. No value means that there is no objection.
std::optional<QString> NotADocument(const QString &path)
{
    if (const QString kind = FileSafety::notRegular(path); !kind.isEmpty())
        return QStringLiteral("is ") + kind + QStringLiteral(", not a document file");
    QFile file(path);
    // A file that cannot be opened is not judged here; whoever loads it next reports the error.
    if (FileSafety::openRegular(file))
        return std::nullopt;
    const QByteArray start = file.read(256);
    if (start.isEmpty())
        return QStringLiteral("is empty: it is no Fragkit document");
    qsizetype end = 0;
    while (end < start.size() && start[end] != '\r' && start[end] != '\n')
        ++end;
    const QString first = Cp1252::decode(start.left(end));
    // With CR LF the scan above stops at the CR, so stopping at an LF means that no CR came before
    // it. A header that runs to the end of the file without a line end is accepted.
    const bool lineFeedOnly = end < start.size() && start[end] == '\n';
    if (first == kHeader6)
        return lineFeedOnly
                   ? std::optional<QString>(QStringLiteral(
                         "has lines ended by LF alone, where a document's end with CR LF (was it saved "
                         "by a Linux editor?)"))
                   : std::nullopt;
    if (first == kHeader5 || first == kHeader4)
        return QStringLiteral("is a document of version %1: convert it with fragkit-cli import")
            .arg(first.mid(9, 1));
    // At most 40 characters are quoted, and unprintable ones are spelled out in hexadecimal, a tab
    // as \x09, so that a binary file does not upset the terminal.
    QString shown;
    for (const QChar c : first.left(40))
        shown += c.isPrint() ? QString(c) : QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'));
    return QStringLiteral("is not a Fragkit document: its first line is \"%1%2\" where \"%3\" was expected")
        .arg(shown, first.size() > 40 ? QStringLiteral("...") : QString(), kHeader6);
}

// Draws names from Data1.frk to Data1000000.frk, the upper bound being excluded, until one is
// free, and gives up after 9999 draws. Nothing is created here; the file appears when
// writeNewDataFile() commits it.
std::optional<QString> MakeDocumentFileName(const QString &dataFolder, QString &last_error_message)
{
    const QDir dir(dataFolder);
    auto *random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 9999; ++attempt) {
        const QString name =
            QStringLiteral("Data") + QString::number(random->bounded(1, 1000001)) + QStringLiteral(".frk");
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
    last_error_message = kCantMakeName;
    return std::nullopt;
}

// Copies a current document or upgrades an older one, line by line. An empty source or an unknown
// header returns before anything is written, with the version left at its initial value. A short
// row in a current document is recorded but does not stop the copy.
DocumentConversion ConvertConfigDocument(QIODevice &source, QIODevice &target, const QString &name)
{
    DocumentConversion result;
    LineReader reader(&source);
    LineWriter writer(&target);
    QByteArray line;
    if (!reader.readRawLine(line))
        return result;
    const QString header = Cp1252::decode(line);
    if (header == kHeader6)
        result.version = 6;
    else if (header == kHeader5)
        result.version = 5;
    else if (header == kHeader4)
        result.version = 4;
    else
        return result;

    // The source's header is already consumed, so the current one is written in its place for all
    // three versions.
    writer.writeLine(kHeader6);
    QByteArray lastMessage;
    bool hasMessage = false;
    int lineNumber = 1;
    while (reader.readRawLine(line)) {
        ++lineNumber;
        // A current document is copied as it stands; its rows are read as the loader reads them.
        if (result.version == 6 && !result.row_error) {
            // The check stops after the first short row, so the message names the earliest one.
            if (const auto id = codeOfLine(line)) {
                const RowKind kind = sectionInfo(*id).kind;
                ConfigItem row;
                qsizetype fields = 0;
                if (!parseRow(line, kind, row, fields))
                    result.row_error = shortRowError(name, lineNumber, fields, kind, line);
            }
        }
        // The last such line wins, and its text without the seven letters of the word becomes the
        // result's message: MessageHello gives Hello. A current document keeps the line in the
        // copy; in older ones it matches no rule and is dropped.
        if (line.startsWith("Message")) {
            lastMessage = line;
            hasMessage = true;
        }
        if (result.version == 6)
            writer.writeRawLine(line);
        else
            convertOldLine(line, result.version, writer);
    }
    // The flush answers for all the writes before it.
    result.write_failed = !writer.flush();
    if (hasMessage)
        result.message =
            Cp1252::decode(QByteArrayView(lastMessage).sliced(qMin<qsizetype>(7, lastMessage.size())));
    return result;
}

// The name is chosen and the source opened before the target is touched, so a failure in either
// leaves nothing behind in the data folder.
NewDocumentResult ImportConfigDocument(const QString &sourcePath, const QString &dataFolder)
{
    NewDocumentResult result;
    const auto name = MakeDocumentFileName(dataFolder, result.last_error_message);
    if (!name)
        return result;
    QFile source(sourcePath);
    if (auto error = openForRead(source)) {
        result.system_error = error;
        return result;
    }
    writeNewDataFile(result, dataFolder, *name, [&](QSaveFile &target) {
        result.conversion = ConvertConfigDocument(source, target);
        // Tested before the version, because a read error can also leave the header unread; a
        // failing disk would otherwise be reported as an invalid file.
        if (source.error() != QFileDevice::NoError) {
            result.system_error = ErrorInfo::fromFile(source, QDir::toNativeSeparators(sourcePath));
            return false;
        }
        if (result.conversion.version == 0) {
            result.last_error_message = kInvalidFile;
            return false;
        }
        // A failed write sets no message here, which leaves its description to writeNewDataFile().
        return !result.conversion.write_failed;
    });
    // The node text goes into the tree file, which cannot hold every name a file may have.
    if (result.ok)
        result.node_text = Cp1252::storableField(QFileInfo(sourcePath).fileName());
    return result;
}

// Copies the template line by line without converting it, so only one with the current header is
// accepted. Its rows are not checked.
NewDocumentResult CreateConfigDocument(const QString &templatePath, const QString &dataFolder)
{
    NewDocumentResult result;
    const auto name = MakeDocumentFileName(dataFolder, result.last_error_message);
    if (!name)
        return result;
    // Tested apart from opening, so that a missing template gets its own message and not a general
    // system error.
    if (!QFileInfo::exists(templatePath)) {
        result.last_error_message = kTemplateMissing;
        return result;
    }
    QFile source(templatePath);
    if (auto error = openForRead(source)) {
        result.system_error = error;
        return result;
    }
    writeNewDataFile(result, dataFolder, *name, [&](QSaveFile &target) {
        LineReader reader(&source);
        LineWriter writer(&target);
        QByteArray line;
        // An empty template and one with another header give the same message.
        if (!reader.readRawLine(line) || Cp1252::decode(line) != kHeader6) {
            result.last_error_message = kTemplateInvalid;
            return false;
        }
        writer.writeRawLine(line);
        while (reader.readRawLine(line))
            writer.writeRawLine(line);
        // A read error ends the copying loop just as the end of the file does. Without this test a
        // shortened copy would be committed as a new document.
        if (reader.hasError()) {
            result.system_error = ErrorInfo::fromFile(source, QDir::toNativeSeparators(templatePath));
            return false;
        }
        return writer.flush();
    });
    if (result.ok)
        result.node_text = kNewDocumentText;
    return result;
}
