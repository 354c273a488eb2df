// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/LoadTGA.h"

#include <QFile>

#include <array>
#include <cstring>

namespace {

// Reads a size-limited file and decodes TGA data into a list of RGB32 pixels, top row first. The
// decoder takes the header fields, skips the ID text, loads or skips the colour map, and checks
// that the remaining bytes could fill the claimed size before it allocates the picture. Raw and
// run-length data then fill the same buffer, and the member m_pixels receives it only at the end,
// so a refused file leaves the pixel list empty.
constexpr int kHeaderSize = 18;
// An 8-bit pixel is an index from 0 to 255, so a table of this size needs no bounds check on
// lookup.
constexpr int kMaxColours = 256;

// A pixel as Qt's RGB32 images hold it.
constexpr quint32 rgb(int r, int g, int b)
{
    return 0xff000000u | (quint32(r & 0xff) << 16) | (quint32(g & 0xff) << 8) | quint32(b & 0xff);
}

// TGA numbers are little-endian: bytes 0x40 0x01 give 0x0140, or 320.
quint16 word(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

// Converts one stored pixel. The caller must have made sure that depth / 8 bytes are there to read
// at p.
quint32 pixelOf(const uchar *p, int depth, const std::array<quint32, kMaxColours> &map)
{
    switch (depth) {
    case 8:
        return map[p[0]];
    case 16: {
        // Five bits each for red, green and blue, with the top bit ignored. Scaling by 255 / 31
        // maps 31 to 255 and 16 to 131.
        const quint16 v = word(p);
        const int r = (v >> 10) & 31;
        const int g = (v >> 5) & 31;
        const int b = v & 31;
        return rgb(r * 255 / 31, g * 255 / 31, b * 255 / 31);
    }
    default: // 24 and 32: blue, green, red (and alpha, dropped)
        return rgb(p[2], p[1], p[0]);
    }
}

} // namespace

QString LoadTGA::tooLargeText()
{
    return QStringLiteral("the file is larger than %1 MiB").arg(kMaxFile / (1024 * 1024));
}

// Returns the whole file or nullopt with a reason. The size is tested before reading and again on
// what was read.
std::optional<QByteArray> LoadTGA::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > kMaxFile) {
        if (error)
            *error = tooLargeText();
        return std::nullopt;
    }
    // One byte more than taken tells a file too large that says a smaller size.
    QByteArray bytes = file.read(kMaxFile + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > kMaxFile) {
        if (error)
            *error = tooLargeText();
        return std::nullopt;
    }
    return bytes;
}

// The old pixels are cleared first, because a failed read returns before decode would do it.
bool LoadTGA::load(const QString &path, QString *error)
{
    m_pixels.clear();
    const std::optional<QByteArray> bytes = readFile(path, error);
    if (!bytes)
        return false;
    return decode(*bytes, error);
}

// Adds one general message to the plain decode, whatever the cause of the refusal; error is left
// alone on success.
bool LoadTGA::decode(const QByteArray &bytes, QString *error)
{
    if (decode(bytes))
        return true;
    if (error)
        *error = QStringLiteral("not a TGA picture this program can read");
    return false;
}

// Judges the type and depth left by the last header decoded. decode doesn't consult it.
bool LoadTGA::IsTGA() const
{
    const bool type = m_type == 1 || m_type == 2 || m_type == 3 || m_type == 9 || m_type == 10 ||
                      m_type == 11 || m_type == 32 || m_type == 33;
    return type && (m_depth == 8 || m_depth == 16 || m_depth == 24 || m_depth == 32);
}

