/*
 * Does the tool's file, access-list and console work mostly with wide Windows calls: names are
 * widened on the way in and narrowed on the way out, and Windows errors become errno values, so
 * callers see the same interface as on POSIX. An output goes from createUniqueFile through
 * writeAll and finishFile, which closes the descriptor, to moveIntoPlace. Interrupts arrive on a
 * thread of the console; onConsoleEvent finds the InterruptWatcher's state through a global
 * pointer, and two mutexes, taken in a fixed order where both are held, keep that state alive
 * while the handler uses it.
 */
#include "platform.h"

#include "console_events_windows.h"

#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <sddl.h>
#include <sys/stat.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>

namespace zorrt_tool::platform {
namespace {

// As many links as one lookup of the system follows.
constexpr int kMostLinks = 63;
// Bounds the search for a free name in createUniqueFile and makePrivateFolder; a taken name costs
// one try, while other errors end the search at once.
constexpr int kNameTries = 100;
// What a console process ended by Ctrl+C reports to the one that waits for it.
constexpr DWORD kInterruptedStatus = 0xC000013A;

// Names are converted once here; every call below takes the wide form, so nothing depends on
// the narrow functions of the C library.
std::wstring wide(std::string_view name) { return zorcommon::toWideReplacing(name, CP_ACP); }

std::string narrow(std::wstring_view name) { return zorcommon::fromWideReplacing(name, CP_ACP); }

// Puts Windows errors under the errno that fits the same trouble on POSIX. EEXIST matters beyond
// its text, as moveIntoPlace promises it for a target that must stay. What is not listed becomes
// EIO.
int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    default: return EIO;
    }
}

// Sets errno from the last Windows error, for callers that report errno.
bool failWithLastError()
{
    // Has to come right after the failed call, before another one changes the last error. The
    // constant false lets callers return "call() || failWithLastError()" as a whole.
    errno = errnoFor(::GetLastError());
    return false;
}

// Opens path for looking at it, folders included; a link itself when followLink is false.
HANDLE openForQuery(const std::string& path, bool followLink)
{
    // Without backup semantics CreateFileW refuses folders. The call asks for attributes alone and
    // shares everything, so the look gets in nobody's way.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

// The tag is checked as well as the attribute because junctions and other reparse points carry the
// attribute too; they do not count as links here.
bool isSymbolicLink(HANDLE file)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

bool statusOf(const std::string& path, struct _stat64& status)
{
    return ::_wstat64(wide(path).c_str(), &status) == 0;
}

std::string folderPrefixOf(const std::string& path)
{
    const auto separator = lastSeparator(path);
    // The separator stays, so that resolveLinks can append a relative link target directly.
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

bool isAbsolute(const std::string& path)
{
    // Besides C:\x and \x this takes C:x as absolute. resolveLinks uses such a link target as it
    // is, without the link's folder before it.
    return (path.size() > 1 && path[1] == ':') || (!path.empty() && (path[0] == '\\'));
}

// The layout of a symbolic link's reparse data (the public headers keep it for drivers).
struct SymbolicLinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    // Offsets and lengths are in bytes and count from names, so readLink divides them by the size
    // of a WCHAR.
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    ULONG flags;
    // The first of a run of characters that goes on past the struct; its extent comes from the
    // lengths above and not from a terminator.
    WCHAR names[1];
};

bool readLink(const std::string& path, std::string& target)
{
    const zorcommon::UniqueHandle link(::CreateFileW(
        wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link.valid())
        return failWithLastError();
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        return failWithLastError();
    const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer.data());
    // Other kinds of reparse points have another layout, so their data must not be read through
    // this struct.
    if (data->tag != IO_REPARSE_TAG_SYMLINK) {
        errno = EINVAL;
        return false;
    }
    // With printOffset 12 and printLength 8 this takes 4 characters, starting at names[6].
    std::wstring name(data->names + data->printOffset / sizeof(WCHAR),
                      data->printLength / sizeof(WCHAR));
    if (name.empty())  // some links carry only the substitute name (\??\C:\...)
        name.assign(data->names + data->substituteOffset / sizeof(WCHAR),
                    data->substituteLength / sizeof(WCHAR));
    if (name.rfind(L"\\??\\", 0) == 0)
        name.erase(0, 4);
    target = narrow(name);
    return true;
}

std::string randomText(std::size_t length)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // Both bounds are inclusive. The array has 63 elements with its terminator, so 63 - 2 = 61 is
    // the index of the last of the 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string text(length, 'x');
    for (char& c : text)
        c = kLetters[pick(random)];
    return text;
}

