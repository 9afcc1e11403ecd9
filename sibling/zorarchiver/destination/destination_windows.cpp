#include "destination.h"
#include "destination_calls_windows.h"
#include "destination_parts.h"
#include "hidden_names.h"
#include "positioned_windows.h"
#include "text_windows.h"

#include <process_token_windows.h>
#include <system_text_windows.h>
#include <unique_handle_windows.h>

// After windows.h, which they need.
#include <aclapi.h>
#include <bcrypt.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace zorarchiver {

NTSTATUS DestinationCalls::openBeneath(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                       ULONG disposition, ULONG options, HANDLE& out, bool& created)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status;
    out = nullptr;
    const NTSTATUS result = ::NtCreateFile(
        &out, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    created = NT_SUCCESS(result) && status.Information == FILE_CREATED;
    return result;
}

bool DestinationCalls::information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& out)
{
    return ::GetFileInformationByHandle(handle, &out) != 0;
}

std::uint64_t DestinationCalls::fileIndex(HANDLE handle)
{
    FILE_INTERNAL_INFORMATION internal;
    IO_STATUS_BLOCK status;
    if (!NT_SUCCESS(::NtQueryInformationFile(handle, &status, &internal, sizeof internal,
                                             FileInternalInformation)))
        return 0;
    return static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
}

NTSTATUS DestinationCalls::setDeleted(HANDLE handle, bool deleted)
{
    FILE_DISPOSITION_INFORMATION disposition;
    disposition.DoDeleteFile = deleted ? TRUE : FALSE;
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(handle, &status, &disposition, sizeof disposition,
                                  FileDispositionInformation);
}

NTSTATUS DestinationCalls::rename(HANDLE file, HANDLE folder, const std::wstring& leaf,
                                  bool replace)
{
    const std::size_t bytes = leaf.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
    FILE_RENAME_INFORMATION* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(rename->FileName, leaf.data(), bytes);
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(file, &status, rename, static_cast<ULONG>(buffer.size()),
                                  FileRenameInformation);
}

namespace {

DestinationCalls systemCalls;
std::atomic<DestinationCalls*> currentCalls{&systemCalls};

}  // namespace

DestinationCalls& destinationCalls() { return *currentCalls.load(); }

DestinationCalls* useDestinationCalls(DestinationCalls* calls)
{
    return currentCalls.exchange(calls != nullptr ? calls : &systemCalls);
}

namespace {

// Enough to resolve names beneath a folder.
const ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// A folder whose times are set through its handle.
const ACCESS_MASK kFolderAttributeAccess = kFolderAccess | FILE_WRITE_ATTRIBUTES;
// Between 1601, where Windows counts from, and 1970, in units of 100 ns.
const long long kUnixEpochTicks = 116444736000000000LL;

using zorcommon::UniqueHandle;

using zorcommon::lastWin32Error;
using zorcommon::win32Error;

WriteFailure systemFailure(DWORD error, WriteFailure::Step step = WriteFailure::Step::Write)
{
    return zorarchiver::systemFailure(win32Error(error), step);
}

// What the last failed Win32 call left, as the failure of a step.
WriteFailure lastFailure(WriteFailure::Step step = WriteFailure::Step::Write)
{
    return zorarchiver::systemFailure(lastWin32Error(), step);
}

WriteFailure ntFailure(NTSTATUS status, WriteFailure::Step step = WriteFailure::Step::Write)
{
    return systemFailure(::RtlNtStatusToDosError(status), step);
}

bool isMissing(const WriteFailure& failure)
{
    return failure.kind == WriteFailure::Kind::System &&
           (failure.system.code == ERROR_FILE_NOT_FOUND ||
            failure.system.code == ERROR_PATH_NOT_FOUND);
}

// Opens name in folder itself, never what a reparse point (a symbolic link, a junction) there
// leads to: the caller looks at what it got. Others may read, write and delete meanwhile, as
// on POSIX systems. created, when given, says whether the call made it.
NTSTATUS openBeneath(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                     ULONG options, UniqueHandle& out, bool* created = nullptr)
{
    HANDLE opened = nullptr;
    bool made = false;
    const NTSTATUS result =
        destinationCalls().openBeneath(folder, name, access, disposition, options, opened, made);
    if (NT_SUCCESS(result))
        out.reset(opened);
    if (created != nullptr)
        *created = NT_SUCCESS(result) && made;
    return result;
}

// What the system knows of what handle holds; all zero when it cannot be read.
BY_HANDLE_FILE_INFORMATION informationOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!destinationCalls().information(handle, info))
        std::memset(&info, 0, sizeof info);
    return info;
}

