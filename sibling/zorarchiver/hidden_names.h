// The hidden names that extractions in progress hold in their destinations, process-wide, so that
// a program ending on a signal can leave none behind (zorarchiverRemoveTemporaries).
#ifndef ZORARCHIVER_HIDDEN_NAMES_H
#define ZORARCHIVER_HIDDEN_NAMES_H

#include <cstdint>
#include <mutex>
#include <string>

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

// Removes the file name in folder, never following a link; the destination's seam has it.
void removeHiddenFile(std::intptr_t folder, const std::string& name);

// Held across every step that makes a hidden name or renames one into place (recursive: a
// HiddenName may be made or dropped while it is held). After removeHiddenNames(),
// hiddenNamesClosed() is true and such steps must not start.
std::unique_lock<std::recursive_mutex> hiddenNamesLock();
bool hiddenNamesClosed();
void removeHiddenNames();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_HIDDEN_NAMES_H