// A SID held by value. get gives null when the account could not be found out, and its callers
// test for that.
struct UserSid {
    std::vector<unsigned char> bytes;
    PSID get() { return bytes.empty() ? nullptr : bytes.data(); }
};

// The account the tool runs as.
UserSid currentUser()
{
    UserSid user;
    std::vector<unsigned char> record = zorcommon::processTokenInformation(TokenUser);
    const PSID sid = zorcommon::userSidOf(record);
    if (sid == nullptr)
        return user;
    // Copied by its length, so that the result does not depend on record, which ends with this
    // function.
    user.bytes.assign(static_cast<unsigned char*>(sid),
                      static_cast<unsigned char*>(sid) + ::GetLengthSid(sid));
    return user;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return ::IsWellKnownSid(sid, type) != FALSE;
}

// Accounts that may read any file anyway, or are the owner in another guise.
bool isTrusted(PSID sid, PSID owner, PSID user)
{
    // The null tests come first because EqualSid needs two real SIDs, and the owner or the user
    // may be missing.
    return (owner != nullptr && ::EqualSid(sid, owner)) ||
           (user != nullptr && ::EqualSid(sid, user)) || isWellKnown(sid, WinLocalSystemSid) ||
           isWellKnown(sid, WinBuiltinAdministratorsSid) ||
           isWellKnown(sid, WinCreatorOwnerRightsSid);
}

// Generic rights are listed too, since an entry can carry them unmapped. GENERIC_ALL is in both
// masks, and exposureOf tests reading first, so it counts as readable.
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
// WRITE_DAC and WRITE_OWNER count as writing because whoever holds them can grant himself the
// rest.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

bool writeWholly(HANDLE handle, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so the data goes in pieces of at most 1 GiB: 2.5 GiB
        // need at least three calls.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        // A success with 0 bytes could repeat for ever, so it ends the loop as a failure.
        if (!::WriteFile(handle, next, piece, &written, nullptr) || written == 0)
            return failWithLastError();
        next += written;
        size -= written;
    }
    return true;
}

}  // namespace

FileKind fileKind(const std::string& path)
{
    const zorcommon::UniqueHandle file(openForQuery(path, false));
    if (!file.valid()) {
        // A file can refuse to be opened and still show its attributes. They serve here to tell
        // folders from files, not to recognise links.
        const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return FileKind::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                            : FileKind::Regular;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileKind::Other;  // a device (NUL, CON) or a pipe
    if (isSymbolicLink(file.get()))
        return FileKind::Link;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information))
        return FileKind::Missing;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                          : FileKind::Regular;
}

bool permissionsOf(const std::string& path, unsigned& permissions)
{
    struct _stat64 status;
    if (!statusOf(path, status))
        return false;
    // The C library derives these bits from things like the read-only attribute and the file's
    // extension. The access list does not show in them; exposureOf reads that.
    permissions = static_cast<unsigned>(status.st_mode) & 0777;
    return true;
}

bool isRegularFile(const std::string& path)
{
    struct _stat64 status;
    return statusOf(path, status) && (status.st_mode & _S_IFMT) == _S_IFREG;
}

// Holds the owner's write bit 0200, so finishFile leaves such a file writable.
unsigned permissionsForNewFile() { return 0666; }

Exposure exposureOf(const std::string& path)
{
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetNamedSecurityInfoW(
        wide(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &owner, nullptr, &list, nullptr, &descriptor);
    const zorcommon::LocalPointer<> release(descriptor);  // owner and list point into it
    if (read != ERROR_SUCCESS)
        return Exposure::OwnerOnly;
    // A null list and an empty one are opposites: with no entries the loop below finds nobody, and
    // the result is OwnerOnly.
    if (list == nullptr)
        return Exposure::ReadableByOthers;  // no access list: everyone may do anything
    UserSid user = currentUser();
    bool writable = false;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(list, index, &entry))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Only entries that allow are weighed; one that denies is passed over and takes nothing
        // from the result. An inherit-only entry applies to what is made below a folder, not to
        // the object itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // SidStart is the first part of a SID that runs on past the struct, hence its address.
        if (isTrusted(&allowed->SidStart, owner, user.get()))
            continue;
        if ((allowed->Mask & kReadRights) != 0)
            return Exposure::ReadableByOthers;
        // Remembered rather than returned, because a later entry may allow reading, which
        // outweighs writing.
        writable = writable || (allowed->Mask & kWriteRights) != 0;
    }
    return writable ? Exposure::WritableByOthers : Exposure::OwnerOnly;
}