// The attributes of what handle holds; 0 when they cannot be read.
DWORD attributesOf(HANDLE handle) { return informationOf(handle).dwFileAttributes; }

// The file index alone: one look, cheaper than all of BY_HANDLE_FILE_INFORMATION. Beneath the
// destination everything is on its volume, since mount points (reparse points) are refused.
std::uint64_t fileIndexOf(HANDLE handle) { return destinationCalls().fileIndex(handle); }

WrittenObjects::Identity identityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    WrittenObjects::Identity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

bool isReparsePoint(HANDLE handle) { return attributesOf(handle) & FILE_ATTRIBUTE_REPARSE_POINT; }

NTSTATUS markForDeletion(HANDLE handle, bool deleted = true)
{
    return destinationCalls().setDeleted(handle, deleted);
}

// Gives the open file handle the name leaf in folder; replace takes the place of a file (or a
// link itself) of that name in one step.
NTSTATUS renameBeneath(HANDLE file, HANDLE folder, const std::wstring& leaf, bool replace)
{
    return destinationCalls().rename(file, folder, leaf, replace);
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

// Where the components of path begin: after "C:\", "\\server\share\", "\\?\C:\" or
// "\\?\UNC\server\share\" (or "\\.\" for "\\?\"), which exist or not but can never be made.
std::size_t firstMadeComponent(const std::wstring& path)
{
    const auto separator = [&path](std::size_t at) {
        return at < path.size() && (path[at] == L'\\' || path[at] == L'/');
    };
    // Past count components and the separator after each.
    const auto skip = [&](std::size_t at, int count) {
        for (; count > 0 && at < path.size(); --count) {
            while (at < path.size() && !separator(at))
                ++at;
            while (separator(at))
                ++at;
        }
        return at;
    };
    std::size_t at = 0;
    if (separator(0) && separator(1)) {
        const bool local = path.size() > 3 && (path[2] == L'?' || path[2] == L'.') && separator(3);
        const bool unc = local && path.size() >= 8 &&
                         ::_wcsnicmp(path.c_str() + 4, L"UNC", 3) == 0 && separator(7);
        // The drive or volume after "\\?\"; the server and share of a UNC path.
        at = !local ? skip(2, 2) : unc ? skip(8, 2) : skip(4, 1);
    } else if (path.size() >= 2 && path[1] == L':') {
        at = 2;
    }
    while (separator(at))
        ++at;
    return at;
}

// mkdir -p for the destination itself: its path is the caller's, links in it included.
RootFailure makeFolders(const std::wstring& path)
{
    std::size_t at = firstMadeComponent(path);
    while (at < path.size()) {
        at = path.find_first_of(L"\\/", at + 1);
        const std::wstring prefix = path.substr(0, at);
        if (!::CreateDirectoryW(prefix.c_str(), nullptr)) {
            const zorcommon::SystemError error = lastWin32Error();
            const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return RootFailure(RootFailureKind::CannotCreate, error);
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                RootFailure failure(RootFailureKind::NotAFolder);
                failure.where = utf8FromWide(prefix);
                return failure;
            }
        }
        if (at == std::wstring::npos)
            break;
    }
    return RootFailure();
}

