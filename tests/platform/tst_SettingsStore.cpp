// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TestSupport;

// Tests the reading, writing and removal of single keys in an INI file, and the set of typed
// settings that is loaded from and saved to it. The tests of the store work on sections and keys
// and compare the file byte for byte, since lines it does not own must survive. The tests of
// Settings go through load() and save(), which bring in the defaults, the length limits and the
// order of keys. Nearly all of them use one path, which is cleared before each test.
class TstSettingsStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString ini() const { return QDir(m_tmp.path()).filePath(QStringLiteral("Fragkit.ini")); }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a row that writes no file
    // really finds none.
    void init() { QFile::remove(ini()); }

    // Each row asks with the default "20", so an expected "20" means that the key was not found.
    void readsWithDefaultCapacityAndCase_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("expected");
        const QByteArray f =
            "; settings\r\n[Fragkit]\r\nTimeout=1234\r\n  quake3path = /games/q3/ \r\nProxy=\"a b\"\r\n"
            "Empty=\r\n[ColumnHeaders]\r\nServer_Colom_1=1440\r\n[fragkit]\r\nLate=ignored\r\n";
        QTest::newRow("missing file") << QByteArray() << "Fragkit"
                                      << "Timeout" << 3 << "20";
        // The capacity counts characters of the value: "1234" with room for 3 gives "123".
        QTest::newRow("cut to capacity") << f << "Fragkit"
                                         << "Timeout" << 3 << "123";
        // The line has blanks before the key, around the equals sign and at the end. All are
        // trimmed, and both section and key match in any case.
        QTest::newRow("case and blanks") << f << "FRAGKIT"
                                         << "Quake3Path" << 100 << "/games/q3/";
        QTest::newRow("quotes removed") << f << "Fragkit"
                                        << "Proxy" << 100 << "a b";
        // A key with nothing after the equals sign counts as found, so the default applies only
        // when the key is absent.
        QTest::newRow("empty value is not the default") << f << "Fragkit"
                                                        << "Empty" << 100 << "";
        QTest::newRow("missing key") << f << "Fragkit"
                                     << "Port" << 100 << "20";
        QTest::newRow("other section") << f << "ColumnHeaders"
                                       << "server_colom_1" << 100 << "1440";
        QTest::newRow("key in other section") << f << "ColumnHeaders"
                                              << "Timeout" << 100 << "20";
        // "[fragkit]" is the same name as "[Fragkit]" in any case, but only the first section of a
        // name is searched, so Late stays unseen.
        QTest::newRow("second section of the name") << f << "Fragkit"
                                                    << "Late" << 100 << "20";
        QTest::newRow("the first of two equal keys")
            << QByteArray("[Fragkit]\r\nPort=1\r\nport=2\r\n") << "Fragkit"
            << "Port" << 100 << "1";
        QTest::newRow("lf line ends") << QByteArray("[Fragkit]\nA=1\nTimeout=45\n") << "Fragkit"
                                      << "Timeout" << 3 << "45";
        // A lone CR ends a line too, and LF CR is two line ends: "B" is not glued to "A=1".
        QTest::newRow("cr alone, lf cr") << QByteArray("[Fragkit]\rA=1\n\rB=2\r\rTimeout=46") << "Fragkit"
                                         << "Timeout" << 3 << "46";
        // Same bytes as the row before, asked for the key right after the LF CR. If the line end
        // were missed, B would be part of the value of A and the answer would be "20".
        QTest::newRow("the key after lf cr") << QByteArray("[Fragkit]\rA=1\n\rB=2\r\rTimeout=46") << "Fragkit"
                                             << "B" << 3 << "2";
        // The no-break space (0xA0) is a blank as the tab is; a name beyond
        // ASCII matches in any case; a character that is no letter has no case.
        QTest::newRow("no-break spaces")
            << QByteArray("[Fragkit]\r\n\xA0Timeout\t\xA0=\xA0 47\xA0\r\n") << "Fragkit"
            << "Timeout" << 3 << "47";
        // The bytes are Windows-1252: 0xC9 and 0xE9 are the capital and small e acute, so the
        // names match across case, and the value bytes 0x80 and 0x9C come back as the euro sign
        // and the oe ligature.
        QTest::newRow("names beyond ascii")
            << QByteArray("[\xC9t\xE9]\r\nCl\xE9=\x80 \x9C\r\n") << QStringLiteral("\u00E9T\u00C9")
            << QStringLiteral("CL\u00C9") << 100 << QStringLiteral("\u20AC \u0153");
        // "@" (0x40) and "`" (0x60) differ by the same bit as "A" and "a". Folding case by that
        // bit alone would wrongly take the two for one key.
        QTest::newRow("no case but for letters")
            << QByteArray("[Fragkit]\r\nA@=1\r\nTIM\xC9=2\r\n") << "Fragkit"
            << "a`" << 100 << "20";
        // Case folding must not strip the accent: 0xC9 is not an "E", so "time" finds nothing.
        QTest::newRow("no ascii letter beyond ascii") << QByteArray("[Fragkit]\r\nTIM\xC9=2\r\n") << "Fragkit"
                                                      << "time" << 100 << "20";
    }
    void readsWithDefaultCapacityAndCase()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, capacity);
        // An empty column leaves the file out altogether instead of writing one of zero bytes.
        if (!file.isEmpty())
            writeBytes(ini(), file);
        const SettingsStore store(ini());
        QTEST(store.read(section, key, QStringLiteral("20"), capacity), "expected");
    }

    void writeCreatesFileAndSection()
    {
        SettingsStore store(ini());
        QVERIFY(store.write("Fragkit", "Quake3Path", "/games/q3/"));
        QVERIFY(store.write("ColumnHeaders", "Maps_Colom_2", "1500"));
        // Goes back to the first section after a second one exists: the key has to land below
        // Quake3Path, ahead of the blank line that parts the sections, not at the end of the file.
        QVERIFY(store.write("Fragkit", "Grid", "1"));
        FRAGKIT_COMPARE_BYTES(readBytes(ini()),
                              QByteArray("[Fragkit]\r\nQuake3Path=/games/q3/\r\nGrid=1\r\n\r\n"
                                         "[ColumnHeaders]\r\nMaps_Colom_2=1500\r\n"));
    }

    void writeKeepsEveryOtherLine()
    {
        // Holds what a rewrite could easily lose: a comment, a line without an equals sign, a
        // blank line and a byte beyond ASCII.
        writeBytes(ini(), "; keep me\r\n[fragkit]\r\nSave = 0\r\nweird line\r\n\r\n[Other]\r\nx=\xE9\r\n");
        SettingsStore store(ini());
        // The line is replaced where it stands and takes the caller's spelling: "Save = 0" becomes
        // "SAVE=1", without the blanks.
        QVERIFY(store.write("Fragkit", "SAVE", "1"));
        // The value itself is made of equals signs. The stored line is "Sep1====", and reading
        // splits at the first one, which gives "===" back.
        QVERIFY(store.write("Fragkit", "Sep1", "==="));
        // CR and LF each become a space, hence the two spaces in "a  b".
        QVERIFY(store.write("Fragkit", "Proxy", "a\r\nb")); // a line break cannot be stored
        FRAGKIT_COMPARE_BYTES(readBytes(ini()),
                              QByteArray("; keep me\r\n[fragkit]\r\nSAVE=1\r\nweird line\r\nSep1===="
                                         "\r\nProxy=a  b\r\n\r\n[Other]\r\nx=\xE9\r\n"));
        QCOMPARE(store.read("Fragkit", "sep1", {}, 100), QStringLiteral("==="));
        QVERIFY(store.remove("Fragkit", "proxy"));
        QCOMPARE(store.read("Fragkit", "Proxy", "gone", 100), QStringLiteral("gone"));
    }

    void failedWriteKeepsTheFile()
    {
        // The store does not create missing parent folders, so this write has nowhere to go.
        SettingsStore store(QDir(m_tmp.path()).filePath("no/such/folder/Fragkit.ini"));
        ErrorInfo error;
        QVERIFY(!store.write("Fragkit", "Save", "1", &error));
        QVERIFY(!error.description.isEmpty());
    }

    // A settings file that is there but cannot be read (left by another user,
    // say) is not replaced by one holding the new key alone: the write and the
    // removal fail and say why, and the file stays as it was.
    void anUnreadableFileIsNotReplaced()
    {
        if (geteuid() == 0)
            QSKIP("the superuser reads any file: run the suite as a plain user for this case");
        const QByteArray old = "[Fragkit]\r\nQuake3Path=/games/q3\r\nGrid=1\r\n";
        QVERIFY(writeBytes(ini(), old));
        // Write permission alone is the dangerous case: opening the file for writing would succeed
        // and lose the keys that could not be read.
        QVERIFY(QFile::setPermissions(ini(), QFile::WriteOwner));
        SettingsStore store(ini());
        ErrorInfo error;
        QVERIFY(!store.write("Fragkit", "Save", "1", &error));
        QVERIFY(!error.description.isEmpty());
        // Cleared so that the check after the removal cannot pass on the text left by the failed
        // write.
        error = {};
        QVERIFY(!store.remove("Fragkit", "Grid", &error));
        QVERIFY(!error.description.isEmpty());
        // Reading has to be allowed again before the bytes can be compared.
        QVERIFY(QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner));
        FRAGKIT_COMPARE_BYTES(readBytes(ini()), old);
    }

    // No file exists here, so each value checked is the one load() falls back to. Timeout is kept
    // as text, not as a number.
    void settingsDefaults()
    {
        const Settings s = Settings::load(SettingsStore(ini()));
        QCOMPARE(s.Quake3Path, QString());
        QVERIFY(s.Message);
        QVERIFY(!s.Grid);
        QVERIFY(!s.Save);
        QVERIFY(s.Option1);
        QVERIFY(!s.Option2);
        QCOMPARE(s.Access, QStringLiteral("Default"));
        QCOMPARE(s.Timeout, QStringLiteral("20"));
        QCOMPARE(s.Sep1, QString(55, u'-'));
        QCOMPARE(s.Sep2, QString(40, u'-'));
        QCOMPARE(s.CvarString, QStringLiteral("d"));
    }

    // The two options exclude each other. The file may still hold True for both, and then loading
    // turns the first one off. The words are accepted in any case.
    void optionPair_data()
    {
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("exit");
        QTest::newRow("first") << "True"
                               << "False" << true << false;
        QTest::newRow("second") << "False"
                                << "True" << false << true;
        QTest::newRow("both: the second wins") << "True"
                                               << "True" << false << true;
        QTest::newRow("neither") << "False"
                                 << "False" << false << false;
        QTest::newRow("lower case") << "true"
                                    << "false" << true << false;
    }
    void optionPair()
    {
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        SettingsStore store(ini());
        store.write("Fragkit", "Option1", option1);
        store.write("Fragkit", "Option2", option2);
        const Settings s = Settings::load(store);
        QTEST(s.Option1, "minimise");
        QTEST(s.Option2, "exit");
    }

    // write() takes no length, so the limits come in on loading: 101 characters of path become
    // 100, "xy" becomes "x" and "1234" becomes "123".
    void longValuesAreCut()
    {
        SettingsStore store(ini());
        store.write("Fragkit", "Quake3Path", QString(101, u'p'));
        store.write("Fragkit", "CvarString", "xy");
        store.write("Fragkit", "Timeout", "1234");
        const Settings s = Settings::load(store);
        QCOMPARE(s.Quake3Path, QString(100, u'p'));
        QCOMPARE(s.CvarString, QStringLiteral("x"));
        QCOMPARE(s.Timeout, QStringLiteral("123"));
    }

    void saveWritesEveryKeyInOrder()
    {
        // The fields not set below keep the defaults of a fresh object, which is why Message=1,
        // Access=Default and Timeout=20 turn up in the file.
        Settings s;
        s.Quake3Path = "/q3/";
        s.Grid = true;
        s.Option1 = false;
        s.Option2 = true;
        // Differs on purpose from the default "d": it must be written as an empty key, because a
        // key left out would load as "d" again.
        s.CvarString = "";
        SettingsStore store(ini());
        QVERIFY(s.save(store));
        // Flags are stored in two forms: Message, Grid and Save as 1 or 0, the two options as True
        // or False.
        FRAGKIT_COMPARE_BYTES(
            readBytes(ini()),
            QByteArray("[Fragkit]\r\nQuake3Path=/q3/\r\nMessage=1\r\nGrid=1\r\nSave=0\r\n"
                       "Option1=False\r\nOption2=True\r\nAccess=Default\r\nTimeout=20\r\nProxy=\r\n"
                       "Port=\r\nSep1=-------------------------------------------------------\r\n"
                       "Sep2=----------------------------------------\r\nCvarString=\r\n"));
        const Settings again = Settings::load(store);
        QCOMPARE(again.CvarString, QString()); // an empty letter stays empty
        QVERIFY(again.Grid && again.Option2 && !again.Option1);
    }
};

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_SettingsStore.moc"
