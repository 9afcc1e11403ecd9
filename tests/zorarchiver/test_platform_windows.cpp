/*
 * Answers the tests' questions about the system with Windows calls, and sets up the conditions
 * they need. Where a second process is wanted, the test program is started again with an
 * environment variable set: a constant with a constructor sees it before main, does its work and
 * never lets main run. The parent sets the variable just before CreateProcessW and removes it just
 * after, so later children do not inherit it; as the environment belongs to the whole process, two
 * threads must not do this at once. For folder links a symbolic link is tried first, then a
 * junction.
 */
#include "test_platform.h"

#include <zorarchiver.h>

#include <system_text_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <sys/stat.h>

#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace zortest {
namespace {

using zorcommon::UniqueHandle;

const wchar_t kChildVariable[] = L"ZORARCHIVER_TEST_KILLED_EXTRACTION";

// The child of extractKilledAfter: the test program started again with kChildVariable set to
// "EVENT|ZIP|DEST". It runs before main, so that no test of the program runs in it; it says it
// is about to extract, extracts and ends.
struct ChildExtraction {
    ChildExtraction()
    {
        wchar_t value[4096];
        // The length is 0 when the variable is not set, as in an ordinary run, and the size needed
        // when the buffer is too small. Both end the constructor, and the program goes on to main.
        const DWORD length = ::GetEnvironmentVariableW(kChildVariable, value, 4096);
        if (length == 0 || length >= 4096)
            return;
        const std::wstring text(value, length);
        // Windows allows no '|' in file names, so the first two found are the separators.
        const std::size_t first = text.find(L'|');
        const std::size_t second = text.find(L'|', first + 1);
        // An inherited handle has the same value in the child as in the parent, so its decimal
        // number is enough to pass it on.
        const HANDLE ready =
            reinterpret_cast<HANDLE>(std::wcstoull(text.substr(0, first).c_str(), nullptr, 10));
        const fs::path zip(text.substr(first + 1, second - first - 1));
        const fs::path dest(text.substr(second + 1));
        // Made before the event is set, so that the delay the parent counts covers the extraction
        // and not the making of the reader.
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        ::SetEvent(ready);
        ::ExitProcess(
            static_cast<UINT>(reader->extractTo(zip.string().c_str(), dest.string().c_str())));
    }
} const kChildExtraction;

const wchar_t kWaitingVariable[] = L"ZORARCHIVER_TEST_WAITING_PROCESS";

// The child of LivingProcess and endedProcessId: the test program started again with
// kWaitingVariable set, which waits until it is ended, before any test runs.
struct WaitingChild {
    WaitingChild()
    {
        // Without a buffer the call returns the size needed, 2 for "1" and its terminator, or 0
        // when the variable is not set.
        if (::GetEnvironmentVariableW(kWaitingVariable, nullptr, 0) != 0)
            for (;;)
                ::Sleep(INFINITE);
    }
} const kWaitingChild;

// Starts the waiting child; its process handle, or none.
HANDLE startWaitingChild(DWORD& id)
{
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return nullptr;
    // The quotes keep a program path with spaces in one piece.
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ::SetEnvironmentVariableW(kWaitingVariable, L"1");
    // CreateProcessW may write into the command line, so it gets a buffer of its own and not a
    // literal.
    const BOOL started = ::CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &child);
    ::SetEnvironmentVariableW(kWaitingVariable, nullptr);
    if (!started)
        return nullptr;
    ::CloseHandle(child.hThread);
    id = child.dwProcessId;
    // The caller owns this handle and has to close it; the child waits until it is terminated.
    return child.hProcess;
}

// Ends the child as SIGKILL does: no code of it runs any more.
const UINT kKilled = 137;

}  // namespace

// An empty path is a failure too, since no file can be opened by it.
bool narrowName(const fs::path& path, std::string& narrow)
{
    return zorcommon::toAnsiExactly(path.wstring(), narrow) && !narrow.empty();
}

bool windowsNames() { return true; }
bool hasModeBits() { return false; }
bool extractsSymbolicLinks() { return false; }

unsigned setUmask(unsigned mask) { return static_cast<unsigned>(::_umask(static_cast<int>(mask))); }

unsigned fileMode(const fs::path& path)
{
    struct _stat64 st;
    return ::_wstat64(path.wstring().c_str(), &st) == 0 ? st.st_mode : 0;
}

std::int64_t modifiedSeconds(const fs::path& path)
{
    struct _stat64 st;
    return ::_wstat64(path.wstring().c_str(), &st) == 0 ? st.st_mtime : -1;
}

