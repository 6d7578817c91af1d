// What Windows reads from each program file before it starts it: the oldest Windows its header
// names, and its application manifest, both as written (the XML of the resource, entry by entry)
// and as Windows understands it (an activation context made from the program file, asked what it
// holds). Usage: zrv_manifest PROGRAM.EXE...; prints each fault, ends with 1 when there is one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The namespaces of the manifest's parts; an element in any other is ignored by Windows.
const QString AssemblyV1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
// The trustInfo part counts only in this namespace: checkWritten wants requestedExecutionLevel
// here, while the root assembly element has to be in AssemblyV1.
const QString AssemblyV3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
// The namespace a supportedOS element needs before checkWritten will read its Id.
const QString Compatibility = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
// The yearly settings namespaces are listed so that a setting from another year is not called
// ignored. Under windowsSettings it still ends up in the list that checkWritten compares with
// dpiAwareness alone. Settings2016 and Settings2019 also serve checkUnderstood as the namespaces
// it queries by.
const QString Settings2005 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");
const QString Settings2016 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
const QString Settings2017 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2017/WindowsSettings");
const QString Settings2019 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2019/WindowsSettings");
const QString Settings2020 =
    QStringLiteral("http://schemas.microsoft.com/SMI/2020/WindowsSettings");

// Windows 10 and 11 share one id; those of 8.1, 8, 7 and Vista would claim a Windows on which
// the programs do not start.
const QString Windows10Id = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
// The same id as Windows10Id in binary form. checkWritten compares the text and checkUnderstood
// the GUID, so the two have to change together.
const GUID Windows10Guid = {
    0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
// The oldest Windows the programs start on, as a header gives it: Windows 10 is 10.0.
constexpr WORD OldestWindowsMajor = 10;
// checkHeader compares major and minor joined as text, "10.0", and wants exactly that: a newer
// version in the header is reported just as an older one is.
constexpr WORD OldestWindowsMinor = 0;

// Each check adds its findings here instead of stopping the run, so one run reports on every
// program named. wmain prints the list at the end, and PASS depends on its being empty.
QStringList faults;

void fault(const QString& program, const QString& what)
{
    // Both values go into one arg call, which fills the two places in a single pass. With two
    // chained calls, a %1 or %2 inside the program's name would itself be replaced.
    faults << QStringLiteral("%1: %2").arg(program, what);
}

// Has to be called straight after the Windows call that failed, since a later call may overwrite
// the thread's error code.
QString lastError()
{
    return QStringLiteral("error %1").arg(::GetLastError());
}

// One element of the manifest, flattened out of the tree: its place is kept in the path, so a
// check can look for a full path without walking parents and children.
struct Element {
    QString path; // "assembly/trustInfo/...", the local names from the root
    // The resolved URI, not the prefix, so it makes no difference which prefix the manifest binds
    // to a namespace.
    QString namespaceUri;
    QXmlStreamAttributes attributes;
    // Only the text directly inside this element; that of its children is stored with them.
    QString text;
};

// Lists the elements in document order, parents before children, so the root comes first. On
// malformed XML the elements read so far are still returned and `error` is set; otherwise `error`
// is left as it was, so the caller passes an empty string.
QList<Element> readElements(const QByteArray& xml, QString& error)
{
    QList<Element> elements;
    QStringList path;
    // Indexes rather than pointers, because appending to `elements` may move its contents. This
    // stack and `path` grow and shrink together, one entry for each open element.
    QList<qsizetype> open; // the index in `elements` of each element still open
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            path << reader.name().toString();
            open << elements.size();
            elements.append(
                {path.join(u'/'), reader.namespaceUri().toString(), reader.attributes(), {}});
            break;
        case QXmlStreamReader::Characters:
            // The reader may hand over one text in several pieces, hence the appending. Trimming
            // reduces the indentation between elements to nothing. Outside the root no element is
            // open, and last() on an empty list is not allowed.
            if (!open.isEmpty())
                elements[open.last()].text += reader.text().toString().trimmed();
            break;
        case QXmlStreamReader::EndElement:
            path.removeLast();
            open.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return elements;
}

// Matches the path alone and leaves the namespace to the caller, so an element in the right place
// but the wrong namespace can still be found and reported.
QList<Element> named(const QList<Element>& elements, const QString& path)
{
    QList<Element> found;
    for (const Element& element : elements)
        if (element.path == path)
            found << element;
    return found;
}

// Reads the two version pairs from the raw bytes of the file, without loading it as a program. A
// file that is too short, or no 64-bit program, gets one finding and no version checks.
void checkHeader(const QString& name, const std::wstring& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fault(name, QStringLiteral("cannot be opened (%1)").arg(lastError()));
    // The headers lie within the file's first page.
    QByteArray start(4096, '\0');
    DWORD read = 0;
    const bool readOk = ::ReadFile(file, start.data(), DWORD(start.size()), &read, nullptr);
    ::CloseHandle(file);
    // After a failed or short read only the bytes that arrived remain. The size checks below then
    // refuse the headers, instead of judging the zeros the buffer was filled with.
    start.truncate(readOk ? qsizetype(read) : 0);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(start.constData());
    // The conditions run in this order for a reason: the size is tested before e_magic is read,
    // and e_lfanew, an offset taken from the file, is tested before it is used. The whole 264-byte
    // header has to fit in what was read, so in a full 4096 bytes the offset may be at most 3832.
    // The sum is made in qsizetype, where it cannot overflow.
    const auto* nt =
        start.size() >= qsizetype(sizeof *dos) && dos->e_magic == IMAGE_DOS_SIGNATURE &&
                dos->e_lfanew > 0 &&
                dos->e_lfanew + qsizetype(sizeof(IMAGE_NT_HEADERS64)) <= start.size()
            ? reinterpret_cast<const IMAGE_NT_HEADERS64*>(start.constData() + dos->e_lfanew)
            : nullptr;
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return fault(name, QStringLiteral("has no 64-bit program header"));
    const IMAGE_OPTIONAL_HEADER64& header = nt->OptionalHeader;
    const auto version = [](WORD major, WORD minor) {
        return QStringLiteral("%1.%2").arg(major).arg(minor);
    };
    const QString oldest = version(OldestWindowsMajor, OldestWindowsMinor);
    const QString system =
        version(header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion);
    const QString subsystem = version(header.MajorSubsystemVersion, header.MinorSubsystemVersion);
    if (system != oldest)
        fault(name, QStringLiteral("its header asks for Windows %1, not %2").arg(system, oldest));
    if (subsystem != oldest)
        fault(
            name,
            QStringLiteral("its header's subsystem version is %1, not %2").arg(subsystem, oldest));
}

// Returns a copy of the manifest's bytes. An empty result makes wmain skip both manifest checks
// for this program.
QByteArray manifestResource(const QString& name, const std::wstring& path)
{
    // Mapped as data, the file runs no code and its imported DLLs are not loaded, so a program can
    // be examined where it could not start.
    const HMODULE module = ::LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        fault(name, QStringLiteral("cannot be read for its resources (%1)").arg(lastError()));
        return {};
    }
    // Windows takes the manifest of a program from the resource of id 1; there is to be no other.
    std::vector<QString> ids;
    ::EnumResourceNamesW(
        module, RT_MANIFEST,
        [](HMODULE, LPCWSTR, LPWSTR id, LONG_PTR list) -> BOOL {
            // A lambda passed as a Windows callback can capture nothing, so the vector's address
            // travels through the LONG_PTR argument. An id may be a number stored in the pointer
            // itself, which must not be read as a string; IS_INTRESOURCE tells the two apart.
            // Returning TRUE goes on to the next resource.
            reinterpret_cast<std::vector<QString>*>(list)->push_back(
                IS_INTRESOURCE(id) ? QString::number(quintptr(id)) : QString::fromWCharArray(id));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    QByteArray xml;
    // The whole list is compared, so a missing manifest, shown as [], a different id and a second
    // manifest beside id 1 are all caught here.
    if (ids != std::vector<QString>{QStringLiteral("1")}) {
        fault(name, QStringLiteral("its manifest resources are [%1], not [1]")
                        .arg(QStringList(ids.begin(), ids.end()).join(u',')));
    } else if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = ::LoadResource(module, found);
        const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
        // The resource lies inside the mapped file and is gone after FreeLibrary, so the bytes are
        // copied into `xml` first.
        if (bytes)
            xml = QByteArray(static_cast<const char*>(bytes), ::SizeofResource(module, found));
        else
            fault(name, QStringLiteral("its manifest cannot be loaded (%1)").arg(lastError()));
    }
    ::FreeLibrary(module);
    return xml;
}

// Judges the XML text itself. Only malformed XML ends the checks early; after that each rule is
// tested on its own, so one manifest can give several findings.
void checkWritten(const QString& name, const QByteArray& xml)
{
    QString error;
    const QList<Element> elements = readElements(xml, error);
    if (!error.isEmpty())
        return fault(name, QStringLiteral("its manifest is no well-formed XML: %1").arg(error));

    const QStringList known{AssemblyV1,   AssemblyV3,   Compatibility, Settings2005,
                            Settings2016, Settings2017, Settings2019,  Settings2020};
    // Windows passes over an element in a foreign namespace without an error, so a mistyped URI
    // would otherwise show only as a setting that has no effect.
    for (const Element& element : elements)
        if (!known.contains(element.namespaceUri))
            fault(name, QStringLiteral("%1 is in the namespace \"%2\", which Windows ignores")
                            .arg(element.path, element.namespaceUri));
    // isEmpty comes first because first() must not be called on an empty list. The local name
    // alone would not do: an assembly element in another namespace is not the root Windows looks
    // for.
    if (elements.isEmpty() || elements.first().path != u"assembly" ||
        elements.first().namespaceUri != AssemblyV1 ||
        elements.first().attributes.value(QStringLiteral("manifestVersion")) != u"1.0")
        fault(name, QStringLiteral("the manifest's root is no assembly of manifestVersion 1.0"));

    const QList<Element> level =
        named(elements, QStringLiteral("assembly/trustInfo/security/requestedPrivileges/"
                                       "requestedExecutionLevel"));
    // Exactly one element is accepted. A missing attribute reads as empty text and so fails the
    // comparison like a wrong value, which means uiAccess has to be written out even though it is
    // false.
    if (level.size() != 1 || level.first().namespaceUri != AssemblyV3 ||
        level.first().attributes.value(QStringLiteral("level")) != u"asInvoker" ||
        level.first().attributes.value(QStringLiteral("uiAccess")) != u"false")
        fault(name, QStringLiteral("it does not ask to run as its invoker, without UI access"));

    // A supportedOS in the wrong namespace becomes "(misplaced)" instead of being dropped. It
    // thereby spoils the comparison below even when a correct entry stands beside it. The Id is
    // compared as text, so the case of its hex digits counts.
    QStringList systems;
    for (const Element& os : named(elements, QStringLiteral("assembly/compatibility/application/"
                                                            "supportedOS")))
        systems << (os.namespaceUri == Compatibility
                        ? os.attributes.value(QStringLiteral("Id")).toString()
                        : QStringLiteral("(misplaced)"));
    if (systems != QStringList{Windows10Id})
        fault(name, QStringLiteral("its supported systems are [%1], not Windows 10 and 11 alone")
                        .arg(systems.join(u", ")));

    // Per-monitor v2 is what Qt 6 sets itself; no other DPI setting may say otherwise.
    const QString settings = QStringLiteral("assembly/application/windowsSettings/");
    // Every element below windowsSettings is listed, whatever its namespace: dpiAwareness with the
    // text PerMonitorV2 becomes "dpiAwareness=PerMonitorV2". A second setting of any kind, such as
    // an older dpiAware, makes the list longer and is reported.
    QStringList dpi;
    for (const Element& element : elements)
        if (element.path.startsWith(settings))
            dpi << QStringLiteral("%1=%2").arg(element.path.mid(settings.size()), element.text);
    if (dpi != QStringList{QStringLiteral("dpiAwareness=PerMonitorV2")})
        fault(name, QStringLiteral("its window settings are [%1], not dpiAwareness=PerMonitorV2 "
                                   "alone")
                        .arg(dpi.join(u", ")));
    const QList<Element> awareness = named(elements, settings + QStringLiteral("dpiAwareness"));
    // None or several of them have already been reported by the comparison above, so only a single
    // one has its namespace examined.
    if (awareness.size() == 1 && awareness.first().namespaceUri != Settings2016)
        fault(name, QStringLiteral("its dpiAwareness is not in the 2016 settings' namespace"));
}

// The part that both forms of the Windows structure begin with; the MaxVersionTested of the longer
// one is not kept.
struct CompatibilityElement {
    GUID id;
    DWORD type;
};

// The systems and mitigations an activation context declares. Later versions of Windows 10 (and
// Wine) give each element a MaxVersionTested too, which puts the elements on 8-byte boundaries;
// earlier ones give the shorter form that mingw-w64's headers declare. The size tells which.
bool readCompatibility(HANDLE context, QList<CompatibilityElement>& elements)
{
    // Room for the count and some thirty elements of the longer form. If Windows needs more, the
    // query fails and the caller reports its error.
    alignas(8) char buffer[1024] = {};
    SIZE_T size = 0;
    if (!::QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer,
                        sizeof buffer, &size))
        return false;
    DWORD count = 0;
    std::memcpy(&count, buffer, sizeof count);
    // With a GUID of 16 bytes, a short element takes 20 and a long one 32. One declared system
    // therefore gives 4 + 20 = 24 bytes in the short form and 8 + 32 = 40 in the long one, where 4
    // bytes of padding follow the count. No count makes the two totals equal.
    constexpr SIZE_T shortElement = sizeof(GUID) + sizeof(DWORD);
    constexpr SIZE_T longElement = sizeof(GUID) + 2 * sizeof(DWORD) + sizeof(ULONGLONG);
    SIZE_T first = 0, step = 0;
    if (size == sizeof(DWORD) + count * shortElement)
        first = sizeof(DWORD), step = shortElement;
    else if (size == 2 * sizeof(DWORD) + count * longElement)
        first = 2 * sizeof(DWORD), step = longElement;
    else {
        ::SetLastError(ERROR_INVALID_DATA);
        // The query itself succeeded, so the error code was set by hand just above; without it the
        // caller's lastError() would print an unrelated one.
        return false;
    }
    // In the long form element 1 starts at 8 + 32 = 40. The type follows the GUID directly in both
    // forms, so only `first` and `step` differ. Copying with memcpy avoids relying on the
    // structure the headers declare.
    for (DWORD i = 0; i < count; ++i) {
        CompatibilityElement element{};
        std::memcpy(&element.id, buffer + first + i * step, sizeof element.id);
        std::memcpy(&element.type, buffer + first + i * step + sizeof element.id,
                    sizeof element.type);
        elements << element;
    }
    return true;
}

