#include "temporary_registry.h"

#include "platform/temporary_folder.h"

namespace zorrt_tool {
namespace {

// A library may be creating a file in the folder while it is removed; once the folder itself
// is gone, no file can be made in it any more.
constexpr int kRemovalTries = 100;

}  // namespace

void TemporaryRegistry::setPrivateFolder(const std::string& folder)
{
    const auto lock = files_.lock();
    privateFolder_ = folder;
}

void TemporaryRegistry::removeAll() { removeLocked(files_.lock()); }

void TemporaryRegistry::removeAllAndHold()
{
    auto lock = files_.lock();
    removeLocked(lock);
    lock.release();
}

void TemporaryRegistry::removeLocked(const std::unique_lock<std::mutex>& lock)
{
    files_.removeAll(lock, [](const std::string& path) { platform::removeFile(path); });
    if (privateFolder_.empty())
        return;
    for (int attempt = 0; attempt < kRemovalTries && !platform::removeTree(privateFolder_);
         ++attempt) {
    }
    privateFolder_.clear();
}

TemporaryRegistry& temporaryRegistry()
{
    static TemporaryRegistry registry;
    return registry;
}

}  // namespace zorrt_tool
