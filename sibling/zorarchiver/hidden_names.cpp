#include "hidden_names.h"

#include <zorarchiver.h>

#include <set>
#include <utility>

namespace zorarchiver {
namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::set<std::pair<std::intptr_t, std::string>> names;
    bool closed = false;
};

// Never destroyed: a signal may end the program while other static objects are being destroyed.
Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

}  // namespace

HiddenName::HiddenName(std::intptr_t folder, std::string name)
    : folder_(folder), name_(std::move(name))
{
    const auto lock = hiddenNamesLock();
    registry().names.emplace(folder_, name_);
}

HiddenName::~HiddenName()
{
    const auto lock = hiddenNamesLock();
    // Not when removeHiddenNames() took it already: the name may belong to someone else now.
    if (!name_.empty() && registry().names.erase({folder_, name_}) != 0)
        removeHiddenFile(folder_, name_);
}

void HiddenName::keep()
{
    const auto lock = hiddenNamesLock();
    registry().names.erase({folder_, name_});
    name_.clear();
}

std::unique_lock<std::recursive_mutex> hiddenNamesLock()
{
    return std::unique_lock<std::recursive_mutex>(registry().mutex);
}

bool hiddenNamesClosed() { return registry().closed; }

void removeHiddenNames()
{
    Registry& r = registry();
    const auto lock = hiddenNamesLock();
    for (const auto& name : r.names)
        removeHiddenFile(name.first, name.second);
    r.names.clear();
    r.closed = true;
}

}  // namespace zorarchiver

void zorarchiverRemoveTemporaries() { zorarchiver::removeHiddenNames(); }
