/*
 * Follows a link one step at a time until the name reached is no link or the system's limit is
 * hit.
 */
#include "links.h"

#include "file_status.h"
#include "path_names.h"

namespace zorrt_tool::platform {

zorcommon::SystemError resolveLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int followed = 0; fileKind(target) == FileKind::Link; ++followed) {
        if (followed == mostLinksFollowed())
            return linkLoopError();
        std::string next;
        if (auto error = readLink(target, next))
            return error;
        // A relative target counts from the link's own folder: a/b holding "c" leads to a/c.
        target = isAbsolutePath(next) ? next : folderPrefixOf(target) + next;
    }
    return {};
}

}  // namespace zorrt_tool::platform
