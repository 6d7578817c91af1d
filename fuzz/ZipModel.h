#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A plain reading of a zip archive's central directory, written for the fuzzer apart from the
// program's reading through libzip: the end-of-directory records the file holds, last first, and
// for each the entries its directory lists, field by field, as the format's note lays them out.
namespace zipmodel
{

struct Entry {
    QByteArray name;
    int flags = 0;
    int method = 0;
    int madeBy = 0; // the system in the upper byte
    quint32 size = 0;
    quint32 external = 0;
    bool unicodePathField = false; // an Info-ZIP Unicode Path field, whose name wins over it
};

// Every directory that an end-of-directory record in `bytes` points to and that can be read
// whole: each a list of its entries.
QList<QList<Entry>> Directories(const QByteArray& bytes);
// Whether `bytes` hold a ZIP64 end record, whose directories the model does not read.
bool HasZip64End(const QByteArray& bytes);

} // namespace zipmodel
