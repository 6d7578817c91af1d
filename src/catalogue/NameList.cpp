#include "NameList.h"

#include "FieldReader.h"

NameList ReadNameList(const QString& path)
{
    NameList list;
    try {
        FieldReader reader(path, FileRole::ListFile);
        while (!reader.AtEnd())
            list.entries.append(reader.ReadField());
    } catch (const FileFailure& failure) {
        list.failure = failure;
    }
    return list;
}
