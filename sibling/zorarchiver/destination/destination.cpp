/*
 * Holds shared pieces for writing into a destination: failure values and their texts, the
 * splitting of names, and two records, one of folders entered and one of objects written. Each
 * record takes its own mutex around its lookup and update, so threads can share it without further
 * locking.
 */
#include "destination_parts.h"

#include "hidden_names.h"
#include "platform.h"

namespace zorarchiver {

WriteFailure systemFailure(zorcommon::SystemError cause, WriteFailure::Step step)
{
    WriteFailure failure(WriteFailure::Kind::System, std::move(cause));
    failure.step = step;
    return failure;
}

WriteFailure failureAt(WriteFailure::Kind kind, const std::string& where)
{
    WriteFailure failure(kind);
    failure.where = where;
    return failure;
}

// Empty components are kept, so "a//b/" gives "a", "", "b", "", and an empty name gives one empty
// component; the result is never empty.
std::vector<std::string> componentsOf(const std::string& name)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = name.find('/', start);
        // Without a further slash end is npos, and npos - start still covers the whole rest.
        parts.push_back(name.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

void LeftoverSweep::entered(const std::string& folder, std::intptr_t open, bool made)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Only the first caller to enter a folder goes on; the lock ends with this block, so the
        // removal below does not hold up other folders.
        if (!seen_.insert(folder).second)
            return;
    }
    // A folder just made needs no sweep, but it was recorded above, so a later call with made
    // false does not sweep it either.
    if (!made)
        removeLeftoverHiddenNames(open);
}

std::string WrittenObjects::noteOrEarlierName(const Identity& identity, const std::string& name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // emplace leaves an existing entry alone, so the first name noted for an object stays: "a" and
    // then "b" for one identity returns "a".
    const auto noted = names_.emplace(identity, name);
    const std::string& earlier = noted.first->second;
    // Folding only when the names differ, which is rare: most entries are new objects.
    if (noted.second || earlier == name || caseFolded(earlier) == caseFolded(name))
        return std::string();
    // Copied while the lock is still held, since earlier refers into the map.
    return earlier;
}

void WrittenObjects::forget(const Identity& identity)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // The next name noted for this identity then counts as its first.
    names_.erase(identity);
}

WriteFailure anotherNameOf(const std::string& where, const std::string& earlier)
{
    WriteFailure failure = failureAt(WriteFailure::Kind::AnotherName, where);
    failure.earlier = earlier;
    return failure;
}

std::string RootFailure::describe(const std::string& path) const
{
    switch (kind) {
    case RootFailureKind::CannotCreate:
        return "cannot create the destination '" + path + "': " + system.text;
    case RootFailureKind::NotAFolder:
        return "cannot create the destination '" + path + "': '" + where + "' is not a folder";
    // Both kinds leave the switch for the general text below.
    case RootFailureKind::CannotUse:
    case RootFailureKind::None: break;
    }
    return "cannot use the destination '" + path + "': " + system.text;
}

DestinationRoot::DestinationRoot(StatePointer state, unsigned umask)
    : state_(std::move(state)), umask_(umask)
{
}

DestinationRoot::~DestinationRoot() = default;

// The new root has its own duplicate of the state and the same umask; null means that the state
// could not be duplicated.
std::unique_ptr<DestinationRoot> DestinationRoot::another() const
{
    StatePointer state = duplicate(*state_);
    if (!state)
        return nullptr;
    return std::unique_ptr<DestinationRoot>(new DestinationRoot(std::move(state), umask_));
}

NewFile::NewFile() = default;
NewFile::~NewFile() = default;
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;

}  // namespace zorarchiver
