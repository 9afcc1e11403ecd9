#include "destination.h"
#include "destination_parts.h"
#include "hidden_names.h"

#include <unique_descriptor_posix.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#  include <linux/openat2.h>
#  include <sys/random.h>
#  include <sys/syscall.h>
#endif

namespace zorarchiver {
namespace {

#ifdef O_PATH
// Enough to resolve names beneath a folder; needs no read permission on it.
const int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
// How often a component that changes between a link and a folder is looked at again.
const int kSwapRetries = 8;
// A folder whose mode and times are set through its descriptor.
const int kFolderAttributeFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using Descriptor = zorcommon::UniqueDescriptor;
using zorcommon::errnoError;
using zorcommon::lastErrnoError;

// What errno says now, as the failure of a step.
WriteFailure lastFailure(WriteFailure::Step step = WriteFailure::Step::Write)
{
    return systemFailure(lastErrnoError(), step);
}

// For withFreshHiddenName: a call that failed because its name exists.
bool nameTaken(int result) { return result != 0 && errno == EEXIST; }

bool setTimes(int fd, const char* name, const EntryTimes& times, int flags)
{
    if (!times.modifiedSet && !times.accessedSet)
        return true;
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(times.accessedSeconds);
    ts[0].tv_nsec = times.accessedSet ? times.accessedNanoseconds : UTIME_OMIT;
    ts[1].tv_sec = static_cast<time_t>(times.modifiedSeconds);
    ts[1].tv_nsec = times.modifiedSet ? times.modifiedNanoseconds : UTIME_OMIT;
    if (name == nullptr)
        return ::futimens(fd, ts) == 0;
    return ::utimensat(fd, name, ts, flags) == 0;
}

// /proc/self/status says it without changing it, so other threads never see a changed mask.
unsigned readUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<unsigned>(mask) & 0777;
}

// mkdir -p for the destination itself: its path is the caller's, links in it included.
RootFailure makeFolders(const std::string& path)
{
    std::string::size_type at = 0;
    for (;;) {
        at = path.find('/', at + 1);
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0777) != 0) {
            const zorcommon::SystemError error = lastErrnoError();
            struct stat st;
            if (::stat(prefix.c_str(), &st) != 0)
                return RootFailure(RootFailureKind::CannotCreate, error);
            if (!S_ISDIR(st.st_mode)) {
                RootFailure failure(RootFailureKind::NotAFolder);
                failure.where = prefix;
                return failure;
            }
        }
        if (at == std::string::npos)
            return RootFailure();
    }
}

