// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QTest>

// A buffer that, as a stream, tells no size (as the files of /proc do) and
// keeps the size of the first read asked of it.
class StreamBuffer : public QBuffer
{
public:
    // QBuffer keeps the pointer and does not copy the bytes, so the array has to outlive this
    // object.
    StreamBuffer(QByteArray *bytes, bool stream)
        : QBuffer(bytes)
        , m_stream(stream)
    {
    }
    qint64 size() const override { return m_stream ? 0 : QBuffer::size(); }
    // -1 means that nothing has been read yet.
    qint64 firstRead = -1;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Only the first request is kept; the sizes of later ones are of no interest to the test.
        if (firstRead < 0)
            firstRead = maxSize;
        return QBuffer::readData(data, maxSize);
    }

private:
    bool m_stream;
};

class TstTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers all the byte values, so it also proves that no two bytes decode to the same
    // character. Text that came from a file can thus be written back unchanged.
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(Cp1252::encode(text), all);
    }

    void decodesWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("set") << QStringLiteral("set");
        QTest::newRow("separator") << QByteArray("\xA4") << QStringLiteral("\u00A4");
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("\u20AC");
        QTest::newRow("quotes") << QByteArray("\x93x\x94") << QStringLiteral("\u201Cx\u201D");
        // Windows-1252 gives this byte no character. It becomes the control character of the same
        // number, which keeps it distinct and lets it go back to 0x81.
        QTest::newRow("undefined 0x81") << QByteArray("\x81") << QStringLiteral("\u0081");
        QTest::newRow("latin-1 range") << QByteArray("\xE9\xFF") << QStringLiteral("\u00E9\u00FF");
    }
    void decodesWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Cp1252::decode(bytes), text);
        QCOMPARE(Cp1252::encode(text), bytes);
    }

    void unrepresentableCharactersBecomeQuestionMarks()
    {
        // Encoding replaces the Cyrillic letter without an error, one question mark for one
        // character. A caller that must not lose text asks canEncode() first.
        QCOMPARE(Cp1252::encode(QStringLiteral("a\u0416b")), QByteArray("a?b"));
        QVERIFY(!Cp1252::canEncode(QStringLiteral("\u0416")));
        QVERIFY(!Cp1252::canEncode(QChar(0x80))); // 0x80 is the euro sign, not U+0080
        QVERIFY(Cp1252::canEncode(QStringLiteral("\u20AC \u00A4")));
    }

    // Here CR ends a line, together with an LF that follows it, while an LF alone is ordinary
    // content. This differs from the settings file, where a lone LF ends a line too.
    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("empty file") << QByteArray() << L{};
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
        QTest::newRow("lone cr") << QByteArray("a\rb") << L{"a", "b"};
        QTest::newRow("lone lf stays") << QByteArray("a\nb\r\n") << L{"a\nb"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << L{"a", "b"};
        // The last line end closes "x" and opens no further line, so the result has three lines,
        // not four.
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << L{"", "", "x"};
        // The first CR is not followed by an LF and ends "a" by itself; the CR LF after it then
        // ends an empty line.
        QTest::newRow("cr then crlf") << QByteArray("a\r\r\n") << L{"a", ""};
        // The LF comes before the CR, so it stays in the first line and the CR alone ends that
        // line.
        QTest::newRow("lf cr") << QByteArray("a\n\rb") << L{"a\n", "b"};
        // The lengths are given because a QByteArray made from a plain literal would stop at the
        // zero byte.
        QTest::newRow("nul bytes") << QByteArray("a\0b\r\n", 5) << L{QByteArray("a\0b", 3)};
    }
    void splitsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LineReader reader(&buffer);
        QList<QByteArray> read;
        QByteArray line;
        while (reader.readRawLine(line))
            read.append(line);
        QCOMPARE(read, lines);
        QVERIFY(reader.atEnd());
    }

    // A CR LF split across two reads of the device is still one line end, and
    // a line longer than one read comes back whole: from a device of known size
    // (read to its end in pieces of a chunk) and from a stream (read in pieces
    // of 4 KiB, 8 KiB, ... up to a chunk).
    void linesAcrossReadBoundaries_data()
    {
        QTest::addColumn<int>("firstLength");
        QTest::addColumn<bool>("stream");
        // A chunk is 65536 bytes. With 65535 the CR is the last byte of the first read and the LF
        // the first of the next; with 65534 both fit in the first read, and with 65536 both fall
        // in the second.
        for (int n : {65535, 65536, 65534, 1 << 20})
            QTest::addRow("file %d", n) << n << false;
        // The same around the smaller reads of a stream: 4095 puts the CR at the end of the first
        // 4096 bytes, and 4096 + 8191 puts it at the end of the second read, of 8192.
        for (int n : {4095, 4096, 4094, 4096 + 8191, 4096 + 8192, (1 << 16) * 3 - 1, 1 << 20})
            QTest::addRow("stream %d", n) << n << true;
    }
    void linesAcrossReadBoundaries()
    {
        QFETCH(int, firstLength);
        QFETCH(bool, stream);
        QByteArray bytes(firstLength, 'x');
        bytes.append("\r\nnext\r\n");
        StreamBuffer buffer(&bytes, stream);
        buffer.open(QIODevice::ReadOnly);
        LineReader reader(&buffer);
        QByteArray line;
        QVERIFY(reader.readRawLine(line));
        QCOMPARE(line.size(), firstLength);
        QVERIFY(reader.readRawLine(line));
        QCOMPARE(line, QByteArray("next"));
        QVERIFY(!reader.readRawLine(line));
        // The text after the long line adds 8 bytes, so even the shortest file row has 65542 and
        // the smaller value is the full chunk of 65536. A stream, which tells no size, starts with
        // 4096.
        QCOMPARE(buffer.firstRead, stream ? 4096 : std::min<qint64>(bytes.size() + 1, 1 << 16));
    }

    void writesCrLfInWindows1252()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the writer's life before the bytes are compared. flush() is
            // called by hand because its result tells whether the writing worked.
            LineWriter writer(&buffer);
            writer.writeLine(QStringLiteral("a\u00A4\u20AC"));
            // write() adds no line end, so the two pieces join to "bc" until endLine() closes the
            // line.
            writer.write(QStringLiteral("b"));
            writer.write(QStringLiteral("c"));
            writer.endLine();
            // An empty string still makes a line, which is the bare CR LF at the end of the
            // expected bytes.
            writer.writeLine(QString());
            QVERIFY(writer.flush());
        }
        QCOMPARE(bytes, QByteArray("a\xA4\x80\r\nbc\r\n\r\n"));
    }
};

QTEST_GUILESS_MAIN(TstTextFile)
#include "tst_TextFile.moc"