bool resolveLinks(const std::string& path, std::string& target, std::string& reason)
{
    target = path;
    // Follows up to 63 links; a 64th gives ELOOP, which also ends a loop. A missing name is not a
    // link, so a dangling link comes out as its missing target.
    for (int followed = 0; fileKind(target) == FileKind::Link; ++followed) {
        std::string next;
        if (followed == kMostLinks || !readLink(target, next)) {
            // errno is readLink's, except at the limit, where readLink was not called.
            reason = errorText(followed == kMostLinks ? ELOOP : errno);
            return false;
        }
        // A relative target counts from the link's own folder: a\b pointing to ..\c becomes
        // a\..\c.
        target = isAbsolute(next) ? next : folderPrefixOf(target) + next;
    }
    return true;
}

DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            std::string& reason)
{
    const zorcommon::UniqueHandle file(
        ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        failWithLastError();
        reason = errorText(errno);
        return DirectWrite::Failed;
    }
    // The flag above opens a link itself, which is on disk too, so it ends here unwritten like a
    // regular file.
    if (::GetFileType(file.get()) == FILE_TYPE_DISK)
        return DirectWrite::IsRegular;
    if (!writeWholly(file.get(), data, size)) {
        reason = errorText(errno);
        return DirectWrite::Failed;
    }
    return DirectWrite::Written;
}

int createUniqueFile(std::string& name, std::size_t suffixLength)
{
    // name must have at least suffixLength + 6 characters, or this wraps round. For "outXXXXXX.gz"
    // with suffixLength 3 it is 12 - 3 - 6 = 3, the place of the first X.
    const std::size_t at = name.size() - suffixLength - 6;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string candidate = name;
        candidate.replace(at, 6, randomText(6));
        // Shared for deletion, so that an interrupt can remove the name while the file is
        // still open; it goes once the last handle closes.
        zorcommon::UniqueHandle file(
            ::CreateFileW(wide(candidate).c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            // CREATE_NEW fails on a name in use, which is what makes the creation exclusive. Only
            // then is another random text worth a try.
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            failWithLastError();
            return -1;
        }
        // From here on, if this succeeds, closing the descriptor closes the handle as well, so the
        // two must not both be closed.
        const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), 0);
        if (descriptor < 0) {
            file.reset();  // closed before the name goes
            ::DeleteFileW(wide(candidate).c_str());
            errno = EMFILE;
            return -1;
        }
        file.release();  // the descriptor owns it now
        name = candidate;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int descriptor, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // _write takes an unsigned count but returns an int; a piece of at most 1 GiB keeps the
        // answer in range.
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = ::_write(descriptor, next, piece);
        if (written <= 0)
            return false;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void startWriteback(int, std::uint64_t, std::uint64_t) {}

CopyEnd copyInKernel(std::FILE*, int, const std::function<void(std::size_t bytes)>&)
{
    // stream is untouched and copied is not called, so the caller can copy the ordinary way from
    // the same position.
    return CopyEnd::Unsupported;
}

namespace {

// Only the owner's write bit has a Windows counterpart: the read-only attribute.
bool makeReadOnly(HANDLE file)
{
    // Read first and written back with one bit added, so that the file's other attributes stay.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return failWithLastError();
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ||
           failWithLastError();
}

}  // namespace

bool finishFile(int descriptor, unsigned permissions, bool durable)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    // 0444 lacks the bit 0200, so the file becomes read-only; 0644 leaves it alone. If that step
    // fails the flush is skipped. The open handle keeps its write access, so the flush still works
    // once the attribute is set.
    const bool done = ((permissions & 0200) != 0 || makeReadOnly(handle)) &&
                      (!durable || ::FlushFileBuffers(handle) || failWithLastError());
    // Kept because _close may change errno. If _close itself fails, its own errno is the one
    // reported.
    const int error = errno;
    if (::_close(descriptor) != 0)
        return false;
    errno = error;
    return done;
}

