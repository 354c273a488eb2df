// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/PakArchive.h"

#include <QFile>
#include <QStringDecoder>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString zipReason(int code, int system = 0)
{
    if (code == ZIP_ER_NOZIP)
        return u"not a zip archive"_s;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    if (system != 0)
        error.sys_err = system;
    QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// The bytes of an archive file as libzip asks for them. libzip reads the
// central directory and each local header in small pieces, each a seek and a
// read of its own through stdio; here they come from one block of the file
// read with pread and kept, and a large read goes straight to the caller.
// The size is the one the file had when it was opened: a file cut short
// meanwhile gives short reads, which libzip reports as damage.
class FileSource
{
public:
    FileSource(int fd, zip_uint64_t size)
        : m_fd(fd)
        , m_size(size)
    {
        zip_error_init(&m_error);
    }
    ~FileSource()
    {
        zip_error_fini(&m_error);
        ::close(m_fd);
        giveBack(std::move(m_block));
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<FileSource *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char *>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->m_error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = self->m_size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t offset =
                zip_source_seek_compute_offset(self->m_offset, self->m_size, data, length, &self->m_error);
            if (offset < 0)
                return -1;
            self->m_offset = zip_uint64_t(offset);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(self->m_offset);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    static constexpr zip_uint64_t kBlock = 64 * 1024;

    // Each thread keeps the last block given back: a scan opens archive after
    // archive on the same few threads, and a fresh block for each cost the
    // allocator more than the reading did. What a kept block held is never read
    // again: a source counts its block empty until it has filled it.
    static std::unique_ptr<char[]> &keptBlock()
    {
        thread_local std::unique_ptr<char[]> kept;
        return kept;
    }
    static std::unique_ptr<char[]> takeBlock()
    {
        if (std::unique_ptr<char[]> &kept = keptBlock())
            return std::move(kept);
        return std::make_unique_for_overwrite<char[]>(kBlock);
    }
    static void giveBack(std::unique_ptr<char[]> block)
    {
        if (std::unique_ptr<char[]> &kept = keptBlock(); block && !kept)
            kept = std::move(block);
    }

    zip_int64_t read(char *out, zip_uint64_t length)
    {
        length = std::min(length, m_size - std::min(m_offset, m_size));
        zip_uint64_t done = 0;
        while (done < length) {
            const zip_uint64_t at = m_offset + done;
            if (at >= m_blockStart && at - m_blockStart < m_blockLength) {
                const zip_uint64_t n = std::min(length - done, m_blockLength - (at - m_blockStart));
                std::memcpy(out + done, m_block.get() + (at - m_blockStart), n);
                done += n;
                continue;
            }
            // A large read goes straight to the caller; a small one fills the block.
            const bool straight = length - done >= kBlock;
            if (!straight && !m_block)
                m_block = takeBlock();
            m_blockLength = 0;
            const ssize_t n = straight
                                  ? ::pread(m_fd, out + done, length - done, off_t(at))
                                  : ::pread(m_fd, m_block.get(), std::min(kBlock, m_size - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                zip_error_set(&m_error, ZIP_ER_READ, errno);
                return -1;
            }
            if (n == 0)
                break; // cut short since it was opened
            if (straight) {
                done += zip_uint64_t(n);
            } else {
                m_blockStart = at;
                m_blockLength = zip_uint64_t(n);
            }
        }
        m_offset += done;
        return zip_int64_t(done);
    }

    int m_fd;
    zip_uint64_t m_size;
    zip_uint64_t m_offset = 0;
    std::unique_ptr<char[]> m_block; // m_blockLength bytes of the file from m_blockStart
    zip_uint64_t m_blockStart = 0;
    zip_uint64_t m_blockLength = 0;
    zip_error_t m_error;
};

} // namespace

PakArchive::PakArchive(zip *archive, QByteArray buffer, qint64 fileSize)
    : m_archive(archive)
    , m_buffer(std::move(buffer))
    , m_fileSize(fileSize)
{
}

PakArchive::~PakArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

std::unique_ptr<PakArchive> PakArchive::open(const QString &path, OpenError *error, Checks checks)
{
    auto fail = [error](bool unreadable, const QString &reason) {
        if (error)
            *error = {unreadable, reason};
        return nullptr;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int number = errno;
        return fail(number == EACCES || number == EPERM, QString::fromLocal8Bit(std::strerror(number)));
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode), u"not a regular file"_s);
    }
    if (st.st_size == 0) {
        ::close(fd);
        return fail(false, u"not a zip archive (an empty file)"_s);
    }
    // O_NONBLOCK has no effect on the reads of a regular file.
    // The descriptor is the source's from here on.
    auto *state = new FileSource(fd, zip_uint64_t(st.st_size));
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t *source = zip_source_function_create(&FileSource::callback, state, &failure);
    if (!source) {
        delete state;
        const QString reason = zipReason(zip_error_code_zip(&failure), zip_error_code_system(&failure));
        zip_error_fini(&failure);
        return fail(false, reason);
    }
    const bool whole = checks == Checks::Whole || (checks == Checks::WholeWhenSmall && st.st_size <= kSmall);
    zip *archive = zip_open_from_source(source, ZIP_RDONLY | (whole ? ZIP_CHECKCONS : 0), &failure);
    if (!archive) {
        const QString reason = zipReason(zip_error_code_zip(&failure), zip_error_code_system(&failure));
        zip_source_free(source); // and the state with it
        zip_error_fini(&failure);
        return fail(false, reason);
    }
    zip_error_fini(&failure);
    std::unique_ptr<PakArchive> opened(new PakArchive(archive, {}, qint64(st.st_size)));
    opened->m_checkedWhole = whole;
    return opened;
}

