/*
 * Opens a zip archive through a Qt file, lists its entries, and unpacks single entries on request
 * up to a byte limit. Opening gives libzip a callback that turns its commands into calls on the
 * QFile, so directory and contents come through one handle. The entry list is built whole at that
 * time, and the index stored in an entry leads unpacking back to its data.
 */
#include "ZipArchive.h"

#include "OemCodePages.h"

#include <zip.h>

#include <algorithm>
#include <array>

namespace
{

// The mode bits of a symbolic link in a Unix mode (S_IFLNK), which Windows has no header for.
constexpr quint32 UnixFileType = 0170000;
constexpr quint32 UnixLink = 0120000;

// libzip reads the archive through the file opened here, never again by its name.
zip_int64_t readFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* file = static_cast<QFile*>(state);
    // Kept between calls, because libzip sees a failure in the return value and fetches its
    // details afterwards with ZIP_SOURCE_ERROR.
    static thread_local zip_error_t error;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        zip_error_init(&error);
        return file->seek(0) ? 0 : -1;
    case ZIP_SOURCE_READ: {
        const qint64 n = file->read(static_cast<char*>(data), qint64(length));
        if (n < 0)
            zip_error_set(&error, ZIP_ER_READ, 0);
        return n;
    }
    // The QFile belongs to the ZipArchive, so neither command closes or deletes it.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = zip_uint64_t(file->size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(
            zip_uint64_t(file->pos()), zip_uint64_t(file->size()), data, length, &error);
        if (to < 0 || !file->seek(to)) {
            zip_error_set(&error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return file->pos();
    case ZIP_SOURCE_SUPPORTS:
        // libzip needs a seekable source to reach the directory at the archive's end, so SEEK and
        // TELL must stay in this list, which -1 ends.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString errorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

ZipArchive::~ZipArchive()
{
    // Runs before the members are destroyed, so file_ still exists while libzip lets go of its
    // source.
    if (zip_)
        zip_discard(zip_);
}

bool ZipArchive::LooksLikeZip(QIODevice& file)
{
    // A file shorter than four bytes matches neither signature. The position moves on, which does
    // not disturb a later open, since ZIP_SOURCE_OPEN seeks back to 0.
    const QByteArray start = file.read(4);
    return start == QByteArrayView("PK\x03\x04", 4) || start == QByteArrayView("PK\x05\x06", 4);
}

std::unique_ptr<ZipArchive> ZipArchive::open(std::unique_ptr<QFile> file, QString& reason)
{
    std::unique_ptr<ZipArchive> archive(new ZipArchive);
    archive->file_ = std::move(file);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(readFile, archive->file_.get(), &error);
    if (!source) {
        reason = errorText(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    // Consistency checked: a central directory that does not match the entries is damage.
    archive->zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive->zip_) {
        reason = errorText(&error);
        zip_error_fini(&error);
        // libzip takes the source over only when opening succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        return nullptr;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive->zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        ZipEntry entry;
        entry.index = i;
        const char* raw = zip_get_name(archive->zip_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        // The strict reading follows the UTF-8 flag: the same bytes only where it is set.
        const char* strict = zip_get_name(archive->zip_, zip_uint64_t(i), ZIP_FL_ENC_STRICT);
        zip_stat_t stat;
        // One entry that cannot be named or examined rejects the whole archive, and the destructor
        // then discards zip_.
        if (!raw || !strict || zip_stat_index(archive->zip_, zip_uint64_t(i), 0, &stat) != 0) {
            reason = QString::fromUtf8(zip_strerror(archive->zip_));
            return nullptr;
        }
        entry.rawName = QByteArray(raw);
        // Without the flag libzip converts from code page 437, which changes bytes above 0x7F: a
        // raw 0x82 comes back as C3 A9, so the two differ and utf8 is false.
        entry.utf8 = isAscii(entry.rawName) || entry.rawName == QByteArray(strict);
        entry.name =
            entry.utf8 ? QString::fromUtf8(entry.rawName) : DecodeCodePage437(entry.rawName);
        entry.folder = entry.rawName.endsWith('/') || entry.rawName.endsWith('\\');
        entry.encrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.method = (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : 0;
        entry.declared = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // A Unix entry has its mode in the upper 16 bits: 0120777 masked with 0170000 gives
        // 0120000, a link. If the attributes cannot be read, link stays false.
        if (zip_file_get_external_attributes(archive->zip_, zip_uint64_t(i), 0, &system,
                                             &attributes) == 0)
            entry.link =
                system == ZIP_OPSYS_UNIX && ((attributes >> 16) & UnixFileType) == UnixLink;
        archive->entries_.append(std::move(entry));
    }
    return archive;
}

qint64 ZipArchive::unpack(const ZipEntry& entry, qint64 limit, QByteArray* kept,
                          QString& reason) const
{
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(entry.index), 0);
    if (!file) {
        reason = QString::fromUtf8(zip_strerror(zip_));
        return -1;
    }
    if (kept)
        kept->clear();
    std::array<char, 64 * 1024> chunk;
    qint64 total = 0;
    // Each read is cut to what the limit leaves: with 100000 bytes allowed, a full first chunk of
    // 65536 leaves at most 34464 for the next. A total equal to the limit does not tell whether
    // the entry ended there.
    while (total < limit) {
        const zip_int64_t n = zip_fread(
            file, chunk.data(), zip_uint64_t(std::min<qint64>(chunk.size(), limit - total)));
        // After a failure here, kept still holds the chunks read before it.
        if (n < 0) {
            reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return -1;
        }
        if (n == 0)
            break;
        if (kept)
            kept->append(chunk.data(), qsizetype(n));
        total += n;
    }
    zip_fclose(file);
    return total;
}

QString ZipArchive::MethodName(int method)
{
    switch (method) {
    case ZIP_CM_STORE:
        return QStringLiteral("stored");
    case ZIP_CM_DEFLATE:
        return QStringLiteral("deflate");
    case ZIP_CM_DEFLATE64:
        return QStringLiteral("deflate64");
    case ZIP_CM_BZIP2:
        return QStringLiteral("bzip2");
    case ZIP_CM_LZMA:
        return QStringLiteral("LZMA");
    case ZIP_CM_XZ:
        return QStringLiteral("xz");
    case 93: // Zstandard, which libzip names only from 1.8 on
        return QStringLiteral("Zstandard");
    default:
        return QStringLiteral("method %1").arg(method);
    }
}