FileIdentity identityOf(const fs::path& path)
{
    FileIdentity identity;
    // Asks for attributes alone and shares everything, so that a file in use elsewhere can still
    // be looked at. FILE_FLAG_BACKUP_SEMANTICS is needed to open folders, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target.
    const UniqueHandle file(::CreateFileW(
        path.wstring().c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info))
        return identity;
    identity.valid = true;
    identity.links = info.nNumberOfLinks;
    identity.device = info.dwVolumeSerialNumber;
    // The two halves make one 64-bit number: high 1 and low 2 give 4294967298.
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

std::string shortNameOf(const fs::path& path)
{
    const std::wstring wide = path.wstring();
    std::wstring out(wide.size() + MAX_PATH, L'\0');
    const DWORD length = ::GetShortPathNameW(wide.c_str(), &out[0], static_cast<DWORD>(out.size()));
    // 0 is a failure, and a length not below the buffer's size is the size that would have been
    // needed. On success the length leaves out the terminator, hence the resize.
    if (length == 0 || length >= out.size())
        return std::string();
    out.resize(length);
    const std::string name = fs::path(out).filename().u8string();
    // The last components alone are compared, so a short name further up the path does not count.
    // Without a different name the call hands back the same one, which becomes an empty result.
    return name == path.filename().u8string() ? std::string() : name;
}

std::string reasonFor(SystemFailure failure)
{
    if (failure == SystemFailure::NoSuchFile)
        return zorcommon::systemText(ERROR_FILE_NOT_FOUND);
    if (failure == SystemFailure::NameTaken)
        return zorcommon::systemText(ERROR_ALREADY_EXISTS);  // a name taken, to NtCreateFile
    // Which error a name longer than the file system takes gives depends on the file system
    // (and on wine's mapping): the system is asked.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW's result ends with a backslash, so the name follows directly. 256 characters
    // are one more than the 255 that NTFS takes in a component.
    const std::wstring overlong = std::wstring(folder, length) + std::wstring(256, L'n');
    // Should the file system take the name after all, the file goes when the handle closes.
    const UniqueHandle file(::CreateFileW(overlong.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.valid())
        return "(a name of 256 characters was taken)";
    return zorcommon::systemText(::GetLastError());
}

std::string whyNoUnwritableFolder() { return "folders here have access lists, not mode bits"; }

std::string longPathForm(const fs::path& path, bool unc, std::string& why)
{
    // A path behind "\\?\" is not normalised by Windows, so it has to be absolute and use
    // backslashes before the prefix is added.
    const std::wstring plain = fs::absolute(path).make_preferred().wstring();
    if (plain.size() < 3 || plain[1] != L':' || plain[2] != L'\\') {
        why = "the path is on no drive";
        return std::string();
    }
    const std::wstring share = L"\\\\?\\UNC\\localhost\\" + plain.substr(0, 1) + L"$";
    // The backslash at the end asks for the root folder of the share.
    if (unc && ::GetFileAttributesW((share + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
        why = std::string("no administrative share \\\\localhost\\") + static_cast<char>(plain[0]) +
              "$ here";
        return std::string();
    }
    // For "C:\x\y" the plain form is "\\?\C:\x\y". With unc, substr(2) drops "C:" and the share
    // stands in its place: "\\?\UNC\localhost\C$\x\y".
    const std::wstring form = unc ? share + plain.substr(2) : L"\\\\?\\" + plain;
    std::string narrow;
    if (!zorcommon::toAnsiExactly(form, narrow))
        why = "the code page here cannot spell the path";
    return narrow;
}

// Windows has no limit on the size of a process's files.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}

// Nothing was limited, so there is nothing to undo, and active() stays false for tests to see.
FileSizeLimit::~FileSizeLimit() {}

LivingProcess::LivingProcess()
{
    DWORD id = 0;
    // The handle stays open as long as the object lives, which also keeps the system from giving
    // the process's number to another.
    handle_ = reinterpret_cast<std::intptr_t>(startWaitingChild(id));
    if (handle_ != 0)
        id_ = id;
}

LivingProcess::~LivingProcess()
{
    if (handle_ == 0)
        return;
    // Takes the handle over, so that it closes once the process has ended. TerminateProcess
    // returns before the process is gone, hence the wait after it.
    const UniqueHandle process(reinterpret_cast<HANDLE>(handle_));
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
}

std::uint64_t endedProcessId()
{
    DWORD id = 0;
    const UniqueHandle process(startWaitingChild(id));
    if (!process.valid())
        return 0;
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    return id;  // its number is free once this last handle closes
}

// Taking ownership for another user needs a privilege that tests do not have.
bool giveToAnotherUser(const fs::path&) { return false; }

bool extractKilledAfter(const fs::path& zip, const fs::path& dest, std::chrono::microseconds delay)
{
    // TRUE makes the event's handle inheritable; the child gets it because CreateProcessW is also
    // told to let handles be inherited.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    // A manual-reset event, not set at first: the child sets it once and it stays set.
    const UniqueHandle ready(::CreateEventW(&inherited, TRUE, FALSE, nullptr));
    if (!ready.valid())
        return false;
    const std::wstring value = std::to_wstring(reinterpret_cast<std::uintptr_t>(ready.get())) +
                               L"|" + zip.wstring() + L"|" + dest.wstring();
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ::SetEnvironmentVariableW(kChildVariable, value.c_str());
    const BOOL started = ::CreateProcessW(self, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &child);
    ::SetEnvironmentVariableW(kChildVariable, nullptr);
    if (!started)
        return false;
    const UniqueHandle process(child.hProcess);
    const UniqueHandle thread(child.hThread);
    // The delay counts from the extraction's start, not from the (slow) start of a process.
    const HANDLE waited[] = {ready.get(), process.get()};
    ::WaitForMultipleObjects(2, waited, FALSE, 60000);
    // The wait above also ends when the child dies before setting the event, or after 60 seconds,
    // so a child that hangs cannot hang the test.
    std::this_thread::sleep_for(delay);
    ::TerminateProcess(process.get(), kKilled);
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    // If the extraction ended before the delay did, the exit code is extractTo's result and not
    // kKilled, and the answer is false.
    return ::GetExitCodeProcess(process.get(), &code) && code == kKilled;
}

namespace {

// A junction: a folder whose reparse point leads to target, made by any user (symbolic links
// need a privilege or developer mode).
bool makeJunction(const fs::path& link, const fs::path& target, std::string& why)
{
    const std::wstring printed = fs::absolute(target).lexically_normal().wstring();
    const std::wstring substitute = L"\\??\\" + printed;
    // The layout that FSCTL_SET_REPARSE_POINT expects for a mount point: 8 bytes of header, then
    // four lengths and offsets in bytes, then both names one after the other from byte 16.
    struct MountPoint {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset, substituteLength, printOffset, printLength;
        WCHAR names[1];
    };
    // The 2 is for the two terminators. For the target "C:\t" the names have 8 and 4 characters,
    // so this is 14 * 2 = 28 bytes and the buffer has 44. The vector starts zeroed, which supplies
    // the terminators, reserved and a substituteOffset of 0.
    const std::size_t namesBytes = (substitute.size() + printed.size() + 2) * sizeof(WCHAR);
    std::vector<unsigned char> buffer(offsetof(MountPoint, names) + namesBytes);
    MountPoint* point = reinterpret_cast<MountPoint*>(buffer.data());
    point->tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Counts what follows the 8 bytes of header: 36 of the 44 in that example.
    point->dataLength = static_cast<WORD>(buffer.size() - 8);
    point->substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    // Past the first name's terminator, 16 + 2 = 18 bytes there, the same place that the second
    // copy below reaches with its + 1.
    point->printOffset = static_cast<WORD>(point->substituteLength + sizeof(WCHAR));
    point->printLength = static_cast<WORD>(printed.size() * sizeof(WCHAR));
    std::copy(substitute.begin(), substitute.end(), point->names);
    std::copy(printed.begin(), printed.end(), point->names + substitute.size() + 1);
    if (!::CreateDirectoryW(link.wstring().c_str(), nullptr)) {
        why = "CreateDirectoryW: " + zorcommon::systemText(::GetLastError());
        return false;
    }
    const UniqueHandle folder(
        ::CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD returned = 0;
    if (!folder.valid() ||
        !::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
        // Appended, so that the reason the symbolic link failed stays in the message.
        why += "; a junction: " + zorcommon::systemText(::GetLastError());
        ::RemoveDirectoryW(link.wstring().c_str());
        return false;
    }
    return true;
}

bool isReparsePoint(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass for a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool makeFolderLink(const fs::path& link, const fs::path& target, std::string& why)
{
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2;  // ALLOW_UNPRIVILEGED_CREATE
    if (::CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags)) {
        if (isReparsePoint(link))
            return true;
        // Made, but not as a reparse point (wine makes a POSIX link, which it follows unseen):
        // nothing that extraction could refuse.
        ::RemoveDirectoryW(link.wstring().c_str());
        ::DeleteFileW(link.wstring().c_str());
        why = "a symbolic link is made, but not as a reparse point";
    } else {
        why = "CreateSymbolicLinkW: " + zorcommon::systemText(::GetLastError());
    }
    // A symbolic link's relative target counts from the link's folder, but a junction needs an
    // absolute one. Joining it to that folder first keeps fs::absolute from resolving it against
    // the current directory.
    const fs::path absoluteTarget = target.is_absolute() ? target : link.parent_path() / target;
    return makeJunction(link, absoluteTarget, why);
}

// Windows has no exchange of two names in one step: three renames, put back when one fails.
bool exchangeNames(const fs::path& a, const fs::path& b)
{
    // In the same folder as a, so that the first step is a plain rename within one volume.
    const fs::path aside = a.parent_path() / (a.filename().wstring() + L".exchange");
    // With flags 0 a move neither replaces an existing file nor copies across volumes, so a name
    // already taken makes the step fail instead of losing a file.
    if (!::MoveFileExW(a.wstring().c_str(), aside.wstring().c_str(), 0))
        return false;
    if (!::MoveFileExW(b.wstring().c_str(), a.wstring().c_str(), 0)) {
        ::MoveFileExW(aside.wstring().c_str(), a.wstring().c_str(), 0);
        return false;
    }
    // The last of the steps a to aside, b to a, aside to b. Between them one of the names is
    // missing for a moment, which anything running alongside may see.
    return ::MoveFileExW(aside.wstring().c_str(), b.wstring().c_str(), 0) != 0;
}

}  // namespace zortest
