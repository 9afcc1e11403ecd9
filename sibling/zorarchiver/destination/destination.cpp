#include "destination.h"
#include "destination_parts.h"

#include "hidden_names.h"
#include "system_names.h"

namespace zorarchiver {
namespace {

bool onlyDotsAndBlanks(const std::string& part)
{
    return part.find_first_not_of(". ") == std::string::npos;
}

// Why name is no plain name beneath the destination; empty when it is one. The judge refuses
// all of these first: this is the second line, for whatever it lets through.
std::string nameRefusal(const std::string& name)
{
    if (name.empty())
        return "its name is empty";
    // The system would read only the bytes before it: "..\0/x" is "..".
    if (name.find('\0') != std::string::npos)
        return "its name holds a NUL byte";
    if (name[0] == '/')
        return "its name is absolute";
    // Windows also reads a backslash as a separator, a ':' as a drive or a stream.
    if (windowsNames()) {
        // One component given to the system whole would pass the folders inside it unchecked.
        if (name.find('\\') != std::string::npos)
            return "its name holds a backslash, which Windows reads as a separator";
        if (name.find(':') != std::string::npos)
            return "its name holds a ':', which Windows reads as a drive or a stream";
    }
    for (const std::string& part : componentsOf(name)) {
        if (part == "..")
            return "its name has a '..' component";
        if (part.empty() || part == ".")
            return "its name has an empty or '.' component";
        if (windowsNames() && onlyDotsAndBlanks(part))
            return "its name has a component of dots and blanks alone, which Windows reads as "
                   "'.' or '..'";
    }
    return std::string();
}

WriteFailure unsafeName(const std::string& name, std::string reason)
{
    WriteFailure failure = failureAt(WriteFailure::Kind::UnsafeName, name);
    failure.reason = std::move(reason);
    return failure;
}

// Every public operation asks this first, before any system call sees the name.
WriteFailure checkName(const std::string& name)
{
    std::string reason = nameRefusal(name);
    return reason.empty() ? WriteFailure() : unsafeName(name, std::move(reason));
}

}  // namespace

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

WriteFailure DestinationRoot::makeFolder(const std::string& name)
{
    if (const WriteFailure failure = checkName(name))
        return failure;
    return systemMakeFolder(name);
}

WriteFailure DestinationRoot::startFile(const std::string& name, unsigned mode, NewFile& file)
{
    if (const WriteFailure failure = checkName(name))
        return failure;
    return systemStartFile(name, mode & 0777, file);
}

// Where the target leads is the judge's to say; a NUL byte would cut it short for the system.
WriteFailure DestinationRoot::makeSymbolicLink(const std::string& name, const std::string& target,
                                               const EntryTimes& times)
{
    if (const WriteFailure failure = checkName(name))
        return failure;
    if (target.find('\0') != std::string::npos)
        return unsafeName(name, "its link target holds a NUL byte");
    return systemMakeSymbolicLink(name, target, times);
}

bool DestinationRoot::holdsOtherThanFolder(const std::string& name)
{
    return !checkName(name) && systemHoldsOtherThanFolder(name);
}

WriteFailure DestinationRoot::finishFolder(const std::string& name, unsigned mode,
                                           const EntryTimes& times)
{
    if (const WriteFailure failure = checkName(name))
        return failure;
    return systemFinishFolder(name, mode, times);
}

NewFile::NewFile() = default;
NewFile::~NewFile() = default;
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;

}  // namespace zorarchiver
