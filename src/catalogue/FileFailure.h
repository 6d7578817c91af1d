#pragma once

#include <QString>

#include <exception>

// The codes of the classic BASIC file errors, so that a code can be quoted in a report and
// looked up by people who know the originals. Only FileNotFound is ever told apart by the
// program; the others exist so that each kind of failure has a code of its own.
enum class FailureCode : int {
    FileNotFound = 53,
    DeviceIOError = 57,
    InputPastEndOfFile = 62,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    InvalidPicture = 481,
};

// A failed operation on one file: what went wrong (the code), with which file, and why in
// plain words. Thrown by the catalogue readers and carried by the operations that hand a
// failure back together with what they read before it.
class FileFailure : public std::exception
{
public:
    FileFailure(FailureCode code, QString path, QString reason);

    FailureCode code() const { return code_; }
    bool isFileNotFound() const { return code_ == FailureCode::FileNotFound; }
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

    const char* what() const noexcept override { return what_.constData(); }

private:
    FailureCode code_;
    QString path_;
    QString reason_;
    QByteArray what_;
};
