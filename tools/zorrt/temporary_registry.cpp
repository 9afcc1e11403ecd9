#include "temporary_registry.h"

#include "temporary_folder.h"

namespace zorrt_tool {
namespace {

// A library may be creating a file in the folder while it is removed; once the folder itself
// is gone, no file can be made in it any more.
constexpr int kRemovalTries = 100;

}  // namespace

void TemporaryRegistry::setPrivateFolder(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    privateFolder_ = folder;
}

void TemporaryRegistry::removeAll()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    removeLocked();
}

void TemporaryRegistry::removeAllAndHold()
{
    mutex_.lock();
    removeLocked();
}

void TemporaryRegistry::removeLocked()
{
    for (const auto& path : paths_)
        platform::removeFile(path);
    paths_.clear();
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
