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

} // namespace

PakArchive::PakArchive(zip *archive, QByteArray buffer)
    : m_archive(archive)
    , m_buffer(std::move(buffer))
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int code = 0;
    // The descriptor is libzip's from here on, when it opens the archive.
    zip *archive = zip_fdopen(fd, checks == Checks::Whole ? ZIP_CHECKCONS : 0, &code);
    if (!archive) {
        ::close(fd);
        return fail(false, zipReason(code));
    }
    return std::unique_ptr<PakArchive>(new PakArchive(archive, {}));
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
    return std::unique_ptr<PakArchive>(new PakArchive(archive, bytes));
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
