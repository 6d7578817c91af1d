/*
 * Turns a FileFailure thrown while opening or reading into a returned value, keeping the entries
 * read before it.
 */
#include "NameList.h"

#include "FieldReader.h"

NameList ReadNameList(const FileToRead& file)
{
    NameList list;
    try {
        FieldReader reader(file, FileRole::ListFile);
        while (!reader.AtEnd())
            list.entries.append(reader.ReadField());
    } catch (const FileFailure& failure) {
        list.failure = failure;
    }
    return list;
}
