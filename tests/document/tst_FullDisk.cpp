// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer of the program on a disk that fills up part-way through: the
// failure reaches the caller, a safely written file keeps its old contents
// whole, and no failure is reported as success.
#include "cli/FragkitCli.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "launch/WriteServerConfig.h"
#include "platform/GameFolder.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "support/FailingWrites.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// Separates the fields of a document line.
const QString X = QStringLiteral("\u00A4");
// Lies below the size of the big document and of the 200 KB copy, so that a write starts normally
// and fails on the way.
constexpr qint64 kLimit = 64 * 1024;

// A document of about 150 KB, well past the limit, in version 6 or 5.
QByteArray bigDocument(const char *header = "[Fragkit_6]")
{
    QStringList lines{QString::fromLatin1(header)};
    // The header decides the row format: version 6 rows begin with "0004" and the separator,
    // version 5 rows with "Game_Item=". QByteArrayView compares the characters, where comparing
    // the bare pointers would compare addresses.
    const QString prefix = QByteArrayView(header) == "[Fragkit_6]" ? "0004" + X : QStringLiteral("Game_Item=");
    for (int i = 0; i < 2000; ++i)
        lines.append(prefix + "set" + X + "g_cvar" + QString::number(i) + X + "1" + X +
                     "A description long enough to fill the disk" + X + X);
    return crlf(lines);
}

// Stands in the target before a write that must fail. Finding exactly these bytes afterwards
// proves the target was neither truncated nor partly replaced.
const QByteArray kOld = "old contents\r\n";

} // namespace

