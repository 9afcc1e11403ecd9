#include "links.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zorrt_tool::platform {

zorcommon::SystemError readLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return zorcommon::lastErrnoError();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// As many as the kernel follows in one lookup before it gives ELOOP.
int mostLinksFollowed() { return 40; }

zorcommon::SystemError linkLoopError() { return zorcommon::errnoError(ELOOP); }

}  // namespace zorrt_tool::platform