// Width, height, type and depth are overwritten even when the picture is then refused, so only the
// return value or the pixels tell success.
bool LoadTGA::decode(const QByteArray &bytes)
{
    m_pixels.clear();
    if (bytes.size() < kHeaderSize)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    const int idLength = data[0];
    const int mapType = data[1];
    m_type = data[2];
    const int mapLength = word(data + 5);
    const int mapEntryBits = data[7];
    m_width = word(data + 12);
    m_height = word(data + 14);
    m_depth = data[16];
    // When set, the first row in the file is the top one; when clear, it is the bottom one.
    const bool topFirst = data[17] & 0x20; // bit 4, right to left, is not looked at
    if (m_depth != 8 && m_depth != 16 && m_depth != 24 && m_depth != 32)
        return false;
    if (m_width == 0 || m_height == 0 || m_width > kMaxSide || m_height > kMaxSide)
        return false;

    qsizetype pos = kHeaderSize + idLength;
    std::array<quint32, kMaxColours> colours{};
    // An index beyond a short colour map thus yields opaque black.
    colours.fill(rgb(0, 0, 0));
    if (mapType == 1) {
        // Entry bits are rounded up to whole bytes: 15 bits take 2, 24 bits take 3, so 256 entries
        // of 24 bits take 768 bytes.
        const qsizetype mapBytes = qsizetype(mapLength) * ((mapEntryBits + 7) / 8);
        if (pos + mapBytes > size)
            return false;
        if (m_depth == 8) {
            // Only a colour map of 24-bit entries, of at most 256 of them, is accepted.
            if (mapEntryBits != 24 || mapLength > kMaxColours)
                return false;
            for (int i = 0; i < mapLength; ++i) {
                const uchar *e = data + pos + 3 * i;
                colours[i] = rgb(e[2], e[1], e[0]);
            }
        }
        // At other depths the map isn't used, but its bytes still have to be stepped over to reach
        // the pixels.
        pos += mapBytes;
    } else if (m_depth == 8) {
        // Without a map an 8-bit index has no colour, so such pictures are refused, greyscale ones
        // included.
        return false;
    }
    // A long ID text can point past the end; available below would then be negative.
    if (pos > size)
        return false;

    const int bytesPerPixel = m_depth / 8;
    const qsizetype pixels = qsizetype(m_width) * m_height;
    const qsizetype available = size - pos;
    const bool rle = Compressed();
    // Refuse a size that the bytes there are could never fill.
    if (rle) {
        // The shortest packet is a header byte and one pixel, and it yields at most 128 pixels.
        // The division rounds up: 10 bytes at 24 bits give (10 + 3) / 4 = 3 packets, so at most
        // 384 pixels.
        const qsizetype packets = (available + bytesPerPixel) / (1 + bytesPerPixel);
        if (pixels > packets * 128)
            return false;
    } else if (pixels * bytesPerPixel > available) {
        return false;
    }
    // Starts black, so run-length data that ends early leaves the rest black and still counts as
    // decoded.
    QList<quint32> image(pixels, rgb(0, 0, 0));

    // Rows are filled in file order; the descriptor decides where each goes.
    int row = 0;
    int column = 0;
    auto lineOf = [&](int r) {
        // With 4 rows stored bottom first, file row 0 goes to picture row 3.
        return image.data() + qsizetype(topFirst ? r : m_height - 1 - r) * m_width;
    };
    quint32 *line = lineOf(0);
    auto put = [&](quint32 colour) {
        line[column] = colour;
        if (++column == m_width) {
            column = 0;
            // After the last pixel line stays where it is, so no pointer outside the picture is
            // formed.
            if (++row < m_height)
                line = lineOf(row);
        }
    };
    const uchar *p = data + pos;
    const uchar *end = data + size;
    // The size check above guarantees every byte these loops read, so they test no bounds.
    if (!rle) {
        for (int r = 0; r < m_height; ++r) {
            quint32 *out = lineOf(r);
            switch (m_depth) {
            case 8:
                for (int x = 0; x < m_width; ++x)
                    out[x] = colours[p[x]];
                break;
            case 16:
                for (int x = 0; x < m_width; ++x)
                    out[x] = pixelOf(p + 2 * x, 16, colours);
                break;
            default:
                for (int x = 0; x < m_width; ++x) {
                    const uchar *q = p + x * bytesPerPixel;
                    out[x] = rgb(q[2], q[1], q[0]);
                }
            }
            p += qsizetype(m_width) * bytesPerPixel;
        }
    } else {
        // Packets may cross rows; decoding stops when the picture is full or the data ends.
        qsizetype done = 0;
        while (done < pixels && p < end) {
            const int header = *p++;
            // The low seven bits hold the count less one: 0x85 repeats one colour 6 times, 0x05 is
            // followed by 6 separate pixels. The count is cut to the room left, which keeps put
            // inside the picture.
            const int count = int(qMin<qsizetype>((header & 0x7F) + 1, pixels - done));
            if (header & 0x80) {
                if (end - p < bytesPerPixel)
                    break;
                const quint32 colour = pixelOf(p, m_depth, colours);
                p += bytesPerPixel;
                for (int i = 0; i < count; ++i)
                    put(colour);
                done += count;
            } else {
                for (int i = 0; i < count; ++i) {
                    if (end - p < bytesPerPixel)
                        break;
                    put(pixelOf(p, m_depth, colours));
                    p += bytesPerPixel;
                    ++done;
                }
                // The break above leaves only the inner loop. This one ends the decoding, as fewer
                // bytes than one pixel can't hold another packet.
                if (end - p < bytesPerPixel && done < pixels)
                    break;
            }
        }
    }
    m_pixels = std::move(image);
    return true;
}
