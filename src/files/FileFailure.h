#pragma once

#include <QString>

#include <exception>

// A name as a report quotes it: "Sights/Revi.spt", with the characters EscapedName escapes
// escaped.
QString Quoted(const QString& text);

// A name as a report shows it: as written, but for the characters that a terminal or an editor
// acts on instead of showing, each written as an escape. A line end is "\r" or "\n"; the other
// controls (C0, DEL and C1) are "\x" and two hex digits ("\x1B" for ESC); the line and paragraph
// separators, the bidirectional marks, embeddings, overrides and isolates, which reorder the
// text around them (U+200E, U+200F, U+061C, U+202A-U+202E, U+2066-U+2069), and the invisible
// format characters, which make names that look alike differ (U+200B-U+200D, U+FEFF), are "\u"
// and four ("\u202E"). A backslash that would read as the start of an
// escape ("\x1B" written out) is itself written "\x5C", so that a shown name reads back one way.
QString EscapedName(const QString& text);

// The same escapes for a text that holds names already escaped: its backslashes are left alone.
QString EscapedControls(const QString& text);

// The codes of the classic BASIC file errors, so that a code can be quoted in a report and
// looked up by people who know the originals. Each kind of failure has a code of its own, so
// that the advice a report gives can follow from the code and the file's role alone.
enum class FailureCode : int {
    // A file that would grow past the size this process may write (a file size limit, ulimit -f):
    // Visual Basic's "Overflow".
    Overflow = 6,
    // A catalogue's text file larger than ZRV reads: BASIC's "Out of memory", which reading it
    // whole would come to.
    FileTooLarge = 7,
    BadFileName = 52, // a name to mend: absolute, leading out with "..", or holding a character
                      // no file name can hold
    FileNotFound = 53,
    DeviceIOError = 57,
    DiskFull = 61, // no room left on the disk, or in the user's quota there
    InputPastEndOfFile = 62,
    DeviceUnavailable = 68, // a filesystem mounted read-only: nothing on it can be written
    PermissionDenied = 70,
    PathFileAccessError = 75,
    // A link (or a file of several names) that someone other than the player could have put
    // there, or a link that leads out of the catalogue: never followed ("Path not found").
    UntrustedLink = 76,
    InvalidPicture = 481,
};

// What a file is to the program. The code that fails knows it, so that a report can say what
// to do about the file without guessing from its name.
enum class FileRole {
    ListFile,          // "countries.txt" or "years.txt"
    CountryFile,       // a country's records
    Placeholder,       // "Nopic.bmp", shown when a sight has no preview
    Preview,           // a sight's picture
    Sight,             // a sight's file, the one that is installed
    InstalledGunsight, // "gunsight.spt" in the simulator's folder
};

// A failed operation on one file: what went wrong (the code), with which file and what the
// file is for, and why in plain words. Thrown by the catalogue readers and carried by the
// operations that hand a failure back together with what they read before it.
class FileFailure : public std::exception
{
public:
    FileFailure(FailureCode code, FileRole role, QString path, QString reason);
    // The file is not there: the system says there is no such file or folder.
    static FileFailure missing(FileRole role, QString path);
    // Not there either, but the name leads to `link`, a link to nothing: a report says which
    // link, where a missing file needs no more words.
    static FileFailure missingBehindLink(FileRole role, QString path, const QString& link);

    FailureCode code() const { return code_; }
    bool isFileNotFound() const { return code_ == FailureCode::FileNotFound; }
    bool isBehindLink() const { return behindLink_; }
    FileRole role() const { return role_; }
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

    const char* what() const noexcept override { return what_.constData(); }

private:
    FailureCode code_;
    FileRole role_;
    QString path_;
    QString reason_;
    QByteArray what_;
    bool behindLink_ = false;
};
