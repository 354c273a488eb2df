// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"

#include <algorithm>
#include <utility>

#include "platform/Cp1252.h"

#include <QFileDevice>

namespace {
constexpr qsizetype kChunk = 1 << 16;
// A writer's buffer starts small and doubles up to a chunk: a short file costs little.
constexpr qsizetype kFirst = 1 << 12;
}

LineReader::LineReader(QIODevice *device)
    : m_device(device)
    , m_unsizedPiece(kFirst)
{
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    // A file or buffer of known size is read in pieces no larger than what is
    // left of it (and one byte more, to see its end). A stream, or a file that
    // tells no size (as /proc's do), is read in pieces that start small and
    // double up to a chunk: an empty or short one costs little.
    qsizetype piece;
    if (!m_device->isSequential() && m_device->size() > 0) {
        piece = qsizetype(qBound<qint64>(1, m_device->bytesAvailable() + 1, kChunk));
    } else {
        piece = m_unsizedPiece;
        m_unsizedPiece = std::min(2 * m_unsizedPiece, kChunk);
    }
    m_buffer.resize(old + piece);
    const qint64 got = m_device->read(m_buffer.data() + old, piece);
    if (got <= 0) {
        m_buffer.resize(old);
        m_eof = true;
        if (got < 0)
            m_error = true;
        return false;
    }
    m_buffer.resize(old + qsizetype(got));
    return true;
}

bool LineReader::atEnd()
{
    while (m_pos >= m_buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}

bool LineReader::readRawLine(QByteArray &line)
{
    QByteArrayView view;
    if (!readLineView(view))
        return false;
    line = view.toByteArray();
    return true;
}

bool LineReader::readLineView(QByteArrayView &line)
{
    if (atEnd())
        return false;
    qsizetype searchFrom = m_pos;
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', searchFrom);
        if (cr >= 0) {
            // A CR as the last byte of the buffer may be the first half of CR LF.
            if (cr + 1 == m_buffer.size() && !m_eof) {
                const qsizetype offset = cr - m_pos;
                fill();
                searchFrom = m_pos + offset;
                continue;
            }
            line = QByteArrayView(m_buffer.constData() + m_pos, cr - m_pos);
            m_pos = cr + 1;
            if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n')
                ++m_pos;
            return true;
        }
        const qsizetype scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            line = QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            return true;
        }
        searchFrom = m_pos + scanned;
    }
}

bool LineReader::readLine(QString &line)
{
    QByteArrayView raw;
    if (!readLineView(raw))
        return false;
    line.clear();
    Cp1252::appendDecoded(line, raw);
    return true;
}

QString LineReader::errorString() const
{
    return m_device->errorString();
}

int LineReader::errorNumber() const
{
    if (auto *file = qobject_cast<QFileDevice *>(m_device))
        return int(file->error());
    return 0;
}

LineWriter::LineWriter(QIODevice *device)
    : m_device(device)
    , m_buffer(kFirst, Qt::Uninitialized)
{
}

LineWriter::~LineWriter()
{
    flush();
}

void LineWriter::makeRoom(qsizetype n)
{
    // Doubled: without a device to any size, with one up to a chunk, which is
    // then handed over whenever it is full.
    if (!m_device || m_used + n <= kChunk) {
        m_buffer.resize(std::max(m_buffer.size() * 2, m_used + n));
        return;
    }
    flush();
    if (n > m_buffer.size())
        m_buffer.resize(n);
}

void LineWriter::writeLower(QStringView text)
{
    if (Cp1252::isAscii(text))
        Cp1252::encodeAsciiLowerInto(text, reserve(text.size()));
    else
        write(text.toString().toLower());
}

void LineWriter::endLine()
{
    writeRaw("\r\n");
}

void LineWriter::writeLine(QStringView text)
{
    write(text);
    endLine();
}

void LineWriter::writeRawLine(QByteArrayView bytes)
{
    writeRaw(bytes);
    endLine();
}

QByteArray LineWriter::take()
{
    Q_ASSERT(!m_device);
    m_buffer.truncate(m_used);
    m_used = 0;
    return std::exchange(m_buffer, QByteArray());
}

bool LineWriter::flush()
{
    if (!m_device)
        return true;
    // A disk that fills up takes part of a write without a word; the write of
    // the rest then fails with the system's reason, which the device keeps.
    qsizetype done = 0;
    while (done < m_used && !m_error) {
        const qint64 written = m_device->write(m_buffer.constData() + done, m_used - done);
        if (written <= 0)
            m_error = true;
        else
            done += qsizetype(written);
    }
    m_used = 0;
    return !m_error;
}