// part of folder at is no folder: a reparse point there is a link on the way, anything else
// is what stands where a folder belongs.
WriteFailure notAFolderAt(HANDLE at, const std::wstring& part, const std::string& prefix)
{
    UniqueHandle other;
    if (NT_SUCCESS(openBeneath(at, part, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, other)) &&
        isReparsePoint(other.get()))
        return failureAt(WriteFailure::Kind::ThroughLink, prefix);
    return failureAt(WriteFailure::Kind::NotAFolder, prefix);
}

}  // namespace

void removeHiddenFile(std::intptr_t folder, const std::string& name)
{
    UniqueHandle file;
    if (NT_SUCCESS(openBeneath(reinterpret_cast<HANDLE>(folder), wideFromUtf8(name), DELETE,
                               FILE_OPEN, FILE_NON_DIRECTORY_FILE, file)))
        markForDeletion(file.get());
}

void systemRandom(unsigned char* into, std::size_t size)
{
    // Asked in pieces that a ULONG holds; the system's generator does not fail on them.
    while (size != 0) {
        const ULONG piece = size > (1u << 30) ? (1u << 30) : static_cast<ULONG>(size);
        ::BCryptGenRandom(nullptr, into, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        into += piece;
        size -= piece;
    }
}

std::uint64_t currentProcessId() { return ::GetCurrentProcessId(); }

bool processLives(std::uint64_t pid)
{
    if (pid > 0xffffffffu)
        return true;  // no process number of this system: not ours to judge
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                             static_cast<DWORD>(pid)));
    if (!process.valid())
        return ::GetLastError() != ERROR_INVALID_PARAMETER;  // refused: it lives
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Process numbers are the machine's.
std::string processNamespace()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? utf8FromWide(name, size) : std::string();
}

