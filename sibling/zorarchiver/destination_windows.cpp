#include "destination.h"

#include "hidden_names.h"
#include "text_windows.h"

#include <unique_handle_windows.h>

#define WIN32_NO_STATUS  // the NTSTATUS values come from ntstatus.h, whole
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <atomic>
#include <cstring>
#include <random>
#include <vector>

namespace zorarchiver {
namespace {

// Enough to resolve names beneath a folder.
const ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// A folder whose times are set through its handle.
const ACCESS_MASK kFolderAttributeAccess = kFolderAccess | FILE_WRITE_ATTRIBUTES;
// Between 1601, where Windows counts from, and 1970, in units of 100 ns.
const long long kUnixEpochTicks = 116444736000000000LL;

using zorcommon::UniqueHandle;

WriteFailure systemFailure(DWORD error, WriteFailure::Step step = WriteFailure::Step::Write)
{
    WriteFailure failure;
    failure.kind = WriteFailure::Kind::System;
    failure.step = step;
    failure.reason = systemReason(error);
    failure.error = static_cast<int>(error);
    return failure;
}

WriteFailure ntFailure(NTSTATUS status, WriteFailure::Step step = WriteFailure::Step::Write)
{
    return systemFailure(::RtlNtStatusToDosError(status), step);
}

WriteFailure failureAt(WriteFailure::Kind kind, const std::string& where)
{
    WriteFailure failure;
    failure.kind = kind;
    failure.where = where;
    return failure;
}

bool isMissing(const WriteFailure& failure)
{
    return failure.kind == WriteFailure::Kind::System &&
           (failure.error == ERROR_FILE_NOT_FOUND || failure.error == ERROR_PATH_NOT_FOUND);
}

std::vector<std::string> componentsOf(const std::string& name)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = name.find('/', start);
        parts.push_back(name.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Opens name in folder itself, never what a reparse point (a symbolic link, a junction) there
// leads to: the caller looks at what it got. Others may read, write and delete meanwhile, as
// on POSIX systems.
NTSTATUS openBeneath(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                     ULONG options, UniqueHandle& out)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE opened = nullptr;
    const NTSTATUS result = ::NtCreateFile(
        &opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(result))
        out.reset(opened);
    return result;
}

// The attributes of what handle holds; 0 when they cannot be read.
DWORD attributesOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : 0;
}

bool isReparsePoint(HANDLE handle) { return attributesOf(handle) & FILE_ATTRIBUTE_REPARSE_POINT; }

bool isRealFolder(HANDLE handle)
{
    const DWORD attributes = attributesOf(handle);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

NTSTATUS markForDeletion(HANDLE handle, bool deleted = true)
{
    FILE_DISPOSITION_INFORMATION disposition;
    disposition.DoDeleteFile = deleted ? TRUE : FALSE;
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(handle, &status, &disposition, sizeof disposition,
                                  FileDispositionInformation);
}

// Gives the open file handle the name leaf in folder, replacing a file (or a link itself) of
// that name in one step.
NTSTATUS renameBeneath(HANDLE file, HANDLE folder, const std::wstring& leaf)
{
    const std::size_t bytes = leaf.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
    FILE_RENAME_INFORMATION* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(rename->FileName, leaf.data(), bytes);
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(file, &status, rename, static_cast<ULONG>(buffer.size()),
                                  FileRenameInformation);
}

// Unique within this process and unlikely to exist: the name of an entry's file until it is
// complete.
std::string hiddenName()
{
    static std::atomic<unsigned long> counter(0);
    static const unsigned long salt = std::random_device()();
    return ".zorarchiver-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(salt) +
           "-" + std::to_string(counter++) + ".part";
}

bool fileTimeOf(bool set, std::int64_t seconds, long nanoseconds, FILETIME& out)
{
    const std::int64_t kLimit = 900000000000LL;  // far beyond any FILETIME of use
    if (!set || seconds < -kUnixEpochTicks / 10000000 || seconds > kLimit)
        return false;
    const unsigned long long ticks =
        static_cast<unsigned long long>(seconds * 10000000LL + nanoseconds / 100 + kUnixEpochTicks);
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}

bool setTimes(HANDLE handle, const EntryTimes& times)
{
    FILETIME accessed, modified;
    const bool hasAccessed =
        fileTimeOf(times.accessedSet, times.accessedSeconds, times.accessedNanoseconds, accessed);
    const bool hasModified =
        fileTimeOf(times.modifiedSet, times.modifiedSeconds, times.modifiedNanoseconds, modified);
    if (!hasAccessed && !hasModified)
        return true;
    return ::SetFileTime(handle, nullptr, hasAccessed ? &accessed : nullptr,
                         hasModified ? &modified : nullptr) != 0;
}

// Where the components of path begin: after "C:\", "\\server\share\" or "\\?\C:\", which
// exist or not but can never be made.
std::size_t firstMadeComponent(const std::wstring& path)
{
    const auto separator = [&path](std::size_t at) {
        return at < path.size() && (path[at] == L'\\' || path[at] == L'/');
    };
    std::size_t at = 0;
    if (separator(0) && separator(1)) {
        const bool device = path.size() > 2 && (path[2] == L'?' || path[2] == L'.');
        for (int skipped = 0, wanted = device ? 2 : 3; at < path.size() && skipped < wanted;)
            if (separator(at++))
                ++skipped;
        if (device && path.size() > at + 1 && path[at + 1] == L':')
            at += 2;
    } else if (path.size() >= 2 && path[1] == L':') {
        at = 2;
    }
    while (separator(at))
        ++at;
    return at;
}

// mkdir -p for the destination itself: its path is the caller's, links in it included.
std::string makeFolders(const std::wstring& path)
{
    std::size_t at = firstMadeComponent(path);
    while (at < path.size()) {
        at = path.find_first_of(L"\\/", at + 1);
        const std::wstring prefix = path.substr(0, at);
        if (!::CreateDirectoryW(prefix.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return systemReason(error);
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return "'" + utf8FromWide(prefix) + "' is not a folder";
        }
        if (at == std::wstring::npos)
            break;
    }
    return std::string();
}

}  // namespace

void removeHiddenFile(std::intptr_t folder, const std::string& name)
{
    UniqueHandle file;
    if (NT_SUCCESS(openBeneath(reinterpret_cast<HANDLE>(folder), wideFromUtf8(name), DELETE,
                               FILE_OPEN, FILE_NON_DIRECTORY_FILE, file)))
        markForDeletion(file.get());
}

const char* symbolicLinkRefusal()
{
    return "it is a symbolic link; symbolic links are not extracted on Windows";
}

struct DestinationRoot::State {
    UniqueHandle root;
    // The folder of the last entry: consecutive entries of one folder resolve it once.
    std::string cachedName;
    std::shared_ptr<UniqueHandle> cached;

    WriteFailure walk(const std::string& folder, bool create, ACCESS_MASK finalAccess,
                      UniqueHandle& out);
    WriteFailure parentOf(const std::string& name, std::shared_ptr<UniqueHandle>& out);
    HANDLE folderHandle(const std::shared_ptr<UniqueHandle>& folder) const
    {
        return folder ? folder->get() : root.get();
    }
};

struct NewFile::State {
    DestinationRoot::State* root = nullptr;
    std::shared_ptr<UniqueHandle> folder;  // null for the root
    std::wstring leaf;
    // Declared before the file, so that the file is closed before its hidden name is removed.
    std::unique_ptr<HiddenName> hidden;
    UniqueHandle file;

    HANDLE folderHandle() const { return root->folderHandle(folder); }
};

// One component at a time, each opened as itself beneath the last: a reparse point on the way
// is reported, never followed. The handle held is the folder itself, whatever happens to its
// name afterwards.
WriteFailure DestinationRoot::State::walk(const std::string& folder, bool create,
                                          ACCESS_MASK finalAccess, UniqueHandle& out)
{
    const std::vector<std::string> parts = componentsOf(folder);
    UniqueHandle current;
    std::string prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const HANDLE at = current.valid() ? current.get() : root.get();
        const std::wstring part = wideFromUtf8(parts[i]);
        prefix += (i == 0 ? "" : "/") + parts[i];
        if (part.empty())
            return systemFailure(ERROR_INVALID_NAME);
        const ACCESS_MASK access = i + 1 == parts.size() ? finalAccess : kFolderAccess;
        UniqueHandle next;
        const NTSTATUS status = openBeneath(at, part, access, create ? FILE_OPEN_IF : FILE_OPEN,
                                            FILE_DIRECTORY_FILE, next);
        if (status == STATUS_NOT_A_DIRECTORY) {
            UniqueHandle other;
            if (NT_SUCCESS(openBeneath(at, part, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, other)) &&
                isReparsePoint(other.get()))
                return failureAt(WriteFailure::Kind::ThroughLink, prefix);
            return failureAt(WriteFailure::Kind::NotAFolder, prefix);
        }
        if (!NT_SUCCESS(status))
            return ntFailure(status);
        if (isReparsePoint(next.get()))
            return failureAt(WriteFailure::Kind::ThroughLink, prefix);
        current = std::move(next);
    }
    out = std::move(current);
    return WriteFailure();
}

WriteFailure DestinationRoot::State::parentOf(const std::string& name,
                                              std::shared_ptr<UniqueHandle>& out)
{
    const std::string folder = folderOf(name);
    if (folder.empty()) {
        out.reset();
        return WriteFailure();
    }
    if (cached && cachedName == folder) {
        out = cached;
        return WriteFailure();
    }
    UniqueHandle opened;
    if (const WriteFailure failure = walk(folder, true, kFolderAccess, opened))
        return failure;
    cached = std::make_shared<UniqueHandle>(std::move(opened));
    cachedName = folder;
    out = cached;
    return WriteFailure();
}

std::unique_ptr<DestinationRoot> DestinationRoot::open(const std::string& path, std::string& error,
                                                       const DestinationOptions&)
{
    const std::wstring wide = wideFromAnsi(path);
    if (wide.empty()) {
        error = "cannot use the destination '" + path + "': " + systemReason(ERROR_INVALID_NAME);
        return nullptr;
    }
    const std::string made = makeFolders(wide);
    if (!made.empty()) {
        error = "cannot create the destination '" + path + "': " + made;
        return nullptr;
    }
    std::unique_ptr<State> state(new State);
    state->root.reset(::CreateFileW(wide.c_str(), kFolderAccess | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!state->root.valid()) {
        error = "cannot use the destination '" + path + "': " + systemReason(::GetLastError());
        return nullptr;
    }
    if (!(attributesOf(state->root.get()) & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "cannot use the destination '" + path + "': " + systemReason(ERROR_DIRECTORY);
        return nullptr;
    }
    // Windows has no mode creation mask: new files take the folder's inherited permissions.
    return std::unique_ptr<DestinationRoot>(new DestinationRoot(std::move(state), 0));
}

DestinationRoot::DestinationRoot(std::unique_ptr<State> state, unsigned umask)
    : state_(std::move(state)), umask_(umask)
{
}

DestinationRoot::~DestinationRoot() = default;

std::unique_ptr<DestinationRoot> DestinationRoot::another() const
{
    std::unique_ptr<State> state(new State);
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, state_->root.get(), process, state->root.receive(), 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    return std::unique_ptr<DestinationRoot>(new DestinationRoot(std::move(state), umask_));
}

WriteFailure DestinationRoot::makeFolder(const std::string& name)
{
    std::shared_ptr<UniqueHandle> parent;
    if (const WriteFailure failure = state_->parentOf(name, parent))
        return failure;
    const HANDLE at = state_->folderHandle(parent);
    const std::wstring leaf = wideFromUtf8(leafOf(name));
    if (leaf.empty())
        return systemFailure(ERROR_INVALID_NAME);
    UniqueHandle made;
    NTSTATUS status =
        openBeneath(at, leaf, FILE_READ_ATTRIBUTES, FILE_CREATE, FILE_DIRECTORY_FILE, made);
    if (status != STATUS_OBJECT_NAME_COLLISION)
        return NT_SUCCESS(status) ? WriteFailure() : ntFailure(status);
    UniqueHandle existing;
    status = openBeneath(at, leaf, FILE_READ_ATTRIBUTES | DELETE, FILE_OPEN, 0, existing);
    if (!NT_SUCCESS(status))
        return ntFailure(status);
    if (isRealFolder(existing.get()))
        return WriteFailure();
    // A file or link stands where the folder belongs: the folder takes its place, as a file
    // entry takes the place of an older file.
    status = markForDeletion(existing.get());
    existing.reset();
    if (NT_SUCCESS(status))
        status =
            openBeneath(at, leaf, FILE_READ_ATTRIBUTES, FILE_CREATE, FILE_DIRECTORY_FILE, made);
    return NT_SUCCESS(status) ? WriteFailure() : ntFailure(status);
}

WriteFailure DestinationRoot::startFile(const std::string& name, NewFile& file)
{
    std::unique_ptr<NewFile::State> state(new NewFile::State);
    state->root = state_.get();
    if (const WriteFailure failure = state_->parentOf(name, state->folder))
        return failure;
    state->leaf = wideFromUtf8(leafOf(name));
    if (state->leaf.empty())
        return systemFailure(ERROR_INVALID_NAME);
    const HANDLE at = state->folderHandle();
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(ERROR_CANCELLED);
    const std::string hidden = hiddenName();
    const NTSTATUS status = openBeneath(at, wideFromUtf8(hidden), GENERIC_WRITE | DELETE,
                                        FILE_CREATE, FILE_NON_DIRECTORY_FILE, state->file);
    if (!NT_SUCCESS(status))
        return ntFailure(status);
    // Deleted when its last handle closes until place() takes that back: a process that is
    // killed meanwhile leaves no hidden file behind.
    markForDeletion(state->file.get());
    state->hidden = std::make_unique<HiddenName>(reinterpret_cast<std::intptr_t>(at), hidden);
    file.state_ = std::move(state);
    return WriteFailure();
}

WriteFailure DestinationRoot::makeSymbolicLink(const std::string&, const std::string&,
                                               const EntryTimes&)
{
    WriteFailure failure;
    failure.kind = WriteFailure::Kind::System;
    failure.reason = "symbolic links are not extracted on Windows";
    return failure;
}

bool DestinationRoot::holdsOtherThanFolder(const std::string& name)
{
    UniqueHandle folder;
    const WriteFailure failure = state_->walk(name, false, kFolderAccess, folder);
    return failure && !isMissing(failure);
}

// Windows has no mode bits: a folder's permissions are its inherited access control list, so the
// archive's mode is not applied (nor, for files, turned into the read-only attribute, which
// would keep the next extraction from replacing them).
WriteFailure DestinationRoot::finishFolder(const std::string& name, unsigned,
                                           const EntryTimes& times)
{
    UniqueHandle folder;
    if (const WriteFailure failure = state_->walk(name, false, kFolderAttributeAccess, folder))
        return failure;
    if (!setTimes(folder.get(), times))
        return systemFailure(::GetLastError());
    return WriteFailure();
}

NewFile::NewFile() = default;
NewFile::~NewFile() = default;
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;

WriteFailure NewFile::write(const void* data, std::size_t size, std::uint64_t offset)
{
    const char* from = static_cast<const char*>(data);
    while (size != 0) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD asked = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(state_->file.get(), from, asked, &written, &at))
            return systemFailure(::GetLastError());
        if (written == 0)
            return systemFailure(ERROR_DISK_FULL);
        from += written;
        size -= written;
        offset += written;
    }
    return WriteFailure();
}

// The mode is not applied: see finishFolder.
WriteFailure NewFile::place(unsigned, const EntryTimes& times)
{
    State& s = *state_;
    if (!setTimes(s.file.get(), times))
        return systemFailure(::GetLastError());
    // The hidden name takes the final one in one step, under the lock that removal on a signal
    // takes, so the name is never left behind half-way.
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(ERROR_CANCELLED, WriteFailure::Step::Place);
    NTSTATUS status = markForDeletion(s.file.get(), false);
    if (NT_SUCCESS(status))
        status = renameBeneath(s.file.get(), s.folderHandle(), s.leaf);
    if (!NT_SUCCESS(status))
        return ntFailure(status, WriteFailure::Step::Place);
    s.hidden->keep();
    return WriteFailure();
}

}  // namespace zorarchiver
