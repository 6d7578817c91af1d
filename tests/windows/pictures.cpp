// The pictures a catalogue may hold, each named .bmp, read by the window's own reader in this
// build of Qt and judged by the checker as a sight's preview: both must say what the table
// says, as on Linux.
#include "PictureSamples.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

// The words for the failure lines, shared by the window's result, the checker's and the expected
// one.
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
    // Reached only by a value outside the three cases.
    return "?";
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
        const PictureState window = WindowReading(path);
        const PictureState checker = CheckerVerdict(sample.content);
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
