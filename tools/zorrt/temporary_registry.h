// Every temporary file of the operation in progress, so that an interrupt can remove them all.
#ifndef ZORRT_TOOL_TEMPORARY_REGISTRY_H
#define ZORRT_TOOL_TEMPORARY_REGISTRY_H

#include <mutex>
#include <set>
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
        const std::lock_guard<std::mutex> lock(mutex_);
        std::string path = create();
        if (!path.empty())
            paths_.insert(path);
        return path;
    }

    // Runs dispose (a rename into place or a removal) and forgets path when it succeeds, under
    // the lock: an interrupt never removes a name that has just been put in place.
    template <typename Dispose>
    bool remove(const std::string& path, Dispose dispose)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const bool done = dispose();
        if (done)
            paths_.erase(path);
        return done;
    }

    // The folder that TMPDIR points at for the libraries, removed with everything in it.
    void setPrivateFolder(const std::string& folder);

    // Removes every registered file and the private folder, on the way out of a normal run.
    void removeAll();
    // The same on an interrupt, and keeps the lock for good: the process is about to end, and
    // the main thread must make no new file meanwhile.
    void removeAllAndHold();

private:
    void removeLocked();

    std::mutex mutex_;
    std::set<std::string> paths_;
    std::string privateFolder_;
};

// The registry of the process.
TemporaryRegistry& temporaryRegistry();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_TEMPORARY_REGISTRY_H
