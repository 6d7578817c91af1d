#include "PictureCheck.h"

#include "PreviewPicture.h"

std::optional<FileFailure> PictureFailure(const FileToRead& file)
{
    try {
        // Previews and the placeholder are read alike; the role only words a failure.
        ReadPreviewPicture(file, FileRole::Preview);
        return std::nullopt;
    } catch (const FileFailure& failure) {
        return failure;
    }
}
