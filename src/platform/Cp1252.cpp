// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cp1252.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 0x80-0x9F; the undefined positions hold their own C1 code.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80-0x9F goes through the table: 0x80 is entry 0 and gives U+20AC, while 0xE9 stays
// U+00E9.
constexpr char16_t toUnicode(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

// -1 when the character has no byte.
int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The position found is the byte: U+20AC at entry 0 gives 0x80, and U+0081 at entry 1 gives
    // 0x81. U+0080 is not in the table, so it has no byte.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

// Characters below 0x80 and from 0xA0 to 0xFF are the same in both directions.
// These copy such a run, eight characters at a time where the processor allows,
// and return how far they got.
qsizetype plainRunToBytes(const char16_t *src, qsizetype n, char *dst)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // SSE2 has no unsigned comparison; a saturating subtraction that leaves zero shows that a
    // value is at most the limit.
    const __m128i zero = _mm_setzero_si128();
    const __m128i max7F = _mm_set1_epi16(0x7F);
    const __m128i baseA0 = _mm_set1_epi16(0xA0);
    const __m128i span5F = _mm_set1_epi16(0x5F);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(v, max7F), zero);
        // The first subtraction wraps, so characters below 0xA0 turn large and fail: 0x41 becomes
        // 0xFFA1, while 0xFF becomes 0x5F and passes.
        const __m128i latin = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, baseA0), span5F), zero);
        // Each character has two mask bits, so 0xFFFF means all eight are plain. Otherwise the
        // loop below copies the plain start of this block and stops at the exact character.
        if (_mm_movemask_epi8(_mm_or_si128(ascii, latin)) != 0xFFFF)
            break;
        // Every value is at most 0xFF here, so packing saturates nothing; only the low eight bytes
        // are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n && (src[i] < 0x80 || (src[i] >= 0xA0 && src[i] <= 0xFF)); ++i)
        dst[i] = char(src[i]);
    return i;
}

qsizetype plainRunToChars(const unsigned char *src, qsizetype n, char16_t *dst)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i base80 = _mm_set1_epi8(char(0x80));
    const __m128i span1F = _mm_set1_epi8(0x1F);
    for (; i + 8 <= n; i += 8) {
        // Loads eight bytes, not sixteen, so nothing past src + n is read.
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + i));
        const __m128i c1 = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, base80), span1F), zero);
        if (_mm_movemask_epi8(c1) & 0xFF)
            break;
        // Interleaving with zero bytes widens each byte to a little-endian 16-bit unit: 0x41
        // becomes 0x0041.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_unpacklo_epi8(v, zero));
    }
#endif
    for (; i < n && (src[i] < 0x80 || src[i] >= 0xA0); ++i)
        dst[i] = char16_t(src[i]);
    return i;
}

} // namespace

namespace Cp1252 {

void appendDecoded(QString &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    // The pointer is taken after the resize, which may move the data.
    decodeInto(bytes, reinterpret_cast<char16_t *>(out.data()) + start);
}

void decodeInto(QByteArrayView bytes, char16_t *dst)
{
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Copies a plain run, then converts the one character that stopped it; the loop's own step
        // passes that one. A run that reaches the end must leave first, or src[n] would be read.
        i += plainRunToChars(src + i, n - i, dst + i);
        if (i == n)
            break;
        dst[i] = toUnicode(src[i]);
    }
}

QString decode(QByteArrayView bytes)
{
    // Made at its exact size: a resize would give it room to grow that it never uses.
    QString out(bytes.size(), Qt::Uninitialized);
    decodeInto(bytes, reinterpret_cast<char16_t *>(out.data()));
    return out;
}

void encodeInto(QStringView text, char *dst)
{
    const qsizetype n = text.size();
    const char16_t *src = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        i += plainRunToBytes(src + i, n - i, dst + i);
        if (i == n)
            break;
        const int b = toByte(src[i]);
        dst[i] = b < 0 ? '?' : char(b);
    }
}

void appendEncoded(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    encodeInto(text, out.data() + start);
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The text must pass isAscii first: the cast keeps just the low byte, so U+0141 would come out as
// "a".
void encodeAsciiLowerInto(QStringView text, char *dst)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = char(text[i].unicode());
        dst[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    appendEncoded(out, text);
    return out;
}

bool canEncode(QChar c)
{
    return toByte(c.unicode()) >= 0;
}

bool canEncode(QStringView text)
{
    for (QChar c : text) {
        if (!canEncode(c))
            return false;
    }
    return true;
}

bool isStorableField(QStringView text)
{
    for (QChar c : text) {
        // 0xA4 has a byte in the code page, so canEncode alone would let the separator through.
        if (c == QChar(0xA4) || c == u'\r' || c == u'\n' || !canEncode(c))
            return false;
    }
    return true;
}

// Replaces one for one, so the length is kept and "\r\n" becomes two blanks. The result passes
// isStorableField.
QString storableField(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
        else if (c == QChar(0xA4) || !canEncode(c))
            c = u'?';
    }
    return out;
}

} // namespace Cp1252