std::vector<std::string> namesIn(std::intptr_t folder, const std::string& prefix)
{
    std::vector<std::string> names;
    const HANDLE handle = reinterpret_cast<HANDLE>(folder);
    std::vector<unsigned char> buffer(64 * 1024);
    for (FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
         ::GetFileInformationByHandleEx(handle, which, buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
         which = FileIdBothDirectoryInfo) {
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            const std::string name =
                utf8FromWide(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name);
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
    return names;
}

bool isOwnFileOrLink(std::intptr_t folder, const std::string& name)
{
    UniqueHandle file;
    if (!NT_SUCCESS(openBeneath(reinterpret_cast<HANDLE>(folder), wideFromUtf8(name),
                                READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                FILE_NON_DIRECTORY_FILE, file)))
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const zorcommon::LocalPointer<> release(descriptor);  // owner points into it
    // The user, or the default owner of new files (an elevated administrator's belong to the
    // Administrators group).
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    const std::vector<unsigned char> defaultOwner = zorcommon::processTokenInformation(TokenOwner);
    const PSID userSid = zorcommon::userSidOf(user);
    return owner != nullptr &&
           ((userSid != nullptr && ::EqualSid(owner, userSid)) ||
            (!defaultOwner.empty() &&
             ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner)));
}

const char* symbolicLinkRefusal()
{
    return "it is a symbolic link; symbolic links are not extracted on Windows";
}

struct DestinationRoot::State {
    UniqueHandle root;
    FolderCache<UniqueHandle> cache;
    std::shared_ptr<LeftoverSweep> sweep = std::make_shared<LeftoverSweep>();
    std::shared_ptr<WrittenObjects> written = std::make_shared<WrittenObjects>();
    std::uint64_t volume = 0;  // the serial number of the destination's volume

    // made, when given, says whether the last component was made by this call. note: each
    // folder on the way is one this extraction enters, so it may not be one entered before
    // under another name.
    WriteFailure walk(const std::string& folder, bool create, ACCESS_MASK finalAccess,
                      UniqueHandle& out, bool* made = nullptr, bool note = true);
    // Notes what handle holds as name; fails when it was written or entered as another name.
    WriteFailure note(const BY_HANDLE_FILE_INFORMATION& info, const std::string& name)
    {
        return note(identityOf(info), name);
    }
    // What handle holds, a file or folder made beneath the destination.
    WriteFailure noteMade(HANDLE handle, const std::string& name)
    {
        WrittenObjects::Identity identity;
        identity.volume = volume;
        identity.index = fileIndexOf(handle);
        return note(identity, name);
    }
    WriteFailure note(const WrittenObjects::Identity& identity, const std::string& name)
    {
        if (identity.volume == 0 && identity.index == 0)
            return WriteFailure();  // not known: nothing to tell it by
        const std::string earlier = written->noteOrEarlierName(identity, name);
        return earlier.empty() ? WriteFailure() : anotherNameOf(name, earlier);
    }
    WriteFailure parentOf(const std::string& name, std::shared_ptr<UniqueHandle>& out);
    HANDLE folderHandle(const std::shared_ptr<UniqueHandle>& folder) const
    {
        return folder ? folder->get() : root.get();
    }
};

struct NewFile::State {
    DestinationRoot::State* root = nullptr;
    std::shared_ptr<UniqueHandle> folder;  // null for the root
    std::string name;
    std::wstring leaf;
    // Declared before the file, so that the file is closed before its hidden name is removed.
    std::unique_ptr<HiddenName> hidden;
    UniqueHandle file;

    HANDLE folderHandle() const { return root->folderHandle(folder); }

    // Whether what stands at the final name may be replaced; replaced says what it is.
    WriteFailure replaceable(WrittenObjects::Identity& replaced)
    {
        UniqueHandle existing;
        const NTSTATUS status =
            openBeneath(folderHandle(), leaf, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, existing);
        if (!NT_SUCCESS(status))
            return WriteFailure();  // gone meanwhile, or unreadable: the rename tells
        const BY_HANDLE_FILE_INFORMATION info = informationOf(existing.get());
        replaced = identityOf(info);
        return root->note(info, name);
    }
};

// One component at a time, each opened as itself beneath the last: a reparse point on the way
// is reported, never followed. The handle held is the folder itself, whatever happens to its
// name afterwards.
WriteFailure DestinationRoot::State::walk(const std::string& folder, bool create,
                                          ACCESS_MASK finalAccess, UniqueHandle& out, bool* made,
                                          bool note)
{
    return walkBeneath(root, folder, out,
                       [&](HANDLE at, const std::string& name, const std::string& prefix, bool last,
                           UniqueHandle& next) {
                           const std::wstring part = wideFromUtf8(name);
                           if (part.empty())
                               return systemFailure(ERROR_INVALID_NAME);
                           const ACCESS_MASK access = last ? finalAccess : kFolderAccess;
                           const NTSTATUS status =
                               openBeneath(at, part, access, create ? FILE_OPEN_IF : FILE_OPEN,
                                           FILE_DIRECTORY_FILE, next, made);
                           if (status == STATUS_NOT_A_DIRECTORY)
                               return notAFolderAt(at, part, prefix);
                           if (!NT_SUCCESS(status))
                               return ntFailure(status);
                           const BY_HANDLE_FILE_INFORMATION info = informationOf(next.get());
                           if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                               return failureAt(WriteFailure::Kind::ThroughLink, prefix);
                           return note ? this->note(info, prefix) : WriteFailure();
                       });
}

WriteFailure DestinationRoot::State::parentOf(const std::string& name,
                                              std::shared_ptr<UniqueHandle>& out)
{
    return cache.parentOf(name, out, *sweep,
                          [this](const std::string& folder, UniqueHandle& opened, bool& made) {
                              return walk(folder, true, kFolderAccess, opened, &made);
                          });
}

std::unique_ptr<DestinationRoot> DestinationRoot::open(const std::string& path,
                                                       RootFailure& failure,
                                                       const DestinationOptions&)
{
    const std::wstring wide = wideFromAnsi(path);
    if (wide.empty()) {
        failure = RootFailure(RootFailureKind::CannotUse, win32Error(ERROR_INVALID_NAME));
        return nullptr;
    }
    failure = makeFolders(wide);
    if (failure)
        return nullptr;
    StatePointer state(new State);
    state->root.reset(::CreateFileW(wide.c_str(), kFolderAccess | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!state->root.valid()) {
        failure = RootFailure(RootFailureKind::CannotUse, lastWin32Error());
        return nullptr;
    }
    const BY_HANDLE_FILE_INFORMATION info = informationOf(state->root.get());
    state->volume = info.dwVolumeSerialNumber;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = RootFailure(RootFailureKind::CannotUse, win32Error(ERROR_DIRECTORY));
        return nullptr;
    }
    state->sweep->entered("", reinterpret_cast<std::intptr_t>(state->root.get()), false);
    // Windows has no mode creation mask: new files take the folder's inherited permissions.
    return std::unique_ptr<DestinationRoot>(new DestinationRoot(std::move(state), 0));
}

void DestinationRoot::StateDeleter::operator()(State* state) const noexcept { delete state; }

DestinationRoot::StatePointer DestinationRoot::duplicate(const State& from)
{
    StatePointer state(new State);
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, from.root.get(), process, state->root.receive(), 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    state->sweep = from.sweep;
    state->written = from.written;
    state->volume = from.volume;
    return state;
}

WriteFailure DestinationRoot::systemMakeFolder(const std::string& name)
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
    if (NT_SUCCESS(status)) {
        state_->sweep->entered(name, -1, true);
        return state_->noteMade(made.get(), name);
    }
    if (status != STATUS_OBJECT_NAME_COLLISION)
        return ntFailure(status);
    UniqueHandle existing;
    status = openBeneath(at, leaf, FILE_READ_ATTRIBUTES | DELETE, FILE_OPEN, 0, existing);
    if (!NT_SUCCESS(status))
        return ntFailure(status);
    // What stands there may be what an earlier entry wrote under another name of it.
    const BY_HANDLE_FILE_INFORMATION info = informationOf(existing.get());
    if (const WriteFailure failure = state_->note(info, name))
        return failure;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return WriteFailure();
    // A file or link stands where the folder belongs: the folder takes its place, as a file
    // entry takes the place of an older file.
    status = markForDeletion(existing.get());
    existing.reset();
    state_->written->forget(identityOf(info));
    if (NT_SUCCESS(status))
        status =
            openBeneath(at, leaf, FILE_READ_ATTRIBUTES, FILE_CREATE, FILE_DIRECTORY_FILE, made);
    if (!NT_SUCCESS(status))
        return ntFailure(status);
    return state_->noteMade(made.get(), name);
}

