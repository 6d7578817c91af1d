#include "PreviewPicture.h"

#include "FileOpening.h"

#include <QFile>
#include <QImageReader>

QImage ReadPreviewPicture(const FileToRead& source, FileRole role)
{
    // Opened here, not by the image reader, which calls every file it cannot open missing.
    const std::unique_ptr<QIODevice> file = OpenDeviceForReading(source, role);
    const QString& path = source.path();
    QImageReader reader(file.get());
    QImage picture = reader.read();
    if (!picture.isNull())
        return picture;
    throw FileFailure(FailureCode::InvalidPicture, role, path,
                      QStringLiteral("the file is not a picture that can be shown (%1)")
                          .arg(reader.errorString()));
}
