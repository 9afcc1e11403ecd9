#include "hidden_names.h"

#include <zorarchiver.h>

#include <unistd.h>

#include <set>
#include <utility>

namespace zorarchiver {
namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::set<std::pair<int, std::string>> names;
    bool closed = false;
};

// Never destroyed: a signal may end the program while other static objects are being destroyed.
Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

}  // namespace

HiddenName::HiddenName(int folder, std::string name) : folder_(folder), name_(std::move(name))
{
    const auto lock = hiddenNamesLock();
    registry().names.emplace(folder_, name_);
}

HiddenName::~HiddenName()
{
    const auto lock = hiddenNamesLock();
    // Not when removeHiddenNames() took it already: the name may belong to someone else now.
    if (!name_.empty() && registry().names.erase({folder_, name_}) != 0)
        ::unlinkat(folder_, name_.c_str(), 0);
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
        ::unlinkat(name.first, name.second.c_str(), 0);
    r.names.clear();
    r.closed = true;
}

}  // namespace zorarchiver

void zorarchiverRemoveTemporaries() { zorarchiver::removeHiddenNames(); }