// The mode is not applied: see finishFolder.
WriteFailure DestinationRoot::systemStartFile(const std::string& name, unsigned, NewFile& file)
{
    NewFile::StatePointer state(new NewFile::State);
    state->root = state_.get();
    if (const WriteFailure failure = state_->parentOf(name, state->folder))
        return failure;
    state->name = name;
    state->leaf = wideFromUtf8(leafOf(name));
    if (state->leaf.empty())
        return systemFailure(ERROR_INVALID_NAME);
    const HANDLE at = state->folderHandle();
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(ERROR_CANCELLED);
    std::string hidden;
    const NTSTATUS status = withFreshHiddenName(
        hidden,
        [&](const std::string& name) {
            return openBeneath(at, wideFromUtf8(name), GENERIC_WRITE | DELETE, FILE_CREATE,
                               FILE_NON_DIRECTORY_FILE, state->file);
        },
        [](NTSTATUS result) { return result == STATUS_OBJECT_NAME_COLLISION; });
    if (!NT_SUCCESS(status))
        return ntFailure(status);
    // Deleted when its last handle closes until place() takes that back: a process that is
    // killed meanwhile leaves no hidden file behind.
    markForDeletion(state->file.get());
    state->hidden = std::make_unique<HiddenName>(reinterpret_cast<std::intptr_t>(at), hidden);
    file.state_ = std::move(state);
    return WriteFailure();
}

