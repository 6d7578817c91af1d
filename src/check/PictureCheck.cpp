#include "PictureCheck.h"

#include "FileFailure.h"
#include "PreviewPicture.h"

PictureState CheckPicture(const QString& path)
{
    try {
        ReadPreviewPicture(path);
        return PictureState::Readable;
    } catch (const FileFailure& failure) {
        return failure.isFileNotFound() ? PictureState::Missing : PictureState::Unreadable;
    }
}