void closeFile(int descriptor) { ::_close(descriptor); }

bool moveIntoPlace(const std::string& from, const std::string& target, bool replace)
{
    // The C library's rename never replaces; write-through returns once the rename is on disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // Without the replace flag an existing target makes the call fail, which errnoFor turns into
    // EEXIST. The flags allow no copying, so both names have to be on one volume.
    return ::MoveFileExW(wide(from).c_str(), wide(target).c_str(), flags) || failWithLastError();
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return ::_wfopen(wide(path).c_str(), wide(mode).c_str());
}

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

std::string defaultTemporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // 0 is a failure, and a length above MAX_PATH means that the buffer was too small and holds no
    // path.
    if (length == 0 || length > MAX_PATH)
        return ".";
    std::wstring folder(buffer, length);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return narrow(folder);
}

std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              std::string& reason)
{
    UserSid user = currentUser();
    LPWSTR sidText = nullptr;
    // Has to outlive the CreateDirectoryW calls below, since attributes holds only a pointer to
    // the descriptor.
    zorcommon::LocalPointer<> security;
    // Protected from inheritance, with one entry: the tool's own account, for the folder and
    // everything made in it.
    if (user.get() != nullptr && ::ConvertSidToStringSidW(user.get(), &sidText)) {
        const zorcommon::LocalPointer<wchar_t> releaseSidText(sidText);
        const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sidText) + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr))
            security.reset(descriptor);
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.get(), FALSE};
    // With a null descriptor the folder would get default access, in general what its parent
    // passes on. No folder is better than that one.
    if (attributes.lpSecurityDescriptor == nullptr) {
        reason = "cannot make an access list for the owner alone";
        return "";
    }
    const bool endsInSeparator = !parent.empty() && (parent.back() == '/' || parent.back() == '\\');
    // An empty parent gets no separator, which would mean the root of the drive; the folder is
    // then made in the current one.
    const std::string stem = parent + (parent.empty() || endsInSeparator ? "" : "\\") + prefix;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string candidate = stem + randomText(6);
        if (::CreateDirectoryW(wide(candidate).c_str(), &attributes))
            return candidate;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            failWithLastError();
            reason = errorText(errno);
            return "";
        }
    }
    reason = errorText(EEXIST);
    return "";
}

bool removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(wide(path)), ignored);
    // Errors of remove_all are dropped and this look decides, so a path that was not there to
    // begin with counts as gone.
    return fileKind(path) == FileKind::Missing;
}

void removeFile(const std::string& path)
{
    const std::wstring name = wide(path);
    // Success, a missing file and most errors end here. Access denied is what the read-only
    // attribute leads to, and finishFile may have set it.
    if (::DeleteFileW(name.c_str()) || ::GetLastError() != ERROR_ACCESS_DENIED)
        return;
    // A read-only file refuses to go until the attribute is cleared.
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(name.c_str());
}

void setTemporaryFolder(const std::string& folder)
{
    // The process's environment for children, and the C library's copy that getenv reads.
    ::SetEnvironmentVariableW(L"TMPDIR", wide(folder).c_str());
    ::_putenv_s("TMPDIR", folder.c_str());
}

std::string errorText(int error) { return std::generic_category().message(error); }

std::vector<std::string> loadedObjects()
{
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    for (;;) {
        // The call counts in bytes. With 8-byte handles 256 entries are 2048 bytes; 300 modules
        // need 2400, so the next round has 300 entries. It is a loop because modules can load
        // between two calls.
        const DWORD room = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!::EnumProcessModules(::GetCurrentProcess(), modules.data(), room, &needed))
            return {};
        if (needed <= room)
            break;
        modules.resize(needed / sizeof(HMODULE));
    }
    // Cuts off the unused entries: they are null, and GetModuleFileNameW takes null for the
    // program itself.
    modules.resize(needed / sizeof(HMODULE));
    std::vector<std::string> paths;
    for (HMODULE module : modules) {
        wchar_t name[MAX_PATH * 4];
        const DWORD length = ::GetModuleFileNameW(module, name, MAX_PATH * 4);
        // A length equal to the room means a name cut short, which is left out.
        if (length > 0 && length < MAX_PATH * 4)
            paths.push_back(narrow(std::wstring(name, length)));
    }
    return paths;
}

