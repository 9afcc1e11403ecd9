#include "destination_parts.h"

#include "hidden_names.h"

namespace zorarchiver {

WriteFailure systemFailure(int error, std::string reason, WriteFailure::Step step)
{
    WriteFailure failure;
    failure.kind = WriteFailure::Kind::System;
    failure.step = step;
    failure.reason = std::move(reason);
    failure.error = error;
    return failure;
}

WriteFailure failureAt(WriteFailure::Kind kind, const std::string& where)
{
    WriteFailure failure;
    failure.kind = kind;
    failure.where = where;
    return failure;
}

std::vector<std::string> componentsOf(const std::string& name)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = name.find('/', start);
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
        if (!seen_.insert(folder).second)
            return;
    }
    if (!made)
        removeLeftoverHiddenNames(open);
}

DestinationRoot::DestinationRoot(StatePointer state, unsigned umask)
    : state_(std::move(state)), umask_(umask)
{
}

DestinationRoot::~DestinationRoot() = default;

NewFile::NewFile() = default;
NewFile::~NewFile() = default;
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;

}  // namespace zorarchiver