std::unique_ptr<PakArchive> PakArchive::fromBytes(const QByteArray &bytes, OpenError *error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = {false, u"not a zip archive (an empty file)"_s};
        return nullptr;
    }
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &failure);
    zip *archive = source ? zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &failure) : nullptr;
    if (!archive) {
        if (error)
            *error = {false, zipReason(zip_error_code_zip(&failure), zip_error_code_system(&failure))};
        if (source)
            zip_source_free(source);
        zip_error_fini(&failure);
        return nullptr;
    }
    zip_error_fini(&failure);
    // The buffer is shared, not copied: it lives as long as the archive.
    return std::unique_ptr<PakArchive>(new PakArchive(archive, bytes, bytes.size()));
}

qint64 PakArchive::count() const
{
    return qint64(zip_get_num_entries(m_archive, 0));
}

PakArchive::Member PakArchive::member(qint64 index) const
{
    Member m;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
        m.special = true; // nothing known of it: never taken
        return m;
    }
    m.rawName = QByteArray(st.name);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(m.rawName);
    m.textName = !utf8.hasError();
    if (m.textName)
        m.name = decoded;
    m.folder = m.rawName.endsWith('/');
    m.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    m.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(attributes >> 16);
        m.special = (mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode);
    }
    return m;
}

std::optional<QByteArray> PakArchive::read(qint64 index, QString *reason, const std::atomic<bool> *stop) const
{
    // Read in pieces, so that a stop is heard within one of them.
    constexpr qint64 kPiece = 1 << 20;
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(zipReason(zip_error_code_zip(zip_get_error(m_archive))));
    zip_file_t *file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (!file)
        return fail(zipReason(zip_error_code_zip(zip_get_error(m_archive))));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < data.size()) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            zip_fclose(file);
            return fail(u"stopped"_s);
        }
        const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(std::min(kPiece, data.size() - got)));
        if (n < 0) {
            const QString why = zipReason(zip_error_code_zip(zip_file_get_error(file)));
            zip_fclose(file);
            return fail(why);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got < data.size()) {
        zip_fclose(file);
        return fail(u"a member is shorter than the archive's listing says"_s);
    }
    // Past the declared size there must be nothing; the checksum is checked at the end.
    char more = 0;
    const zip_int64_t after = zip_fread(file, &more, 1);
    const QString why = after < 0 ? zipReason(zip_error_code_zip(zip_file_get_error(file))) : QString();
    zip_fclose(file);
    if (after > 0)
        return fail(u"a member is larger than the archive's listing says"_s);
    if (after < 0)
        return fail(why);
    return data;
}
