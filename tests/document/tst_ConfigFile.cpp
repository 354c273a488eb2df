// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {
// Takes documents from disk to memory and back, and brings outside files into the data folder.
// LoadConfigDocument fills a ConfigDocument and SaveConfigDocument writes it out, both reporting
// through an error string; ImportConfigDocument and CreateConfigDocument work on files alone and
// return a result with the new file's name. The loader takes any header, while import and create
// check it, so the tests feed each a different set of bad input. A line is a section code and its
// fields, joined by this character, which is the single byte A4 on disk.
const QString X = QStringLiteral("\u00A4");
}

// Tests share the temporary folder, but init empties it before each one, so a file found there was
// made by the running test.
class TstConfigFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The folder that import and create write into. It lies below the temporary folder, apart from
    // the input files, so that a test can tell what was added to it.
    QString m_data;

    // Only builds the name; nothing is created on disk.
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }
    // Lists plain files only. Folders, hidden files and special files such as a FIFO are left out.
    QStringList dataFiles() const { return QDir(m_data).entryList(QDir::Files); }

private Q_SLOTS:
    void init()
    {
        // Checked first, because the next line deletes the folder with all it holds. When init
        // fails, Qt Test does not run the test function.
        QVERIFY(m_tmp.isValid());
        QDir(m_tmp.path()).removeRecursively();
        // removeRecursively takes away the folder itself too, so it has to be made again.
        QDir().mkpath(m_tmp.path());
        m_data = path(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(m_data));
    }

    void loadsEveryKindOfRowAndSavesInSectionOrder()
    {
        ConfigDocument doc;
        QString error;
        QVERIFY2(LoadConfigDocument(doc, fixture("document/every_section.frk"), error), qPrintable(error));
        QVERIFY(!doc.document_changed());
        QCOMPARE(doc.totalRows(), 11);
        const auto &admin = std::get<CvarRow>(doc.section(SectionId::Info)->rowAt(1));
        // Letters outside ASCII must arrive decoded, not as raw bytes.
        QCOMPARE(admin.value(), QStringLiteral("Ren\u00E9 \u20AC"));
        QCOMPARE(admin.bold(), QString()); // fields past the seventh are ignored
        QVERIFY(std::get<CvarRow>(doc.section(SectionId::CommandLine)->rowAt(1)).highlighted());
        const auto &fps = std::get<CvarRow>(doc.section(SectionId::Network)->rowAt(1));
        QVERIFY(!fps.highlighted());
        QCOMPARE(fps.bold(), QStringLiteral("Bold")); // kept as read
        QCOMPARE(std::get<BotRow>(doc.section(SectionId::Manual_Bots)->rowAt(1)),
                 (BotRow{"^1Killer", "Sarge", "Hardcore", "red", "0"}));
        QCOMPARE(std::get<MapRow>(doc.section(SectionId::Maps)->rowAt(1)),
                 (MapRow{"q3dm17", "15", "30", "0", "FFA"}));
        QCOMPARE(std::get<CvarRow>(doc.section(SectionId::Server)->rowAt(2)).cvar(),
                 QStringLiteral("g_motd"));

        QVERIFY2(SaveConfigDocument(doc, path("out.frk"), error), qPrintable(error));
        // Compared with a fixture of its own, not with the file that was loaded: a row has no
        // place for surplus fields, so a save can't write them back.
        FRAGKIT_COMPARE_BYTES(readBytes(path("out.frk")),
                              readBytes(fixture("document/every_section.saved.frk")));

        // Loading what was saved gives the same rows again.
        ConfigDocument again;
        // Reads into a second document, so that rows left from the first load can't make the
        // comparison pass.
        QVERIFY(LoadConfigDocument(again, path("out.frk"), error));
        for (const SectionInfo &s : allSections())
            QCOMPARE(again.section(s.id)->rows(), doc.section(s.id)->rows());
    }

    void emptyDocumentIsTheHeaderAlone()
    {
        ConfigDocument doc;
        QString error;
        QVERIFY(SaveConfigDocument(doc, path("empty.frk"), error));
        // The header is written even without rows, and its line ends with CR LF.
        QCOMPARE(readBytes(path("empty.frk")), QByteArray("[Fragkit_6]\r\n"));
    }

    void loadAcceptsAnyHeader_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("version 5 header") << "[Fragkit_5]";
        // Here the first line is itself a complete row, the same as the one that follows it.
        QTest::newRow("no header") << "0005" + X + "set" + X + "g_gravity" + X + "800" + X + "Gravity" + X +
                                          X;
    }
    void loadAcceptsAnyHeader()
    {
        QFETCH(QString, header);
        writeBytes(path("x.frk"),
                   crlf({header, "0005" + X + "set" + X + "g_gravity" + X + "800" + X + "Gravity" + X + X}));
        ConfigDocument doc;
        QString error;
        QVERIFY(LoadConfigDocument(doc, path("x.frk"), error));
        // At least one, not exactly one: in the case without a header the file holds the row
        // twice, and this test leaves open whether the first line counts.
        QVERIFY(doc.section(SectionId::Q3Mod)->count() >= 1);
        QCOMPARE(std::get<CvarRow>(doc.section(SectionId::Q3Mod)->rowAt(1)).cvar(),
                 QStringLiteral("g_gravity"));
    }

    void linesOfNoSectionAreSkipped_data()
    {
        // A skipped line is not an error: the load goes on and succeeds. The codes in use run from
        // 0001 to 0010, so the first two cases lie just outside either end.
        QTest::addColumn<QString>("code");
        QTest::newRow("below the first code") << "0000";
        QTest::newRow("past the last code") << "0011";
        QTest::newRow("not a number") << "00x1";
    }
    void linesOfNoSectionAreSkipped()
    {
        QFETCH(QString, code);
        // Six separators make seven fields, the last two of them empty. A cvar row needs all
        // seven, so the trailing separators must stay.
        const QString good = "0004" + X + "set" + X + "fraglimit" + X + "20" + X + "Frags" + X + X;
        // The unknown line comes before the good one, so a load that stopped there would give no
        // rows instead of one.
        writeBytes(path("x.frk"),
                   crlf({"[Fragkit_6]", code + X + "set" + X + "x" + X + "1" + X + "d" + X + X, good}));
        ConfigDocument doc;
        QString error;
        QVERIFY2(LoadConfigDocument(doc, path("x.frk"), error), qPrintable(error));
        QCOMPARE(doc.totalRows(), 1);
        QCOMPARE(doc.section(SectionId::Game)->count(), 1);
    }

    void lineWithTooFewFieldsStopsTheLoad_data()
    {
        // Each line has a known code but falls short of its kind: a cvar row needs seven fields
        // with the code and a bot row six. The first case has five separators and so six fields,
        // one too few.
        QTest::addColumn<QString>("badLine");
        QTest::newRow("cvar row of six fields")
            << "0002" + X + "set" + X + "sv_fps" + X + "20" + X + "Fps" + X;
        QTest::newRow("bot row of five fields") << "0006" + X + "Name" + X + "Sarge" + X + "1" + X + "red";
        QTest::newRow("map code alone") << QStringLiteral("0008");
    }
    void lineWithTooFewFieldsStopsTheLoad()
    {
        QFETCH(QString, badLine);
        const QString good = "0004" + X + "set" + X + "fraglimit" + X + "20" + X + "Frags" + X + X;
        // A good line stands on both sides of the bad one: stopping gives one row, while skipping
        // the bad line would give two.
        writeBytes(path("bad.frk"), crlf({"[Fragkit_6]", good, badLine, good}));
        ConfigDocument doc;
        QString error;
        QVERIFY(!LoadConfigDocument(doc, path("bad.frk"), error));
        QCOMPARE(doc.totalRows(), 1); // the rows before the bad line stay
        QVERIFY2(error.startsWith(DocumentTexts::kCantLoad + QStringLiteral("\n\n")), qPrintable(error));
        // The message closes with the line as it was read, so the user can find it in the file.
        QVERIFY2(error.endsWith(u'\n' + badLine), qPrintable(error));
        QCOMPARE(error.count(u'\n'), 5); // two blank lines' worth, three pieces, the line
    }

    void importedNodeTextIsStorable()
    {
        // The name holds the field separator, which would split a stored line in the wrong place,
        // and a character that a file with one byte per character can't hold. Each becomes one
        // question mark and the rest stays, so a¤b日.frk turns into a?b?.frk.
        writeBytes(path("a\u00A4b\u65E5.frk"), crlf({"[Fragkit_6]"}));
        const NewDocumentResult r = ImportConfigDocument(path("a\u00A4b\u65E5.frk"), m_data);
        QVERIFY(r.ok);
        QCOMPARE(r.node_text, QStringLiteral("a?b?.frk"));
    }

    void missingFileFailsToLoad()
    {
        ConfigDocument doc;
        QString error;
        QVERIFY(!LoadConfigDocument(doc, path("none.frk"), error));
        QVERIFY(error.startsWith(DocumentTexts::kCantLoad + QStringLiteral("\n\n")));
    }

    // The window's Open and open of a setup never wait on a FIFO (a read of one
    // waits for a writer for ever): it is refused at once, with what it is.
    void aFifoIsNoDocument()
    {
        // mkfifo takes the name as bytes in the file system's encoding and returns 0 when it
        // succeeds. Nothing ever opens the other end here, so a load that tried to read would hang
        // the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.frk")).constData(), 0600), 0);
        ConfigDocument doc;
        QString error;
        QVERIFY(!LoadConfigDocument(doc, path("fifo.frk"), error));
        QVERIFY2(error.contains(QStringLiteral("This is a FIFO, not a file")), qPrintable(error));
        const NewDocumentResult imported = ImportConfigDocument(path("fifo.frk"), m_data);
        QVERIFY(!imported.ok);
        // Import reports this as a system error, apart from the message used for a file with a
        // wrong header. The optional is tested before it is dereferenced.
        QVERIFY(imported.system_error && imported.system_error->description.contains(QStringLiteral("FIFO")));
        QVERIFY(dataFiles().isEmpty());
        // The text starts with a verb, so it can follow a file name in a sentence.
        QCOMPARE(NotADocument(path("fifo.frk")),
                 std::optional<QString>(QStringLiteral("is a FIFO, not a document file")));
    }

    void binaryAndHugeLinesLoadWithoutHarm()
    {
        QByteArray bytes("[Fragkit_6]\r\n");
        // Bytes 0 to 255 hold LF and CR, but never CR followed by LF, so they form a single line.
        // What stands before its first A4 is no section code, so the line is skipped.
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        bytes.append("\r\n");
        // One line of 1 MiB without a separator; it is no section code either and is skipped,
        // which leaves the one row below.
        bytes.append(QByteArray(1 << 20, 'y'));
        // The literal is split before the d because a hex escape takes in every hex digit that
        // follows, and \xA4d would be read as one number.
        bytes.append("\r\n0010\xA4set\xA4x\xA4\x01\x81\n\xA4"
                     "d\xA4h\xA4\r\n");
        writeBytes(path("bin.frk"), bytes);
        ConfigDocument doc;
        QString error;
        QVERIFY2(LoadConfigDocument(doc, path("bin.frk"), error), qPrintable(error));
        QCOMPARE(doc.totalRows(), 1);
        // The value with a control byte, an undefined byte and a lone LF survives a save.
        QVERIFY(SaveConfigDocument(doc, path("bin2.frk"), error));
        QCOMPARE(readBytes(path("bin2.frk")), QByteArray("[Fragkit_6]\r\n0010\xA4set\xA4x\xA4\x01\x81\n\xA4"
                                                         "d\xA4h\xA4\r\n"));
    }

    void failedSaveKeepsTheOldFileAndReports()
    {
        ConfigDocument doc;
        // Gives the document a row, so the end of the test can show that failed saves don't lose
        // it.
        doc.section(SectionId::Game)->insertAt(1, CvarRow{"set", "g_speed", "320", "Speed", "", ""});
        QString error;
        // The data folder is missing.
        QVERIFY(!SaveConfigDocument(doc, path("NoData/Data1.frk"), error));
        QVERIFY2(error.startsWith(DocumentTexts::kCantSave + QStringLiteral("\n\n")), qPrintable(error));
        // One line break fewer than in the load error for a bad line, since there is no line of a
        // file to quote.
        QCOMPARE(error.count(u'\n'), 4);
        // A save must not create the missing folder on its own.
        QVERIFY(!QFile::exists(path("NoData")));
        // The target is a folder: nothing is replaced.
        QVERIFY(QDir().mkpath(path("folder.frk")));
        QVERIFY(!SaveConfigDocument(doc, path("folder.frk"), error));
        QVERIFY(QFileInfo(path("folder.frk")).isDir());
        QCOMPARE(doc.section(SectionId::Game)->count(), 1);
    }

    void importConvertsEveryVersion_data()
    {
        // A version 6 file comes out byte for byte as it went in, so its source and expected file
        // are the same. The older versions have an expected file each.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("message");
        QTest::newRow("version 6 is copied")
            << "every_section.frk"
            << "every_section.frk" << 6 << "This line is ignored by the loader";
        QTest::newRow("version 5") << "version5.frk"
                                   << "version5.expected.frk" << 5 << "Converted from version 5";
        // The null string stands for no message at all, which the test tells apart from an empty
        // one with isNull.
        QTest::newRow("version 4") << "version4.frk"
                                   << "version4.expected.frk" << 4 << QString();
    }
    void importConvertsEveryVersion()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QFETCH(int, version);
        QFETCH(QString, message);
        const NewDocumentResult r = ImportConfigDocument(fixture("document/" + source), m_data);
        QVERIFY2(r.ok, qPrintable(r.last_error_message));
        QCOMPARE(r.conversion.version, version);
        QCOMPARE(r.conversion.message.value_or(QString()), message);
        // value_or above turns a missing message into an empty text, so this line is what tells
        // the two apart.
        QCOMPARE(r.conversion.message.has_value(), !message.isNull());
        QCOMPARE(r.node_text, source);
        QVERIFY(r.file_name.startsWith(QStringLiteral("Data")) &&
                r.file_name.endsWith(QStringLiteral(".frk")));
        // Exactly one file, and the one named in the result: no working file stays beside it.
        QCOMPARE(dataFiles(), QStringList{r.file_name});
        FRAGKIT_COMPARE_BYTES(readBytes(QDir(m_data).filePath(r.file_name)),
                              readBytes(fixture("document/" + expected)));
    }

    void importRefusesOtherHeadersAndLeavesNoFile_data()
    {
        // Import compares the header exactly: one blank at the end or another letter case is
        // enough to refuse it, though the loader would accept the same file.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("trailing blank") << QByteArray("[Fragkit_6] \r\n");
        QTest::newRow("lower case") << QByteArray("[fragkit_6]\r\n");
        QTest::newRow("version 7") << QByteArray("[Fragkit_7]\r\n0001\xA4\r\n");
        QTest::newRow("empty file") << QByteArray();
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first. One byte, three letters, four control bytes and two zeros make 10.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    }
    void importRefusesOtherHeadersAndLeavesNoFile()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(path("in.frk"), bytes);
        const NewDocumentResult r = ImportConfigDocument(path("in.frk"), m_data);
        QVERIFY(!r.ok);
        QCOMPARE(r.last_error_message, DocumentTexts::kInvalidFile);
        // A refusal must not leave a half-made document in the data folder.
        QVERIFY(dataFiles().isEmpty());
    }

    void importOfHeaderAloneGivesAnEmptyDocument()
    {
        ConfigDocument empty;
        QString error;
        // The source is written by the save itself, so this also shows that import accepts the
        // header that a save writes.
        QVERIFY(SaveConfigDocument(empty, path("exported.frk"), error));
        const NewDocumentResult r = ImportConfigDocument(path("exported.frk"), m_data);
        QVERIFY(r.ok);
        ConfigDocument doc;
        QVERIFY(LoadConfigDocument(doc, QDir(m_data).filePath(r.file_name), error));
        QCOMPARE(doc.totalRows(), 0);
    }

    void importOfUnreadableSourceIsASystemError()
    {
        const NewDocumentResult r = ImportConfigDocument(path("missing.frk"), m_data);
        QVERIFY(!r.ok);
        // Must come before the next line, which dereferences the optional; a failed QVERIFY
        // returns from the test.
        QVERIFY(r.system_error.has_value());
        QVERIFY(r.system_error->generalErrorText().startsWith(QStringLiteral("Error \n")));
        QVERIFY(dataFiles().isEmpty());
    }

    void importIntoMissingDataFolderFailsCleanly()
    {
        const NewDocumentResult r = ImportConfigDocument(fixture("document/version5.frk"), path("NoData"));
        QVERIFY(!r.ok);
        QVERIFY(r.system_error.has_value());
        // The data folder has to exist beforehand; import reports the failure and does not make
        // it.
        QVERIFY(!QFile::exists(path("NoData")));
    }

    // Names are drawn from one generator: a burst of draws within one clock tick
    // still gives different names, and never one that is taken.
    void documentNamesAreFreeAndVary()
    {
        QString error;
        QSet<QString> names;
        for (int i = 0; i < 200; ++i) {
            const auto name = MakeDocumentFileName(m_data, error);
            QVERIFY(name.has_value());
            QVERIFY(!QFile::exists(QDir(m_data).filePath(*name)));
            bool ok = false;
            // Drops the four characters of "Data" in front and the four of ".frk" behind:
            // "Data123.frk" has 11 characters, so three are taken from index 4, giving 123. The
            // checks below then prove that both ends were there and that the middle was a number.
            const int n = name->mid(4, name->size() - 8).toInt(&ok);
            QVERIFY(name->startsWith(QStringLiteral("Data")) && name->endsWith(QStringLiteral(".frk")));
            QVERIFY(ok && n >= 1 && n <= 1000000);
            names.insert(*name);
        }
        // Nothing is created in the loop, so a name may come up again. With a million numbers, 200
        // draws rarely repeat even once; the margin of ten keeps chance from failing the test,
        // while a generator restarted for each draw would fall far below it.
        QVERIFY(names.size() > 190);
    }

    void createCopiesTheTemplate()
    {
        const QString configs = path("configs");
        QDir().mkpath(configs);
        const QByteArray tpl =
            crlf({"[Fragkit_6]", "0002" + X + "set" + X + "sv_fps" + X + "20" + X + "Fps" + X + X});
        writeBytes(QDir(configs).filePath("Default.frk"), tpl);
        const NewDocumentResult first = CreateConfigDocument(QDir(configs).filePath("Default.frk"), m_data);
        // The same template again, while the first copy already lies in the data folder.
        const NewDocumentResult second = CreateConfigDocument(QDir(configs).filePath("Default.frk"), m_data);
        QVERIFY(first.ok && second.ok);
        QCOMPARE(first.node_text, QStringLiteral(">>> New <<<"));
        QCOMPARE(second.node_text, first.node_text);
        // The label is the same for both, so the file name is what tells two new documents apart.
        QVERIFY(first.file_name != second.file_name);
        QCOMPARE(readBytes(QDir(m_data).filePath(first.file_name)), tpl);
    }

    void createReportsABadTemplate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A missing file and an empty one both have no bytes, so a column of its own says whether
        // to write the file. They give different messages.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << false << DocumentTexts::kTemplateMissing;
        // A version that import would convert is refused as a template: it has to be version 6
        // already.
        QTest::newRow("version 5") << QByteArray("[Fragkit_5]\r\n") << true
                                   << DocumentTexts::kTemplateInvalid;
        QTest::newRow("empty") << QByteArray() << true << DocumentTexts::kTemplateInvalid;
    }
    void createReportsABadTemplate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        if (exists)
            writeBytes(path("Default.frk"), bytes);
        const NewDocumentResult r = CreateConfigDocument(path("Default.frk"), m_data);
        QVERIFY(!r.ok);
        QCOMPARE(r.last_error_message, message);
        QVERIFY(dataFiles().isEmpty());
    }

    void messagesReadAsWritten()
    {
        // The wording is spelled out here because the other tests compare with the constants
        // themselves and would not notice a changed text.
        QCOMPARE(DocumentTexts::kTemplateMissing,
                 QStringLiteral("Error \nThe file Default.frk is not found in your Fragkit configs "
                                "directory\nReinstall fragkit"));
        QCOMPARE(DocumentTexts::kCantMakeName,
                 QStringLiteral("Can't make new config files, delete the file Menu.dat and delete all files "
                                "in your data directory"));
    }
};

// No icons or fonts are used here, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TstConfigFile)
#include "tst_ConfigFile.moc"
