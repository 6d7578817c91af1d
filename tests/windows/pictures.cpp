// The pictures a catalogue may hold, each named .bmp, judged by the checker and read by the
// window's own reader in this build of Qt: both must say what the table says, as on Linux.
#include "FileFailure.h"
#include "PictureCheck.h"
#include "PictureSamples.h"
#include "PreviewPicture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

const char* StateName(PictureState state)
{
    switch (state) {
    case PictureState::Readable:
        return "shown";
    case PictureState::Missing:
        return "missing";
    case PictureState::Unreadable:
        return "not shown";
    }
    return "?";
}

PictureState ReadAsTheWindowDoes(const QString& path)
{
    try {
        ReadPreviewPicture(FileToRead::givenPath(path), FileRole::Preview);
        return PictureState::Readable;
    } catch (const FileFailure& failure) {
        return failure.isFileNotFound() ? PictureState::Missing : PictureState::Unreadable;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("FAIL: no scratch folder: %s\n", qPrintable(folder.errorString()));
        return 1;
    }
    int failed = 0;
    const QList<PictureSample> samples = PictureSamples();
    for (const PictureSample& sample : samples) {
        const QString path = folder.filePath(QStringLiteral("picture.bmp"));
        QFile::remove(path);
        if (!sample.content.isNull()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(sample.content) != sample.content.size() || !file.flush()) {
                std::printf("FAIL: %s: cannot write %s\n", sample.name, qPrintable(path));
                return 1;
            }
        }
        const PictureState window = ReadAsTheWindowDoes(path);
        const PictureState checker = CheckPicture(FileToRead::givenPath(path));
        if (window != sample.shown || checker != sample.shown) {
            ++failed;
            std::printf("FAIL: %s: the window: %s, the checker: %s, not %s\n", sample.name,
                        StateName(window), StateName(checker), StateName(sample.shown));
        }
    }
    if (failed == 0)
        std::printf("PASS: %lld pictures\n", static_cast<long long>(samples.size()));
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
