// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The one 8-bit code page of every file the program reads and writes.
// Every byte 0x00-0xFF decodes to a character and encodes back to the same byte,
// the five bytes Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) included:
// they map to the C1 control characters of the same number.
namespace Cp1252 {

QString decode(QByteArrayView bytes);
void appendDecoded(QString &out, QByteArrayView bytes);
// The same into room for bytes.size() characters.
void decodeInto(QByteArrayView bytes, char16_t *dst);

// Characters that the code page cannot hold become "?". One byte per character:
// encodeInto writes text.size() bytes at dst.
QByteArray encode(QStringView text);
void appendEncoded(QByteArray &out, QStringView text);
void encodeInto(QStringView text, char *dst);

bool isAscii(QStringView text);
// ASCII text in lower case, text.size() bytes at dst.
void encodeAsciiLowerInto(QStringView text, char *dst);

bool canEncode(QChar c);
bool canEncode(QStringView text);

// A field of the program's row files: every character encodable, and neither
// the field separator "¤" nor a line break.
bool isStorableField(QStringView text);
// The same text made storable: line breaks become blanks, "¤" and characters
// the code page cannot hold become "?".
QString storableField(QStringView text);

} // namespace Cp1252
