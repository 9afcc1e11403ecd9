/*
 * Answers questions about files through Windows handles, the C library's wide stat call and the
 * access list, turning each narrow path wide on the way. fileKind opens the link itself, while
 * permissions, size and the test for a regular file go through statusOf. exposureOf walks the
 * access list and stops at the first entry that lets another account read. openForReading hands
 * ownership from handle to descriptor to stream, and identityOf goes back from the stream to the
 * handle to query the open file.
 */
#include "file_status.h"

#include "file_names_windows.h"

#include <file_security_windows.h>
#include <process_token_windows.h>
#include <system_text_windows.h>
#include <unique_handle_windows.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace zorrt_tool::platform {
namespace {

// Only the symbolic link tag counts. Other reparse points, such as junctions, are no link here,
// and fileKind goes on to report them as a directory or a regular file.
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

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return ::IsWellKnownSid(sid, type) != FALSE;
}

// Accounts that may read any file anyway, or are the owner in another guise.
bool isTrusted(PSID sid, PSID owner, PSID user)
{
    return (owner != nullptr && ::EqualSid(sid, owner)) ||
           (user != nullptr && ::EqualSid(sid, user)) || isWellKnown(sid, WinLocalSystemSid) ||
           isWellKnown(sid, WinBuiltinAdministratorsSid) ||
           isWellKnown(sid, WinCreatorOwnerRightsSid);
}

// An entry may hold generic rights as well as the file's own, so both are tested. WRITE_DAC and
// WRITE_OWNER count as writing because their holder can grant itself the rest. GENERIC_ALL is in
// both masks, so an entry with it counts as readable.
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

}  // namespace

FileKind fileKind(const std::string& path)
{
    const zorcommon::UniqueHandle file(openForQuery(path, false));
    if (!file.valid()) {
        // A name that cannot be opened may still yield its attributes, and it is Missing only when
        // both ways fail. Links are not told apart on this route.
        const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return FileKind::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                            : FileKind::Regular;
    }
    // Comes before the queries below, which are meant for files on a disk.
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
    // The C library makes these bits up from the read-only attribute and the name's extension, the
    // same for owner, group and others: 0666 for an ordinary text file, 0444 for a read-only one.
    // They do not tell who has access, which is why exposureOf reads the access list.
    permissions = static_cast<unsigned>(status.st_mode) & 0777;
    return true;
}

bool isRegularFile(const std::string& path)
{
    struct _stat64 status;
    return statusOf(path, status) && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool fileSize(const std::string& path, std::uint64_t& size)
{
    struct _stat64 status;
    if (!statusOf(path, status) || (status.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

unsigned permissionsForNewFile() { return 0666; }

Exposure exposureOf(const std::string& path)
{
    zorcommon::FileSecurity security;
    if (zorcommon::readFileSecurity(wide(path),
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                    security) != ERROR_SUCCESS)
        return Exposure::OwnerOnly;
    // A null list differs from an empty one: with no entries the loop below finds nobody, and the
    // answer is OwnerOnly.
    const PACL list = security.list;
    if (list == nullptr)
        return Exposure::ReadableByOthers;  // no access list: everyone may do anything
    // Kept in a local for the whole loop, since the SID in a TOKEN_USER record points into the
    // record's own buffer.
    std::vector<unsigned char> userRecord = zorcommon::processTokenInformation(TokenUser);
    const PSID user = zorcommon::userSidOf(userRecord);
    bool writable = false;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(list, index, &entry))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An inherit-only entry applies to what is made below a folder, not to the object itself.
        // Denying entries are skipped too, not weighed against the allowing ones.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The SID is stored in place at the end of the entry, so the address of SidStart is the
        // SID.
        if (isTrusted(&allowed->SidStart, security.owner, user))
            continue;
        // Reading outranks writing and ends the search. Writing is only remembered, as a later
        // entry may still allow reading: one that lets Everyone write, then one that lets Users
        // read, gives ReadableByOthers.
        if ((allowed->Mask & kReadRights) != 0)
            return Exposure::ReadableByOthers;
        writable = writable || (allowed->Mask & kWriteRights) != 0;
    }
    return writable ? Exposure::WritableByOthers : Exposure::OwnerOnly;
}

std::FILE* openForReading(const std::string& path, zorcommon::SystemError& error)
{
    // Opened by the system itself, so that a failure keeps Windows' own reason; shared as the
    // C library's fopen shares.
    zorcommon::UniqueHandle file(::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = zorcommon::lastWin32Error();
        return nullptr;
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        error = zorcommon::lastErrnoError();
        return nullptr;
    }
    // Closing the descriptor closes the handle too, so keeping it here would close it twice.
    // Before this point a failed return leaves the handle to UniqueHandle.
    file.release();  // the descriptor owns it now
    std::FILE* stream = ::_fdopen(descriptor, "rb");
    if (stream == nullptr) {
        // The reason is taken before _close, which may change errno. The null stream is then
        // returned below.
        error = zorcommon::lastErrnoError();
        ::_close(descriptor);
    }
    return stream;
}

bool identityOf(std::FILE* file, FileIdentity& identity)
{
    // NTFS keeps its times to 100 ns, so no tick needs waiting for.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    BY_HANDLE_FILE_INFORMATION information;
    FILE_BASIC_INFO times;
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &information) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return false;
    identity.device = information.dwVolumeSerialNumber;
    // Widened before the shift, as a DWORD has only 32 bits: high 1 and low 2 give 0x100000002.
    // The index is unique only within its volume, hence the serial number beside it.
    identity.number =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.modified = times.LastWriteTime.QuadPart;
    // BY_HANDLE_FILE_INFORMATION has no change time, so FILE_BASIC_INFO is asked as well. This
    // time also moves when only the attributes or the other times are set.
    identity.changed = times.ChangeTime.QuadPart;
    return true;
}

}  // namespace zorrt_tool::platform
