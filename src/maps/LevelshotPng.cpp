// SPDX-License-Identifier: GPL-3.0-or-later
// Levelshots as PNG files without Qt's GUI library: TGA through LoadTGA, JPEG
// through libjpeg, PNG written by libpng. The pictures come from downloaded
// map packs: sizes are checked before anything is decoded, and neither library
// may end the program or write to standard error on a bad file.
#include "maps/LoadTGA.h"
#include "maps/MapCatalogue.h"
#include "maps/MapsTexts.h"

#include <QDir>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

using namespace Qt::StringLiterals;

namespace MapCatalogue {

namespace {

// A picture as rows of red, green and blue bytes.
struct Rgb
{
    // Rows are packed without padding, three bytes a pixel, top row first: row r starts at byte r
    // * width * 3.
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
};

// libjpeg's error manager extended with a place to jump back to and the text of the error.
struct JpegError
{
    // Must stay the first member: libjpeg hands back a pointer to this part, and error_exit casts
    // it to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Decodes a JPEG held in memory to RGB rows. Any fatal libjpeg error jumps back to the setjmp
// below, which frees the decompressor and returns nullopt.
std::optional<Rgb> decodeJpeg(const QByteArray &file, QString *error)
{
    jpeg_decompress_struct info{};
    JpegError failure{};
    info.err = jpeg_std_error(&failure.manager);
    // libjpeg's default handler exits the process. A replacement must not return to the library
    // either, hence the longjmp; the message is formatted first, while the error's details are
    // still in the manager.
    failure.manager.error_exit = [](j_common_ptr common) {
        auto *self = reinterpret_cast<JpegError *>(common->err);
        common->err->format_message(common, self->message);
        std::longjmp(self->jump, 1);
    };
    // Warnings (a file cut short, say) are no reason to stop, nor to write anywhere.
    failure.manager.output_message = [](j_common_ptr) {};
    // Declared ahead of setjmp so that a jump lands inside its scope and the return there still
    // destroys it.
    Rgb picture;
    // Has to come before the first libjpeg call that can fail, since error_exit jumps through this
    // buffer.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = QString::fromLocal8Bit(failure.message);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // The size the header gives is looked at before any pixel is decoded.
    if (info.image_width > unsigned(LoadTGA::kMaxSide) || info.image_height > unsigned(LoadTGA::kMaxSide)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = u"the picture is larger than %1 by %1 pixels"_s.arg(LoadTGA::kMaxSide);
        return std::nullopt;
    }
    // The 64-bit product keeps a large width times height from wrapping and slipping under the
    // limit.
    if (qint64(info.image_width) * info.image_height > qint64(file.size()) * kPixelsPerJpegByte) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = u"the picture is larger than its %1 bytes could hold"_s.arg(file.size());
        return std::nullopt;
    }
    // Takes effect only between reading the header and starting the decompression. Greyscale is
    // expanded to three bytes; a colour space libjpeg can't turn into RGB, such as CMYK, ends in
    // error_exit.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    // A width of 640 gives 1920 bytes a row, and 480 such rows 921600 bytes.
    const std::size_t stride = std::size_t(picture.width) * 3;
    picture.bytes.resize(stride * std::size_t(picture.height));
    while (info.output_scanline < info.output_height) {
        // output_scanline is advanced by jpeg_read_scanlines itself, so it serves as both loop
        // counter and row index.
        JSAMPROW row = picture.bytes.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

// What libpng's callbacks write to: the error callback fills message, the write callback appends
// to bytes.
struct PngOut
{
    QByteArray bytes;
    char message[256] = {};
};

// Writes the rows as an 8-bit RGB PNG into memory. The rows must hold width * height * 3 bytes, as
// nothing here checks it.
std::optional<QByteArray> encodePng(const Rgb &picture, QString *error)
{
    PngOut out;
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, &out,
        [](png_structp self, png_const_charp message) {
            // The text is copied, cut to 255 characters if longer, before the jump. libpng
            // requires that an error handler doesn't return.
            auto *target = static_cast<PngOut *>(png_get_error_ptr(self));
            std::snprintf(target->message, sizeof target->message, "%s", message);
            png_longjmp(self, 1);
        },
        [](png_structp, png_const_charp) {});
    if (!png) {
        if (error)
            *error = u"no memory for the PNG picture"_s;
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    // Errors in the libpng calls below come back to this point, where both structures are freed.
    // If info could not be made, the same branch is taken with a null pointer, which the destroy
    // function accepts.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = QString::fromLocal8Bit(out.message);
        return std::nullopt;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp self, png_bytep data, png_size_t length) {
            static_cast<PngOut *>(png_get_io_ptr(self))
                ->bytes.append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        nullptr);
    // Depth and colour type have to match the layout of Rgb. libpng rejects a width or height of
    // zero here, through the error callback.
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = std::size_t(picture.width) * 3;
    // Without interlacing one pass is enough, with each row handed over once from the top.
    for (int row = 0; row < picture.height; ++row)
        png_write_row(png, picture.bytes.data() + stride * std::size_t(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

} // namespace

// Brings either format to Rgb, then encodes it. The caller says which format it is; the content
// isn't probed.
std::optional<QByteArray> pictureAsPng(const QByteArray &bytes, bool jpeg, QString *error)
{
    // Repeats the limit of readFile for callers that bring bytes from elsewhere.
    if (bytes.size() > LoadTGA::kMaxFile) {
        if (error)
            *error = LoadTGA::tooLargeText();
        return std::nullopt;
    }
    Rgb picture;
    if (jpeg) {
        auto decoded = decodeJpeg(bytes, error);
        if (!decoded)
            return std::nullopt;
        picture = std::move(*decoded);
    } else {
        LoadTGA tga;
        if (!tga.decode(bytes, error))
            return std::nullopt;
        picture.width = tga.width();
        picture.height = tga.height();
        picture.bytes.reserve(std::size_t(tga.pixels().size()) * 3);
        for (const quint32 pixel : tga.pixels()) {
            // Pixels are 0xffRRGGBB, so 0xff102030 becomes the bytes 10, 20, 30 (hex) and the
            // alpha byte falls away.
            picture.bytes.push_back(static_cast<unsigned char>(pixel >> 16));
            picture.bytes.push_back(static_cast<unsigned char>(pixel >> 8));
            picture.bytes.push_back(static_cast<unsigned char>(pixel));
        }
    }
    return encodePng(picture, error);
}

// An empty name means no picture rather than a failure: error stays untouched. Otherwise the file
// is read under the size limit and converted by pictureAsPng.
std::optional<QByteArray> levelshotPng(const QString &workingFolder, const QString &file, QString *error)
{
    if (file.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes =
        LoadTGA::readFile(QDir(workingFolder).filePath(MapsTexts::kLevelshotsFolder + u'/' + file), error);
    if (!bytes)
        return std::nullopt;
    return pictureAsPng(*bytes, file.endsWith(QLatin1StringView("jpg")), error);
}

} // namespace MapCatalogue
