#include "PictureCheck.h"

#include "FileFailure.h"
#include "PreviewPicture.h"

PictureState CheckPicture(const FileToRead& file)
{
    try {
        // Previews and the placeholder are read alike; the role only words a failure.
        ReadPreviewPicture(file, FileRole::Preview);
        return PictureState::Readable;
    } catch (const FileFailure& failure) {
        return failure.isFileNotFound() ? PictureState::Missing : PictureState::Unreadable;
    }
}