// Asks Windows what it made of the manifest, which the XML alone cannot show. The context is
// created but not activated, so this process keeps its own settings. Once it exists there is no
// early return, so ReleaseActCtx is reached on every path.
void checkUnderstood(const QString& name, const std::wstring& path)
{
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // Without this flag Windows does not use lpResourceName. The id is the one manifestResource
    // insists on, so both checks look at the same resource.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    const HANDLE context = ::CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE)
        return fault(name, QStringLiteral("Windows refuses its manifest (%1)").arg(lastError()));

    // Each query below is followed by else-if, so a failed one is reported as such and its zeroed
    // result is not judged as an answer too.
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T size = 0;
    if (!::QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level,
                        sizeof level, &size))
        fault(name, QStringLiteral("Windows gives no run level (%1)").arg(lastError()));
    else if (level.RunLevel != ACTCTX_RUN_LEVEL_AS_INVOKER || level.UiAccess != 0)
        fault(name, QStringLiteral("Windows reads the run level %1, UI access %2")
                        .arg(int(level.RunLevel))
                        .arg(level.UiAccess));

    QList<CompatibilityElement> systems;
    // Mitigations come in the same list as systems, so the type is checked as well as the id.
    if (!readCompatibility(context, systems))
        fault(name, QStringLiteral("Windows gives no supported systems (%1)").arg(lastError()));
    else if (systems.size() != 1 || systems.first().type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS ||
             !IsEqualGUID(systems.first().id, Windows10Guid))
        fault(name, QStringLiteral("Windows reads %1 supported systems, not Windows 10 and 11 "
                                   "alone")
                        .arg(systems.size()));

    // The size is passed in characters, not bytes. Both settings queries use this buffer, one
    // after the other.
    wchar_t value[64] = {};
    if (!::QueryActCtxSettingsW(0, context, reinterpret_cast<PCWSTR>(Settings2016.utf16()),
                                L"dpiAwareness", value, std::size(value), &size))
        fault(name, QStringLiteral("Windows reads no dpiAwareness (%1)").arg(lastError()));
    else if (QString::fromWCharArray(value) != u"PerMonitorV2")
        fault(name, QStringLiteral("Windows reads the DPI awareness \"%1\"")
                        .arg(QString::fromWCharArray(value)));
    // Here success is the finding: the manifest is to leave activeCodePage unset, so the query is
    // expected to fail.
    if (::QueryActCtxSettingsW(0, context, reinterpret_cast<PCWSTR>(Settings2019.utf16()),
                               L"activeCodePage", value, std::size(value), &size))
        fault(name, QStringLiteral("Windows reads the active code page \"%1\"")
                        .arg(QString::fromWCharArray(value)));
    ::ReleaseActCtx(context);
}

} // namespace

// Ends with 2 when no program is named, 1 when there is a finding and 0 when there is none.
int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zrv_manifest PROGRAM.EXE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::wstring path = argv[i];
        // The part after the last backslash, so C:\out\a.exe is reported as a.exe. A path written
        // with forward slashes stays whole.
        const QString name = QString::fromStdWString(path).section(u'\\', -1);
        checkHeader(name, path);
        const QByteArray xml = manifestResource(name, path);
        // The header is checked in any case, but without a manifest both further checks would only
        // repeat that it is missing.
        if (!xml.isEmpty()) {
            checkWritten(name, xml);
            checkUnderstood(name, path);
        }
    }
    for (const QString& line : faults)
        std::printf("FAIL: %s\n", line.toUtf8().constData());
    if (faults.isEmpty())
        std::printf("PASS: %d programs: Windows %d.%d in the header; a manifest of asInvoker, "
                    "Windows 10 and 11, per-monitor v2, as written and as Windows reads it\n",
                    argc - 1, OldestWindowsMajor, OldestWindowsMinor);
    return faults.isEmpty() ? 0 : 1;
}
