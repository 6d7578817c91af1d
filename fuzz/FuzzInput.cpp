#include "FuzzInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace
{
// The scratch file, in the temporary folder (scripts/fuzz gives each run one of its own),
// removed when the fuzzer ends normally.
struct ScratchFile {
    QString path = QDir::temp().filePath(
        QStringLiteral("zrv-fuzz-%1.txt").arg(QCoreApplication::applicationPid()));
    ~ScratchFile() { QFile::remove(path); }
};
} // namespace

QString WriteFuzzInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile scratch;
    const QString& path = scratch.path;
    QFile file(path);
    const auto length = static_cast<qint64>(size);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), length) != length) {
        std::fprintf(stderr, "cannot write the fuzz input to %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void Expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "expectation failed: %s\n", what);
        std::abort();
    }
}
