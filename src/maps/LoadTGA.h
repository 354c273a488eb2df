// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QImage;
class QPainter;
class QRect;

// A Truevision TGA picture: the levelshots the game ships as .tga. One instance
// serves one picture. Types 1, 2, 3, 9, 10 and 11 (and 32, 33) at 8, 16, 24
// and 32 bits; 8-bit pixels index a colour map of 24-bit entries, of which the
// first index is not applied and missing entries are black; alpha is dropped.
//
// Every count in the header is checked against the bytes there are: nothing is
// read or written out of bounds, and no picture larger than the file can fill,
// or larger than kMaxSide on a side, is allocated.
//
// Decoding needs nothing but Qt's core (the command line's levelshots); the
// picture as a QImage, drawing it and its size on the screen are the window's
// (fragkit_look).
class LoadTGA
{
public:
    // The largest picture and file taken; anything larger is refused unread.
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxFile = 16 * 1024 * 1024;

    // A picture file's bytes (a TGA or a JPEG levelshot); nothing, with the
    // reason in error, when it cannot be read or is larger than kMaxFile.
    static std::optional<QByteArray> readFile(const QString &path, QString *error = nullptr);
    // The reason given for a file larger than kMaxFile.
    static QString tooLargeText();

    // Reads and decodes the file; false when it is missing or not accepted,
    // with the reason in error.
    bool load(const QString &path, QString *error = nullptr);
    bool decode(const QByteArray &bytes);
    // The same, with the reason in error when the bytes are not accepted.
    bool decode(const QByteArray &bytes, QString *error);
    // Draws the picture stretched to fill the box; false when there is none.
    bool DrawTGA(QPainter &painter, const QRect &box) const;

    // The picture: 0xffRRGGBB pixels, rows top first; empty when there is none.
    const QList<quint32> &pixels() const { return m_pixels; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The same as an image (RGB32); a null one when there is none.
    QImage image() const;

    // In pixels with ScaleMode 0, in twips with 1 (the default).
    int TGAWidth() const;
    int TGAHeight() const;
    bool Compressed() const { return m_type == 9 || m_type == 10 || m_type == 11; }
    int Bpp() const { return m_depth; }
    bool IsTGA() const;
    int ScaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode) { m_scaleMode = mode > 0 ? 1 : 0; }
    bool Autoscale() const { return m_autoscale; }
    void setAutoscale(bool on) { m_autoscale = on; }

private:
    int m_type = 0;
    int m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    int m_scaleMode = 1;
    bool m_autoscale = true;
    QList<quint32> m_pixels;
};
