// The write seam: everything that touches the destination's file system. Every name is resolved
// beneath one open descriptor of the destination, never through a path string from "/", so a
// folder swapped for a symbolic link while the extraction runs is refused, not followed.
// destination.cpp holds what is the same everywhere; destination_posix.cpp the system calls of
// POSIX systems, destination_windows.cpp those of Windows.
#ifndef ZORARCHIVER_DESTINATION_H
#define ZORARCHIVER_DESTINATION_H

#include "entry_times.h"

#include "name_components.h"
#include "write_failure.h"

#include <system_error.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zorarchiver {

enum class RootFailureKind {
    None,
    CannotCreate,  // making the path or a parent failed: `system` says why
    NotAFolder,    // `where`, a part of the path, is something other than a folder
    CannotUse,     // the path exists but cannot be opened as a folder: `system` says why
};

// Why the destination itself could not be opened.
struct RootFailure : zorcommon::Failure<RootFailureKind> {
    using Failure::Failure;

    std::string where;  // for Kind::NotAFolder

    // The sentence for people, about the destination given as path.
    std::string describe(const std::string& path) const;
};

class DestinationRoot;

// How the destination is written. The defaults use the best the system offers; turning a
// method off tests the fallback that older kernels and other file systems get.
struct DestinationOptions {
    bool resolveInOneCall = true;  // openat2 beneath the root, where the kernel has it
    bool unnamedFiles = true;      // O_TMPFILE then linkat, where the file system has it
};

// A regular file being written, made with its final permission bits. It has no name (or a
// hidden one) until place() gives it its final name; dropped unplaced, it leaves nothing behind.
class NewFile {
public:
    NewFile();
    ~NewFile();
    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;

    // Writes size bytes at offset.
    WriteFailure write(const void* data, std::size_t size, std::uint64_t offset);
    // Sets the times, then gives the file its final name. An existing file or link of that name
    // is replaced in one step; until then it stays as it was. With replace false the name is
    // given by a call that never replaces, so a name taken meanwhile gives NameTaken.
    WriteFailure place(const EntryTimes& times, bool replace = true);

    struct State;
    // Each system's file defines State, so it deletes it too.
    struct StateDeleter {
        void operator()(State* state) const noexcept;
    };

private:
    friend class DestinationRoot;
    using StatePointer = std::unique_ptr<State, StateDeleter>;
    StatePointer state_;
};

// One open destination folder. Not copyable; closes its descriptors when destroyed.
class DestinationRoot {
public:
    // Creates path and its parents when missing, then opens it. Null with failure set, which
    // says which step failed.
    static std::unique_ptr<DestinationRoot> open(const std::string& path, RootFailure& failure,
                                                 const DestinationOptions& options = {});
    ~DestinationRoot();
    DestinationRoot(const DestinationRoot&) = delete;
    DestinationRoot& operator=(const DestinationRoot&) = delete;

    // The same destination for another thread: its own descriptor and its own cache of the
    // last folder, so threads share nothing. Null when no descriptor is left.
    std::unique_ptr<DestinationRoot> another() const;

    // The process's file mode creation mask, read once when the destination was opened.
    unsigned umask() const { return umask_; }

    // name is a checked, '/'-separated name beneath the destination. Missing enclosing folders
    // are made (mode 0777 less the umask) on every call. Whatever the judge let through, a name
    // that could reach outside is refused here (Kind::UnsafeName) before any system call.
    WriteFailure makeFolder(const std::string& name);
    // The file is made with mode's permission bits (0777 at most: never set-user-ID,
    // set-group-ID or sticky), less the umask as for any new file; it stays writable through
    // file whatever they are.
    WriteFailure startFile(const std::string& name, unsigned mode, NewFile& file);
    WriteFailure makeSymbolicLink(const std::string& name, const std::string& target,
                                  const EntryTimes& times);
    // Whether something other than a folder stands at name or on the way to it; a missing name
    // holds nothing, and neither does an unsafe one (the write that follows refuses it).
    bool holdsOtherThanFolder(const std::string& name);
    // Reopens the folder beneath the destination and sets its mode and times; a folder that has
    // become a link meanwhile is reported, not followed.
    WriteFailure finishFolder(const std::string& name, unsigned mode, const EntryTimes& times);

    struct State;
    struct StateDeleter {
        void operator()(State* state) const noexcept;
    };

private:
    using StatePointer = std::unique_ptr<State, StateDeleter>;
    explicit DestinationRoot(StatePointer state, unsigned umask);
    // Each system's file: the public operations above, reached only through them once the name
    // passed the check, so no system path can skip it.
    WriteFailure systemMakeFolder(const std::string& name);
    WriteFailure systemStartFile(const std::string& name, unsigned mode, NewFile& file);
    WriteFailure systemMakeSymbolicLink(const std::string& name, const std::string& target,
                                        const EntryTimes& times);
    bool systemHoldsOtherThanFolder(const std::string& name);
    WriteFailure systemFinishFolder(const std::string& name, unsigned mode,
                                    const EntryTimes& times);
    // Each system's file: the state of another() with its own descriptor of the same folder;
    // null when none is left.
    static StatePointer duplicate(const State& state);
    StatePointer state_;
    unsigned umask_;
};

// Why symbolic link entries are refused where the destination cannot take them; null where it
// can.
const char* symbolicLinkRefusal();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DESTINATION_H
