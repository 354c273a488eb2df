// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "platform/Cp1252.h"

#include <cstring>

// Reads the program's text files one line at a time. A line ends at CR LF or at
// a lone CR; a lone LF stays part of the line. A final line without its line end
// still counts; an end of line at the very end of the file opens no further line.
class LineReader
{
public:
    explicit LineReader(QIODevice *device);

    // True when no further line can be read, be it the end of the file or a read error.
    bool atEnd();
    // The next line's bytes, without its line end. False at the end.
    bool readRawLine(QByteArray &line);
    // The same without a copy: the view stays valid until the next read.
    bool readLineView(QByteArrayView &line);
    // The next line decoded from Windows-1252.
    bool readLine(QString &line);

    bool hasError() const { return m_error; }
    QString errorString() const;
    int errorNumber() const;

private:
    bool fill();

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    // What a read asks of a device that tells no size: it grows with each read.
    qsizetype m_unsizedPiece;
    bool m_eof = false;
    bool m_error = false;
};

// Writes lines in Windows-1252, each ended with CR LF, into a memory buffer that
// is handed to the device in large pieces; without a device, the buffer keeps
// everything until take().
class LineWriter
{
public:
    explicit LineWriter(QIODevice *device = nullptr);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    void writeLine(QStringView text);
    void writeRawLine(QByteArrayView bytes);
    // Appends to the line being built; endLine() closes it.
    void write(QStringView text) { Cp1252::encodeInto(text, reserve(text.size())); }
    void writeLower(QStringView text);
    void writeRaw(QByteArrayView bytes)
    {
        std::memcpy(reserve(bytes.size()), bytes.data(), std::size_t(bytes.size()));
    }
    void writeByte(char byte) { *reserve(1) = byte; }
    void endLine();

    // For a caller that encodes itself: room for at most n bytes, then done()
    // with the end of what it wrote there (the place itself to write nothing).
    char *room(qsizetype n)
    {
        char *at = reserve(n);
        m_used -= n;
        return at;
    }
    void done(const char *end) { m_used = end - m_buffer.constData(); }

    // Hands everything to the device; false when the device refused any of it.
    bool flush();
    // Without a device: everything written so far, which the writer lets go of.
    QByteArray take();
    bool hasError() const { return m_error; }

private:
    // Room for n more bytes; the returned place counts as written.
    char *reserve(qsizetype n)
    {
        if (m_used + n > m_buffer.size())
            makeRoom(n);
        char *at = m_buffer.data() + m_used;
        m_used += n;
        return at;
    }
    void makeRoom(qsizetype n);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_error = false;
};
