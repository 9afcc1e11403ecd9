// Every temporary file of the operation in progress, so that an interrupt can remove them all.
#ifndef ZORRT_TOOL_TEMPORARY_REGISTRY_H
#define ZORRT_TOOL_TEMPORARY_REGISTRY_H

#include <cleanup_registry.h>

#include <string>

namespace zorrt_tool {

class TemporaryRegistry final {
public:
    // Runs create, which makes a file and returns its name (empty when it made none), and
    // registers the name. Under the registry's lock, so an interrupt finds either no file or a
    // registered one.
    template <typename Create>
    std::string add(Create create)
    {
        return files_
            .addMade([&]() -> std::optional<std::string> {
                std::string path = create();
                return path.empty() ? std::nullopt : std::optional<std::string>(path);
            })
            .value_or("");
    }

    // Runs dispose (a rename into place or a removal) and forgets path when it succeeds, under
    // the lock: an interrupt never removes a name that has just been put in place. Nothing is
    // done with a path that an interrupt's removal took already.
    template <typename Dispose>
    bool remove(const std::string& path, Dispose dispose)
    {
        return files_.remove(path, dispose);
    }

    // The folder that TMPDIR points at for the libraries, removed with everything in it.
    void setPrivateFolder(const std::string& folder);

    // Removes every registered file and the private folder, on the way out of a normal run.
    void removeAll();
    // The same on an interrupt, and keeps the lock for good: the process is about to end, and
    // the main thread must make no new file meanwhile.
    void removeAllAndHold();

private:
    using Files = zorcommon::CleanupRegistry<std::string>;

    void removeLocked(const std::unique_lock<std::mutex>& lock);

    Files files_;
    std::string privateFolder_;  // under the files' lock
};

// The registry of the process.
TemporaryRegistry& temporaryRegistry();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_TEMPORARY_REGISTRY_H
