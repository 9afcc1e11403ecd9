// The hidden names that extractions in progress hold in their destinations, process-wide, so that
// a program ending on a signal can leave none behind (zorarchiverRemoveTemporaries); how they are
// made, so that no one can foresee them; and the removal of those that killed processes left.
#ifndef ZORARCHIVER_HIDDEN_NAMES_H
#define ZORARCHIVER_HIDDEN_NAMES_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zorarchiver {

// A hidden name in a folder: registered while it lives, and removed when dropped unless kept.
// Make the name on disk and rename it into place while holding hiddenNamesLock(), so that
// removal on a signal finds every name, and never one half-way into place.
class HiddenName {
public:
    // Registers name in folder (a descriptor, or a HANDLE on Windows, that outlives this object).
    HiddenName(std::intptr_t folder, std::string name);
    ~HiddenName();
    HiddenName(const HiddenName&) = delete;
    HiddenName& operator=(const HiddenName&) = delete;

    const char* c_str() const { return name_.c_str(); }
    // The name has become a final name (or was never made): nothing to remove.
    void keep();

private:
    std::intptr_t folder_;
    std::string name_;
};

// A name for a hidden file that no one can foresee: ".zorarchiver-PID-HOST-RANDOM.part", where
// PID is this process, HOST (8 hex digits) tells whose process numbers those are (the machine,
// and on Linux the process-ID namespace), and RANDOM is 128 bits from the system's random
// source, fresh for each name. Another user who can write the folder cannot make it first.
std::string freshHiddenName();

// How many fresh names are tried when each one found its name taken.
const int kHiddenNameTries = 8;

// Calls make(name) with fresh names until taken(result) is false, kHiddenNameTries times at
// most; the last result. make creates exclusively, so a name taken is never written through.
template <class Make, class Taken>
auto withFreshHiddenName(std::string& name, Make&& make, Taken&& taken) -> decltype(make(name))
{
    for (int tries = 1;; ++tries) {
        name = freshHiddenName();
        auto result = make(name);
        if (tries == kHiddenNameTries || !taken(result))
            return result;
    }
}

// Removes from folder the hidden names that processes of this user on this machine left when
// they were killed: only names of freshHiddenName's form and HOST, never a folder, never another
// user's, never one whose process lives.
void removeLeftoverHiddenNames(std::intptr_t folder);

// Where the RANDOM part comes from: the system's source, unless a test makes names collide.
// Returns the source replaced; null restores the system's.
using RandomSource = void (*)(unsigned char* into, std::size_t size);
RandomSource replaceRandomSource(RandomSource source);

// The system's side, in destination_<system>.cpp. folder is a descriptor, or a HANDLE on
// Windows.
void systemRandom(unsigned char* into, std::size_t size);
std::uint64_t currentProcessId();
// False only when no process of that number exists.
bool processLives(std::uint64_t pid);
// Text that tells whose process numbers these are; the same for every process that shares them.
std::string processNamespace();
// The names in folder that begin with prefix; empty when it cannot be listed.
std::vector<std::string> namesIn(std::intptr_t folder, const std::string& prefix);
// Whether name in folder is a file or link (not a folder) of this process's user.
bool isOwnFileOrLink(std::intptr_t folder, const std::string& name);
// Removes the file name in folder, never following a link.
void removeHiddenFile(std::intptr_t folder, const std::string& name);

// Held across every step that makes a hidden name or renames one into place (recursive: a
// HiddenName may be made or dropped while it is held). After removeHiddenNames(),
// hiddenNamesClosed() is true and such steps must not start.
std::unique_lock<std::recursive_mutex> hiddenNamesLock();
bool hiddenNamesClosed();
void removeHiddenNames();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_HIDDEN_NAMES_H