WriteFailure DestinationRoot::systemMakeSymbolicLink(const std::string&, const std::string&,
                                                     const EntryTimes&)
{
    // Never reached through the engine, which refuses such entries first (symbolicLinkRefusal).
    return systemFailure(
        zorcommon::SystemError{ERROR_NOT_SUPPORTED, "symbolic links are not extracted on Windows"});
}

bool DestinationRoot::systemHoldsOtherThanFolder(const std::string& name)
{
    UniqueHandle folder;
    // Only a look: what it passes is not entered.
    const WriteFailure failure = state_->walk(name, false, kFolderAccess, folder, nullptr, false);
    return failure && !isMissing(failure);
}

// Windows has no mode bits: a folder's permissions are its inherited access control list, so the
// archive's mode is not applied (nor, for files, turned into the read-only attribute, which
// would keep the next extraction from replacing them).
WriteFailure DestinationRoot::systemFinishFolder(const std::string& name, unsigned,
                                                 const EntryTimes& times)
{
    UniqueHandle folder;
    // Made by this extraction already, under this name.
    if (const WriteFailure failure =
            state_->walk(name, false, kFolderAttributeAccess, folder, nullptr, false))
        return failure;
    if (!setTimes(folder.get(), times))
        return lastFailure();
    return WriteFailure();
}

void NewFile::StateDeleter::operator()(State* state) const noexcept { delete state; }

WriteFailure NewFile::write(const void* data, std::size_t size, std::uint64_t offset)
{
    const char* from = static_cast<const char*>(data);
    while (size != 0) {
        OVERLAPPED at = overlappedAt(offset);
        DWORD written = 0;
        if (!::WriteFile(state_->file.get(), from, pieceOf(size), &written, &at))
            return lastFailure();
        if (written == 0)
            return systemFailure(ERROR_DISK_FULL);
        from += written;
        size -= written;
        offset += written;
    }
    return WriteFailure();
}

WriteFailure NewFile::place(const EntryTimes& times, bool replace)
{
    State& s = *state_;
    if (!setTimes(s.file.get(), times))
        return lastFailure();
    // The hidden name takes the final one in one step, under the lock that removal on a signal
    // takes, so the name is never left behind half-way.
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(ERROR_CANCELLED, WriteFailure::Step::Place);
    NTSTATUS status = markForDeletion(s.file.get(), false);
    if (NT_SUCCESS(status))
        status = renameBeneath(s.file.get(), s.folderHandle(), s.leaf, false);
    if (status == STATUS_OBJECT_NAME_COLLISION && !replace) {
        markForDeletion(s.file.get());
        WriteFailure failure(WriteFailure::Kind::NameTaken);
        failure.step = WriteFailure::Step::Place;
        return failure;
    }
    if (status == STATUS_OBJECT_NAME_COLLISION) {
        // Replaced only when it is not what an earlier entry wrote under another name of it;
        // the lock keeps another thread from placing that entry meanwhile.
        WrittenObjects::Identity replaced;
        if (const WriteFailure failure = s.replaceable(replaced)) {
            markForDeletion(s.file.get());
            return failure;
        }
        status = renameBeneath(s.file.get(), s.folderHandle(), s.leaf, true);
        if (NT_SUCCESS(status))
            s.root->written->forget(replaced);
    }
    if (!NT_SUCCESS(status)) {
        // Deleted on close again, as before: a file that cannot be named is not left behind.
        markForDeletion(s.file.get());
        return ntFailure(status, WriteFailure::Step::Place);
    }
    s.hidden->keep();
    return s.root->noteMade(s.file.get(), s.name);
}

}  // namespace zorarchiver