// A component that was a folder again by the time it was looked at was swapped meanwhile: it is
// opened again by reopen(), a few times; a link or something else stays what the failure names.
template <class Reopen>
WriteFailure retrySwapped(int at, const char* part, const std::string& prefix, Descriptor& next,
                          Reopen&& reopen)
{
    for (int tries = 0; !next.valid() && (errno == ELOOP || errno == ENOTDIR); ++tries) {
        const zorcommon::SystemError error = lastErrnoError();
        struct stat st;
        if (::fstatat(at, part, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return systemFailure(error);
        if (S_ISLNK(st.st_mode))
            return failureAt(WriteFailure::Kind::ThroughLink, prefix);
        if (!S_ISDIR(st.st_mode))
            return failureAt(WriteFailure::Kind::NotAFolder, prefix);
        if (tries == kSwapRetries)
            return systemFailure(error);
        next.reset(reopen());
    }
    return next.valid() ? WriteFailure() : lastFailure();
}

#if defined(__linux__) && defined(SYS_openat2)
// openat2 of name beneath at: nothing outside it, and no link anywhere on the way.
int openBeneath(int at, const char* name, int flags)
{
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = static_cast<std::uint64_t>(flags & ~O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
}

// Asked once, of the destination itself, which it must open: a kernel without openat2
// (ENOSYS) or a filter that forbids it (EPERM, EINVAL, E2BIG) is the only reason to do without.
// Any later refusal is then the name's own.
bool resolvesBeneath(int root)
{
    const Descriptor probe(openBeneath(root, ".", kFolderFlags));
    return probe.valid() ||
           !(errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG);
}
#else
int openBeneath(int, const char*, int)
{
    errno = ENOSYS;
    return -1;
}
bool resolvesBeneath(int) { return false; }
#endif

}  // namespace

void removeHiddenFile(std::intptr_t folder, const std::string& name)
{
    ::unlinkat(static_cast<int>(folder), name.c_str(), 0);
}

void systemRandom(unsigned char* into, std::size_t size)
{
    while (size != 0) {
#ifdef __linux__
        const ssize_t got = ::getrandom(into, size, 0);
#else
        const ssize_t got = -1;
#endif
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    if (size == 0)
        return;
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (urandom.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(size)))
        return;
    std::random_device device;  // the last resort: names are still made exclusively
    for (std::size_t i = 0; i < size; ++i)
        into[i] = static_cast<unsigned char>(device());
}

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool processLives(std::uint64_t pid)
{
    if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX))
        return true;  // no process number of this system: not ours to judge
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The machine's name, and on Linux the process-ID namespace: a container sharing the folder
// counts processes apart.
std::string processNamespace()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string text = host;
    char space[64] = {};
    if (::readlink("/proc/self/ns/pid", space, sizeof space - 1) > 0)
        text += std::string("/") + space;
    return text;
}

