// Following symbolic links as the system would, for an output that is a link: its target is
// replaced and the link stays. resolveLinks is the same everywhere (links.cpp); reading one link
// is the system's (links_posix.cpp, links_windows.cpp).
#ifndef ZORRT_TOOL_LINKS_H
#define ZORRT_TOOL_LINKS_H

#include <system_error.h>

#include <string>

namespace zorrt_tool::platform {

// The name that path ends at after following its last component through every link: the link
// target for a link (the target may not exist), path itself otherwise. The system's error for
// a loop of links or an unreadable link.
zorcommon::SystemError resolveLinks(const std::string& path, std::string& target);

// What the link path holds, as it was written (relative to the link's folder or not).
zorcommon::SystemError readLink(const std::string& path, std::string& target);
// As many links as the system follows in one lookup; more is a loop.
int mostLinksFollowed();
// What the system says of a loop of links.
zorcommon::SystemError linkLoopError();

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_LINKS_H
