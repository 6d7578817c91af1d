/*
 * Scans an archive's bytes backwards for end-of-directory signatures and, from each hit, walks the
 * central directory it points to. A candidate whose entries do not all fit in the bytes is dropped
 * and the scan goes on. Numbers are read through one helper that checks no bounds, so its callers
 * check first.
 */
#include "ZipModel.h"

namespace zipmodel
{
namespace
{

// Goes from the highest byte down: the bytes 34 12 give 0x1234.
quint32 le(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// A count of 0 gives an empty list, which still counts as a directory, unlike nullopt.
std::optional<QList<Entry>> directory(const QByteArray& bytes, qsizetype end)
{
    const quint32 count = le(bytes, end + 10, 2);
    const quint32 offset = le(bytes, end + 16, 4);
    QList<Entry> entries;
    qsizetype at = offset;
    for (quint32 i = 0; i < count; ++i) {
        if (at < 0 || at + 46 > bytes.size() || le(bytes, at, 4) != 0x02014b50)
            return std::nullopt;
        Entry entry;
        entry.madeBy = int(le(bytes, at + 4, 2));
        entry.flags = int(le(bytes, at + 8, 2));
        entry.method = int(le(bytes, at + 10, 2));
        entry.size = le(bytes, at + 24, 4);
        const qsizetype nameLength = le(bytes, at + 28, 2);
        const qsizetype extraLength = le(bytes, at + 30, 2);
        const qsizetype commentLength = le(bytes, at + 32, 2);
        entry.external = le(bytes, at + 38, 4);
        if (at + 46 + nameLength + extraLength + commentLength > bytes.size())
            return std::nullopt;
        entry.name = bytes.mid(at + 46, nameLength);
        // A field whose stated length passes the extra area just ends the loop.
        for (qsizetype field = at + 46 + nameLength;
             field + 4 <= at + 46 + nameLength + extraLength; field += 4 + le(bytes, field + 2, 2))
            entry.unicodePathField = entry.unicodePathField || le(bytes, field, 2) == 0x7075;
        entries.append(entry);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

} // namespace

bool HasZip64End(const QByteArray& bytes)
{
    // The same four bytes inside an entry's data match too.
    return bytes.contains(QByteArrayView("PK\x06\x06", 4)) ||
           bytes.contains(QByteArrayView("PK\x06\x07", 4));
}

QList<QList<Entry>> Directories(const QByteArray& bytes)
{
    QList<QList<Entry>> found;
    // An empty file is an archive of no entries, as libzip opens it.
    if (bytes.isEmpty())
        found.append(QList<Entry>());
    // Leaves room for the record's 22 fixed bytes; shorter input skips the loop.
    for (qsizetype end = bytes.size() - 22; end >= 0; --end)
        if (le(bytes, end, 4) == 0x06054b50)
            if (const std::optional<QList<Entry>> entries = directory(bytes, end))
                found.append(*entries);
    return found;
}

} // namespace zipmodel
