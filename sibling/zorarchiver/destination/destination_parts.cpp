/*
 * Builds the failure values of the write seam and keeps two records that an extraction's threads
 * share, each behind its own mutex: folders already entered, and the first name noted for each
 * object. Both decide by whether an insertion was new.
 */
#include "destination_parts.h"

#include "hidden_names.h"
#include "system_names.h"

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

void LeftoverSweep::entered(const std::string& folder, std::intptr_t open, bool made)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Folders made here are recorded too, so entering one again later starts no sweep.
        if (!seen_.insert(folder).second)
            return;
    }
    // Runs after the lock is released, so a slow sweep holds up no other thread; with made true,
    // open may be -1.
    if (!made)
        removeLeftoverHiddenNames(open);
}

std::string WrittenObjects::noteOrEarlierName(const Identity& identity, const std::string& name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // emplace keeps an existing entry: an identity noted as a.txt, then met as b.txt, yields
    // a.txt.
    const auto noted = names_.emplace(identity, name);
    const std::string& earlier = noted.first->second;
    // Folding only when the names differ, which is rare: most entries are new objects.
    if (noted.second || earlier == name || caseFolded(earlier) == caseFolded(name))
        return std::string();
    return earlier;
}

void WrittenObjects::forget(const Identity& identity)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    names_.erase(identity);
}

WriteFailure anotherNameOf(const std::string& where, const std::string& earlier)
{
    WriteFailure failure = failureAt(WriteFailure::Kind::AnotherName, where);
    failure.earlier = earlier;
    return failure;
}

}  // namespace zorarchiver