// Two helpers play the full disk. ShortWriteDevice takes a given number of bytes and serves code
// that writes to a device it is handed; FileSizeLimit serves code that opens its own files. The
// limit sits in its own braces so that it ends before the results are examined, and input files
// are written before it begins.
class TstFullDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    // Runs before each test and each data row. Removing the folder takes the temporary directory
    // itself away too; mkpath then brings it back together with Data.
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(path("Data"));
    }

    // The line has 28 characters and the device takes 10. The failure must show in the result of
    // flush() and also remain readable through hasError().
    void lineWriterReportsAShortWrite()
    {
        ShortWriteDevice device(10);
        LineWriter writer(&device);
        writer.writeLine(u"a line longer than ten bytes");
        QVERIFY(!writer.flush());
        QVERIFY(writer.hasError());
        QCOMPARE(device.written.size(), 10);
    }

    void conversionReportsATargetThatFills_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("version 6") << QByteArray("[Fragkit_6]");
        QTest::newRow("version 5") << QByteArray("[Fragkit_5]");
    }
    void conversionReportsATargetThatFills()
    {
        QFETCH(QByteArray, header);
        QBuffer source;
        source.setData(bigDocument(header.constData()));
        source.open(QIODevice::ReadOnly);
        ShortWriteDevice target(1000);
        const DocumentConversion conversion = ConvertConfigDocument(source, target);
        // The version is still filled in when the target fails, so a known version alone does not
        // mean that the conversion succeeded; write_failed has to be checked as well.
        QCOMPARE(conversion.version, header == "[Fragkit_6]" ? 6 : 5);
        QVERIFY(conversion.write_failed);
    }

    // The document is read in full first, so the failure can only come from writing it.
    void documentWriterReportsATargetThatFills()
    {
        ConfigDocument document;
        QBuffer source;
        source.setData(bigDocument());
        source.open(QIODevice::ReadOnly);
        QString error;
        QVERIFY(ReadConfigDocument(document, source, QStringLiteral("big"), error));
        ShortWriteDevice target(1000);
        QVERIFY(!WriteConfigDocument(document, target));
    }

    void saveKeepsTheOldDocument()
    {
        ConfigDocument document;
        writeBytes(path("big.frk"), bigDocument());
        QString error;
        QVERIFY(LoadConfigDocument(document, path("big.frk"), error));
        writeBytes(path("Data/Data1.frk"), kOld);
        {
            // Set only after the big file has been written and loaded, since the limit would hit
            // the test's own preparation too.
            FileSizeLimit limit(kLimit);
            QVERIFY(!SaveConfigDocument(document, path("Data/Data1.frk"), error));
        }
        QVERIFY2(error.startsWith(DocumentTexts::kCantSave + QStringLiteral("\n\n")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Data1.frk")), qPrintable(error));
        QCOMPARE(readBytes(path("Data/Data1.frk")), kOld);
        // Data1.frk must be the only file in the folder: a failed save may not leave a
        // half-written file beside it.
        QCOMPARE(QDir(path("Data")).entryList(QDir::Files), QStringList{"Data1.frk"});
    }

    // Unlike a save, these two make a new file. There are no old contents to keep, so after a
    // failure the Data folder has to be empty.
    void importAndCreateLeaveNoDataFile_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("import") << false;
        QTest::newRow("create from the template") << true;
    }
    void importAndCreateLeaveNoDataFile()
    {
        QFETCH(bool, create);
        writeBytes(path("big.frk"), bigDocument());
        NewDocumentResult result;
        {
            FileSizeLimit limit(kLimit);
            result = create ? CreateConfigDocument(path("big.frk"), path("Data"))
                            : ImportConfigDocument(path("big.frk"), path("Data"));
        }
        QVERIFY(!result.ok);
        QVERIFY(result.system_error);
        QVERIFY2(result.system_error->generalErrorText().startsWith(QStringLiteral("Error \n")),
                 qPrintable(result.system_error->generalErrorText()));
        QVERIFY(QDir(path("Data")).entryList(QDir::Files).isEmpty());
    }

    // The source is a version 5 document. A failure must give exit code 1, name the target on the
    // error stream and leave the target's old bytes in place.
    void cliImportKeepsTheTargetAndFails()
    {
        writeBytes(path("big.frk"), bigDocument("[Fragkit_5]"));
        writeBytes(path("target.frk"), kOld);
        QString out;
        QString err;
        int code;
        {
            QTextStream o(&out);
            QTextStream e(&err);
            CliContext context;
            // An empty environment, together with --home inside the temporary folder, keeps the
            // settings of the machine running the tests out of the result.
            context.environment = QProcessEnvironment();
            FileSizeLimit limit(kLimit);
            code = runFragkitCli({"--home", path("home"), "import", path("big.frk"), "--out", path("target.frk")},
                                 o, e, context);
        }
        QCOMPARE(code, 1);
        QVERIFY2(err.contains(QStringLiteral("target.frk")), qPrintable(err));
        QCOMPARE(readBytes(path("target.frk")), kOld);
    }

    void treeFileAndSettingsFileKeepTheirOldContents()
    {
        ModTree tree = ModTree::defaultTree();
        for (int i = 0; i < 2000; ++i)
            tree.addMod(QStringLiteral("A MOD with a long enough name %1").arg(i), QStringLiteral("mod%1").arg(i));
        writeBytes(path("Menu.dat"), kOld);
        writeBytes(path("Fragkit.ini"), kOld);
        SettingsStore store(path("Fragkit.ini"));
        ErrorInfo treeError;
        ErrorInfo storeError;
        {
            // A much smaller limit than kLimit is enough: the tree holds 2004 MODs and the setting
            // alone is 5000 characters long.
            FileSizeLimit limit(1000);
            QVERIFY(!WriteModTree(tree, path("Menu.dat"), &treeError));
            QVERIFY(!store.write(SettingsStore::kMainSection, QStringLiteral("Sep1"), QString(5000, u'-'),
                                 &storeError));
        }
        QVERIFY(treeError.component.endsWith(QStringLiteral("Menu.dat")));
        QVERIFY(storeError.component.endsWith(QStringLiteral("Fragkit.ini")));
        QCOMPARE(readBytes(path("Menu.dat")), kOld);
        QCOMPARE(readBytes(path("Fragkit.ini")), kOld);
    }

    // Each row picks the file that must fail. With sv_punkbuster at 0 that is the server config,
    // with 1 it is the PunkBuster config.
    void generatorReportsEachFileItCouldNotWrite_data()
    {
        QTest::addColumn<bool>("punkBuster");
        QTest::addColumn<QString>("file");
        QTest::newRow("Fragkit.cfg") << false << kServerConfigFile;
        QTest::newRow("pbsv.cfg") << true << kPunkBusterConfigFile;
    }
    void generatorReportsEachFileItCouldNotWrite()
    {
        QFETCH(bool, punkBuster);
        QFETCH(QString, file);
        ConfigDocument document;
        document.section(SectionId::CommandLine)
            ->insertAt(1, CvarRow{"+set", "sv_punkbuster", punkBuster ? "1" : "0", "", "", ""});
        // Both sections are filled in both cases, so the switch is the only difference between the
        // rows. Inserting at i appends, as positions start at 1.
        for (int i = 1; i <= 6000; ++i) {
            document.section(SectionId::Server)
                ->insertAt(i, CvarRow{"set", QStringLiteral("sv_x%1").arg(i), "1", "", "", ""});
            document.section(SectionId::pb)->insertAt(i, CvarRow{"set", QStringLiteral("pb_x%1").arg(i), "1", "", "", ""});
        }
        document.section(SectionId::Maps)->insertAt(1, MapRow{"q3dm17", "15", "30", "0", "FFA"});
        ServerConfigInput input;
        input.document = &document;
        input.current_mod_dir = QStringLiteral("baseq3");
        input.output_folder = m_tmp.path();
        // The last config written stays whole, and nothing is left beside it.
        QVERIFY(writeBytes(path(file), kOld));
        ServerConfigResult result;
        {
            FileSizeLimit limit(kLimit);
            result = WriteServerConfig(input);
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.last_error_message, kConfigFileError);
        QVERIFY(result.system_error);
        // The message is the same for both files; only the component tells which one could not be
        // written.
        QVERIFY2(result.system_error->component.endsWith(file), qPrintable(result.system_error->component));
        QCOMPARE(readBytes(path(file)), kOld);
        // Looks for names that go on after ".cfg.", as a temporary file named after its target
        // would. Hidden files are listed too, so that one starting with a dot is not missed.
        QCOMPARE(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".cfg.")), QStringList());
    }

    void copyIntoTheGameFolderKeepsTheOldCopy()
    {
        QByteArray big(200 * 1024, 'x');
        writeBytes(path("Fragkit.cfg"), big);
        QDir().mkpath(path("game/baseq3"));
        writeBytes(path("game/baseq3/Fragkit.cfg"), kOld);
        bool copied;
        {
            FileSizeLimit limit(kLimit);
            copied = GameFolder::copyReplacing(path("Fragkit.cfg"), path("game/baseq3/Fragkit.cfg"));
        }
        QVERIFY(!copied);
        QCOMPARE(readBytes(path("game/baseq3/Fragkit.cfg")), kOld);
        QCOMPARE(QDir(path("game/baseq3")).entryList(QDir::Files), QStringList{"Fragkit.cfg"});
        // The same copy succeeds once the limit is gone. This shows that the limit caused the
        // refusal above and that an existing target does get replaced.
        QVERIFY(GameFolder::copyReplacing(path("Fragkit.cfg"), path("game/baseq3/Fragkit.cfg")));
        QCOMPARE(readBytes(path("game/baseq3/Fragkit.cfg")), big);
    }
};

QTEST_GUILESS_MAIN(TstFullDisk)
#include "tst_FullDisk.moc"
