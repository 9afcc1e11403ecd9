/*
 * Gives each run a folder named after its process id and, in later runs, reads that id back from
 * the names found in the same parent to choose what to remove. newPrivateFolder and
 * privateFolderProcess must agree on the form of the name: a folder whose name the parser rejects
 * is never removed.
 */
#include "private_folder.h"

#include "platform/private_folder_platform.h"
#include "platform/temporary_folder.h"

#include <cstddef>

namespace zorrt_tool {
namespace {

constexpr char kPrefix[] = "zorrt-";
// As many unpredictable letters as mkdtemp gives.
constexpr std::size_t kRandomLetters = 6;
// Past this no process id of either system reaches; a longer number is no name of ours.
constexpr unsigned long long kLargestProcessId = 0x7FFFFFFF;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterOrDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string inFolder(const std::string& parent, const std::string& name)
{
    const bool separated = !parent.empty() && (parent.back() == '/' || parent.back() == '\\');
    return parent + (separated ? "" : "/") + name;
}

}  // namespace

// "zorrt-4711-aB3xY9" gives 4711; "zorrt-4711-aB3" and "zorrt-0471-aB3xY9" give 0, the value that
// means no folder of ours.
unsigned long privateFolderProcess(const std::string& name)
{
    const std::size_t start = sizeof kPrefix - 1;
    if (name.compare(0, start, kPrefix) != 0)
        return 0;
    std::size_t end = start;
    // Ten digits are as many as 2147483647 has, so stoull below cannot overflow; an eleventh digit
    // fails the test for '-'.
    while (end < name.size() && isDigit(name[end]) && end - start < 10)
        ++end;
    // The length is compared before name[end] is read, so a name that ends in its digits is
    // rejected without reading past them.
    if (end == start || name[start] == '0' || end >= name.size() || name[end] != '-' ||
        name.size() != end + 1 + kRandomLetters)
        return 0;
    for (std::size_t i = end + 1; i < name.size(); ++i)
        if (!isLetterOrDigit(name[i]))
            return 0;
    const unsigned long long id = std::stoull(name.substr(start, end - start));
    return id <= kLargestProcessId ? static_cast<unsigned long>(id) : 0;
}

std::string newPrivateFolder(const std::string& parent, zorcommon::SystemError& error)
{
    const std::string prefix = kPrefix + std::to_string(platform::currentProcessId()) + "-";
    const std::string folder = platform::makePrivateFolder(parent, prefix, error);
    if (!folder.empty())
        platform::holdInUse(folder);
    return folder;
}

void removeAbandonedPrivateFolders(const std::string& parent)
{
    const unsigned long self = platform::currentProcessId();
    for (const std::string& name : platform::namesIn(parent)) {
        const unsigned long process = privateFolderProcess(name);
        // Id 0 marks a foreign name, and this run's own folder is passed over before the system is
        // asked anything.
        if (process == 0 || process == self)
            continue;
        const std::string folder = inFolder(parent, name);
        // The cheap checks first; each of them keeps a folder that may be in use.
        if (platform::isFolderOfCurrentUser(folder) && !platform::processIsRunning(process) &&
            !platform::isHeldInUse(folder))
            platform::removeTree(folder);
    }
}

}  // namespace zorrt_tool