std::vector<std::string> namesIn(std::intptr_t folder, const std::string& prefix)
{
    std::vector<std::string> names;
    const int fd = ::openat(static_cast<int>(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const struct dirent* entry = ::readdir(listing))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            names.push_back(entry->d_name);
    ::closedir(listing);
    return names;
}

bool isOwnFileOrLink(std::intptr_t folder, const std::string& name)
{
    struct stat st;
    return ::fstatat(static_cast<int>(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid();
}

const char* symbolicLinkRefusal() { return nullptr; }

struct DestinationRoot::State {
    Descriptor root;
    bool resolveInOneCall = true;  // openat2 works here: decided once, when the root is opened
    bool unnamedFiles = true;
    bool linkByEmptyPath = true;  // needs CAP_DAC_READ_SEARCH; /proc/self/fd otherwise
    FolderCache<Descriptor> cache;
    std::shared_ptr<LeftoverSweep> sweep = std::make_shared<LeftoverSweep>();

    // made, when given, says whether the last component was made by this call.
    WriteFailure openFolder(const std::string& folder, bool create, int finalFlags, Descriptor& out,
                            bool* made = nullptr);
    WriteFailure walk(const std::string& folder, bool create, int finalFlags, Descriptor& out,
                      bool* made);
    // One component beneath the open folder at, never through a link.
    int openComponent(int at, const char* part, int flags) const;
    WriteFailure parentOf(const std::string& name, std::shared_ptr<Descriptor>& out);
    int folderFd(const std::shared_ptr<Descriptor>& folder) const
    {
        return folder ? folder->get() : root.get();
    }
};

struct NewFile::State {
    DestinationRoot::State* root = nullptr;
    std::shared_ptr<Descriptor> folder;  // null for the root
    std::string leaf;
    Descriptor file;
    std::unique_ptr<HiddenName> hidden;  // the file's name until it is placed, if it has one
    std::uint64_t writebackFrom = 0;     // where the writeback not yet started begins

    void startWriteback(std::uint64_t end);
    void finishWriteback();
    int folderFd() const { return root->folderFd(folder); }
    int linkUnnamed(const std::string& name);
};

// The kernel resolves the whole name in one call and refuses any link on the way. A missing
// folder is made, and a link or a file on the way named, by the walk; where the kernel resolves
// beneath, the walk's steps are openat2 calls too, so nothing it refused is opened by a weaker
// call. Any other refusal (EXDEV, say) is final.
WriteFailure DestinationRoot::State::openFolder(const std::string& folder, bool create,
                                                int finalFlags, Descriptor& out, bool* made)
{
    if (made != nullptr)
        *made = false;
    if (resolveInOneCall) {
        out.reset(openBeneath(root.get(), folder.c_str(), finalFlags));
        if (out.valid())
            return WriteFailure();
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
            return lastFailure();
    }
    return walk(folder, create, finalFlags, out, made);
}

int DestinationRoot::State::openComponent(int at, const char* part, int flags) const
{
    return resolveInOneCall ? openBeneath(at, part, flags) : ::openat(at, part, flags);
}

WriteFailure DestinationRoot::State::walk(const std::string& folder, bool create, int finalFlags,
                                          Descriptor& out, bool* made)
{
    return walkBeneath(root, folder, out,
                       [&](int at, const std::string& name, const std::string& prefix, bool last,
                           Descriptor& next) {
                           const char* part = name.c_str();
                           const int flags = last ? finalFlags : kFolderFlags;
                           next.reset(openComponent(at, part, flags));
                           if (!next.valid() && errno == ENOENT && create) {
                               const bool madeHere = ::mkdirat(at, part, 0777) == 0;
                               if (!madeHere && errno != EEXIST)
                                   return lastFailure();
                               if (made != nullptr && last)
                                   *made = madeHere;
                               next.reset(openComponent(at, part, flags));
                           }
                           return retrySwapped(at, part, prefix, next,
                                               [&] { return openComponent(at, part, flags); });
                       });
}

WriteFailure DestinationRoot::State::parentOf(const std::string& name,
                                              std::shared_ptr<Descriptor>& out)
{
    return cache.parentOf(name, out, *sweep,
                          [this](const std::string& folder, Descriptor& opened, bool& made) {
                              return openFolder(folder, true, kFolderFlags, opened, &made);
                          });
}

std::unique_ptr<DestinationRoot> DestinationRoot::open(const std::string& path,
                                                       RootFailure& failure,
                                                       const DestinationOptions& options)
{
    failure = makeFolders(path);
    if (failure)
        return nullptr;
    StatePointer state(new State);
    char* canonical = ::realpath(path.c_str(), nullptr);
    if (canonical != nullptr) {
        state->root.reset(::open(canonical, kFolderFlags));
        std::free(canonical);
    }
    if (!state->root.valid()) {
        failure = RootFailure(RootFailureKind::CannotUse, lastErrnoError());
        return nullptr;
    }
    state->resolveInOneCall = options.resolveInOneCall && resolvesBeneath(state->root.get());
    state->unnamedFiles = options.unnamedFiles;
    state->sweep->entered("", state->root.get(), false);
    return std::unique_ptr<DestinationRoot>(new DestinationRoot(std::move(state), readUmask()));
}

void DestinationRoot::StateDeleter::operator()(State* state) const noexcept { delete state; }

DestinationRoot::StatePointer DestinationRoot::duplicate(const State& from)
{
    StatePointer state(new State);
    state->root.reset(::fcntl(from.root.get(), F_DUPFD_CLOEXEC, 0));
    if (!state->root.valid())
        return nullptr;
    state->resolveInOneCall = from.resolveInOneCall;
    state->unnamedFiles = from.unnamedFiles;
    state->linkByEmptyPath = from.linkByEmptyPath;
    state->sweep = from.sweep;
    return state;
}

WriteFailure DestinationRoot::systemMakeFolder(const std::string& name)
{
    std::shared_ptr<Descriptor> parent;
    if (const WriteFailure failure = state_->parentOf(name, parent))
        return failure;
    const int at = state_->folderFd(parent);
    const std::string leaf = leafOf(name);
    if (::mkdirat(at, leaf.c_str(), 0777) == 0) {
        state_->sweep->entered(name, -1, true);
        return WriteFailure();
    }
    if (errno != EEXIST)
        return lastFailure();
    struct stat st;
    if (::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return lastFailure();
    if (S_ISDIR(st.st_mode))
        return WriteFailure();
    // A file or link stands where the folder belongs: the folder takes its place, as a file
    // entry takes the place of an older file.
    if (::unlinkat(at, leaf.c_str(), 0) != 0 || ::mkdirat(at, leaf.c_str(), 0777) != 0)
        return lastFailure();
    return WriteFailure();
}

// The mode is the open's, so no fchmod follows: the kernel takes the umask off it, and the
// descriptor, open for writing, stays writable even when the mode itself is read-only.
WriteFailure DestinationRoot::systemStartFile(const std::string& name, unsigned mode, NewFile& file)
{
    const mode_t permissions = static_cast<mode_t>(mode);
    NewFile::StatePointer state(new NewFile::State);
    state->root = state_.get();
    if (const WriteFailure failure = state_->parentOf(name, state->folder))
        return failure;
    state->leaf = leafOf(name);
    const int at = state->folderFd();
#ifdef O_TMPFILE
    if (state_->unnamedFiles) {
        state->file.reset(::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
        if (!state->file.valid()) {
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return lastFailure();
            state_->unnamedFiles = false;  // this file system has no unnamed files
        }
    }
#endif
    if (!state->file.valid()) {
        const auto lock = hiddenNamesLock();
        if (hiddenNamesClosed())
            return systemFailure(errnoError(ECANCELED));
        std::string hidden;
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        state->file.reset(withFreshHiddenName(
            hidden,
            [&](const std::string& name) { return ::openat(at, name.c_str(), flags, permissions); },
            [](int fd) { return fd < 0 && errno == EEXIST; }));
        if (!state->file.valid())
            return lastFailure();
        state->hidden = std::make_unique<HiddenName>(at, hidden);
    }
    file.state_ = std::move(state);
    return WriteFailure();
}

WriteFailure DestinationRoot::systemMakeSymbolicLink(const std::string& name,
                                                     const std::string& target,
                                                     const EntryTimes& times)
{
    std::shared_ptr<Descriptor> parent;
    if (const WriteFailure failure = state_->parentOf(name, parent))
        return failure;
    const int at = state_->folderFd(parent);
    const std::string leaf = leafOf(name);
    if (::symlinkat(target.c_str(), at, leaf.c_str()) == 0) {
        setTimes(at, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return WriteFailure();
    }
    if (errno != EEXIST)
        return lastFailure();
    // Something is in the way: the link is made aside and replaces it in one step.
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(errnoError(ECANCELED));
    std::string made;
    if (withFreshHiddenName(
            made,
            [&](const std::string& aside) {
                return ::symlinkat(target.c_str(), at, aside.c_str());
            },
            nameTaken) != 0)
        return lastFailure();
    HiddenName hidden(at, made);
    setTimes(at, hidden.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (::renameat(at, hidden.c_str(), at, leaf.c_str()) != 0)
        return lastFailure(WriteFailure::Step::Place);
    hidden.keep();
    return WriteFailure();
}

bool DestinationRoot::systemHoldsOtherThanFolder(const std::string& name)
{
    Descriptor folder;
    const WriteFailure failure = state_->openFolder(name, false, kFolderFlags, folder);
    return failure &&
           !(failure.kind == WriteFailure::Kind::System && failure.system.code == ENOENT);
}

WriteFailure DestinationRoot::systemFinishFolder(const std::string& name, unsigned mode,
                                                 const EntryTimes& times)
{
    Descriptor folder;
    if (const WriteFailure failure = state_->openFolder(name, false, kFolderAttributeFlags, folder))
        return failure;
    if (::fchmod(folder.get(), static_cast<mode_t>(mode)) != 0 ||
        !setTimes(folder.get(), nullptr, times, 0))
        return lastFailure();
    return WriteFailure();
}

void NewFile::StateDeleter::operator()(State* state) const noexcept { delete state; }

WriteFailure NewFile::write(const void* data, std::size_t size, std::uint64_t offset)
{
    const char* from = static_cast<const char*>(data);
    while (size != 0) {
        const ssize_t written =
            ::pwrite(state_->file.get(), from, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return systemFailure(written < 0 ? lastErrnoError() : errnoError(ENOSPC));
        from += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
        state_->startWriteback(offset);
    }
    return WriteFailure();
}

// The tail of a file whose writeback was started: to the end.
void NewFile::State::finishWriteback()
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (writebackFrom != 0)
        ::sync_file_range(file.get(), static_cast<off_t>(writebackFrom), 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Large files start their way to the disk while the rest is still being inflated, so that
// making them durable afterwards waits for less. Only a hint: nothing waits for it here.
void NewFile::State::startWriteback(std::uint64_t end)
{
#ifdef SYNC_FILE_RANGE_WRITE
    const std::uint64_t kWritebackStep = 8 << 20;
    if (end < writebackFrom || end - writebackFrom < kWritebackStep)
        return;
    ::sync_file_range(file.get(), static_cast<off_t>(writebackFrom),
                      static_cast<off_t>(end - writebackFrom), SYNC_FILE_RANGE_WRITE);
    writebackFrom = end;
#else
    (void)end;
#endif
}

int NewFile::State::linkUnnamed(const std::string& name)
{
    const int at = folderFd();
#ifdef AT_EMPTY_PATH
    if (root->linkByEmptyPath) {
        if (::linkat(file.get(), "", at, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return -1;
        root->linkByEmptyPath = false;  // no CAP_DAC_READ_SEARCH: through /proc from now on
    }
#endif
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", file.get());
    return ::linkat(AT_FDCWD, proc, at, name.c_str(), AT_SYMLINK_FOLLOW);
}

// Gives the hidden name's file the name to, unless something has it (EEXIST): renameat2 never
// replaces; where the file system cannot do that, a hard link refuses a taken name the same way.
int renameUnlessTaken(int at, const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(at, from, at, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    if (::linkat(at, from, at, to, 0) != 0)
        return -1;
    ::unlinkat(at, from, 0);
    return 0;
}

WriteFailure takenNameFailure()
{
    WriteFailure failure(WriteFailure::Kind::NameTaken);
    failure.step = WriteFailure::Step::Place;
    return failure;
}

WriteFailure NewFile::place(const EntryTimes& times, bool replace)
{
    State& s = *state_;
    s.finishWriteback();
    if (!setTimes(s.file.get(), nullptr, times, 0))
        return lastFailure();
    const int at = s.folderFd();
    if (!s.hidden) {
        if (s.linkUnnamed(s.leaf) == 0)
            return WriteFailure();
        if (errno != EEXIST)
            return lastFailure(WriteFailure::Step::Place);
        if (!replace)
            return takenNameFailure();
    }
    // A hidden name takes the final one in one step, under the lock that removal on a signal
    // takes, so the name is never left behind half-way.
    const auto lock = hiddenNamesLock();
    if (hiddenNamesClosed())
        return systemFailure(errnoError(ECANCELED), WriteFailure::Step::Place);
    if (!s.hidden) {
        // Replacing: the new file gets a hidden name beside the old one, then takes its place.
        std::string hidden;
        if (withFreshHiddenName(
                hidden, [&s](const std::string& aside) { return s.linkUnnamed(aside); },
                nameTaken) != 0)
            return lastFailure(WriteFailure::Step::Place);
        s.hidden = std::make_unique<HiddenName>(at, hidden);
    }
    const int renamed = replace ? ::renameat(at, s.hidden->c_str(), at, s.leaf.c_str())
                                : renameUnlessTaken(at, s.hidden->c_str(), s.leaf.c_str());
    if (renamed != 0)
        return !replace && errno == EEXIST ? takenNameFailure()
                                           : lastFailure(WriteFailure::Step::Place);
    s.hidden->keep();
    return WriteFailure();
}

}  // namespace zorarchiver