std::string realPath(const std::string& path)
{
    const zorcommon::UniqueHandle file(openForQuery(path, true));
    if (!file.valid())
        return path;
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(file.get(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), 0);
        if (length == 0)
            return path;
        // If the buffer is too small, length is the size needed with the terminator; otherwise the
        // terminator is not counted. So a length below the size means success.
        if (length < buffer.size())
            break;
        buffer.resize(length + 1);
    }
    buffer.resize(length);
    // Tested first because it begins with the shorter prefix too: \\?\UNC\host\share becomes
    // \\host\share, while \\?\C:\x becomes C:\x.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buffer.replace(0, 8, L"\\\\");
    else if (buffer.rfind(L"\\\\?\\", 0) == 0)
        buffer.erase(0, 4);
    return narrow(buffer);
}

bool isLibrary(const std::string& file, const std::string& library, std::string& version)
{
    const auto separator = lastSeparator(file);
    std::string name = separator == std::string::npos ? file : file.substr(separator + 1);
    // Windows file names ignore case. library is compared as given, so it has to come in lower
    // case.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    // DLLs are named with or without the "lib" of the library's name (zorrt.dll, libvq.dll).
    const std::string bare = library.rfind("lib", 0) == 0 ? library.substr(3) : library;
    if (name != library + ".dll" && name != bare + ".dll")
        return false;
    const HMODULE module = ::GetModuleHandleW(wide(file).c_str());
    if (module == nullptr) {
        version = "(no version)";
        return true;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // A module's handle is the address of its image, where the DOS header gives the offset of the
    // main headers. A major version 1 and a minor version 0 there make "1.0".
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    version = std::to_string(headers->OptionalHeader.MajorImageVersion) + "." +
              std::to_string(headers->OptionalHeader.MinorImageVersion);
    return true;
}

bool fileSize(const std::string& path, std::uint64_t& size)
{
    struct _stat64 status;
    if (!statusOf(path, status) || (status.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool localTime(std::time_t seconds, std::tm& parts) { return ::localtime_s(&parts, &seconds) == 0; }

// The console runs its handler on a thread of its own; returning from it would end the process
// at once, so the handler itself cleans up and ends the process.
struct InterruptWatcher::State {
    // Guards cleanup and both flags; the handler waits on changed until start or the destructor
    // sets one of them.
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> cleanup;
    bool started = false;
    bool stopping = false;
};

namespace {

// The console gives its handler no argument of ours, so the state is reached through this pointer.
// It has room for one watcher at a time.
InterruptWatcher::State* watched = nullptr;
// The handler takes this before State::mutex, so code that holds State::mutex must not wait for
// this one.
std::mutex watchedMutex;

}  // namespace

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    // Held throughout, so the watcher cannot go away under the handler.
    const std::lock_guard<std::mutex> watching(watchedMutex);
    InterruptWatcher::State* state = watched;
    if (state == nullptr)
        return FALSE;
    std::unique_lock<std::mutex> lock(state->mutex);
    // An interrupt that comes before start is held here. The wait lets go of the state's mutex, so
    // start and the destructor can get in.
    state->changed.wait(lock, [state] { return state->started || state->stopping; });
    if (state->stopping)
        return FALSE;  // the tool is finishing by itself: the default action ends it
    // Runs with both mutexes held, so cleanup must neither call start nor destroy the watcher.
    state->cleanup();
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

InterruptWatcher::InterruptWatcher() : state_(std::make_unique<State>())
{
    {
        const std::lock_guard<std::mutex> lock(watchedMutex);
        // Set before the handler is registered; the handler would otherwise find null and pass an
        // early interrupt on.
        watched = state_.get();
    }
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

void InterruptWatcher::start(std::function<void()> cleanup)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // Stored before started is set and under the same lock, so the handler cannot run an empty
    // cleanup.
    state_->cleanup = std::move(cleanup);
    state_->started = true;
    state_->changed.notify_all();
}

InterruptWatcher::~InterruptWatcher()
{
    {
        // Waits for a handler that is cleaning up: it ends the process before this returns.
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    ::SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    // Taken only once the state's mutex is free, because the handler takes the two the other way
    // round and could deadlock. Waiting here also lets a handler that was just told to stop leave
    // before State is destroyed.
    const std::lock_guard<std::mutex> lock(watchedMutex);
    watched = nullptr;
}

}  // namespace zorrt_tool::platform
