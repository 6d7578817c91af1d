#include "PreviewPicture.h"

#include "FileLookup.h"

#include <QFile>
#include <QImageReader>

QImage ReadPreviewPicture(const QString& path, FileRole role)
{
    // Opened here, not by the image reader, which calls every file it cannot open missing.
    QFile file(path);
    OpenForReading(file, role);
    QImageReader reader(&file);
    QImage picture = reader.read();
    if (!picture.isNull())
        return picture;
    throw FileFailure(FailureCode::InvalidPicture, role, path,
                      QStringLiteral("the file is not a picture that can be shown (%1)")
                          .arg(reader.errorString()));
}
