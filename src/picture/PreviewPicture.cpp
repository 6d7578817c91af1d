#include "PreviewPicture.h"

#include "FileFailure.h"

#include <QImageReader>

QImage ReadPreviewPicture(const QString& path)
{
    QImageReader reader(path);
    QImage picture = reader.read();
    if (!picture.isNull())
        return picture;
    if (reader.error() == QImageReader::FileNotFoundError)
        throw FileFailure(FailureCode::FileNotFound, path,
                          QStringLiteral("the picture does not exist"));
    throw FileFailure(FailureCode::InvalidPicture, path,
                      QStringLiteral("the file is not a picture that can be shown (%1)")
                          .arg(reader.errorString()));
}
