/*
 * Wraps the POSIX calls that inspect, create, rename and remove paths, and lends a thread a UTF-8
 * character locale for a while. Errors travel as text: makeFolders and replaceWith return an empty
 * string on success, while canonicalPath fills its error argument. Both status calls share one
 * translation of stat's result, which makeFolders uses to tell an existing folder from an
 * obstacle.
 */
#include "platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorarchiver {
namespace {

std::string systemReason(int error) { return std::strerror(error); }

// Reads errno, so it must run straight after the stat call; st is read only when result is 0.
// ENOTDIR counts as Missing too: a/b cannot exist when a is a file.
PathStatus statusFrom(int result, const struct stat& st)
{
    PathStatus status;
    if (result != 0) {
        status.kind = (errno == ENOENT || errno == ENOTDIR) ? PathKind::Missing
                                                            : PathKind::Unreadable;
        status.error = systemReason(errno);
        return status;
    }
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.kind = S_ISREG(st.st_mode) ? PathKind::File
                  : S_ISDIR(st.st_mode) ? PathKind::Folder
                                        : PathKind::Other;
    return status;
}

}  // namespace

PathStatus pathStatus(const std::string& path)
{
    struct stat st;
    const int result = ::stat(path.c_str(), &st);
    return statusFrom(result, st);
}

PathStatus linkStatus(const std::string& path)
{
    struct stat st;
    const int result = ::lstat(path.c_str(), &st);
    return statusFrom(result, st);
}

std::string makeFolders(const std::string& path)
{
    if (path.empty())
        return systemReason(ENOENT);
    std::string::size_type at = 0;
    for (;;) {
        // Searching from at + 1 skips a leading slash: /a/b makes /a, then /a/b. At npos the
        // prefix is the whole path.
        at = path.find('/', at + 1);
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0777) != 0) {
            // Saved before pathStatus can overwrite it. A failed mkdir is accepted when a folder
            // stands there by now, even one another thread has just made.
            const int error = errno;
            const PathStatus status = pathStatus(prefix);
            if (status.kind != PathKind::Folder)
                return status.kind == PathKind::Missing || status.kind == PathKind::Unreadable
                           ? systemReason(error)
                           : "'" + prefix + "' is not a folder";
        }
        if (at == std::string::npos)
            return std::string();
    }
}

std::string canonicalPath(const std::string& path, std::string& error)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = systemReason(errno);
        return std::string();
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string replaceWith(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return std::string();
    return systemReason(errno);
}

void removeQuietly(const std::string& path) { ::unlink(path.c_str()); }

std::string temporaryName()
{
    // Atomic, so that threads asking at once get different numbers; pid and salt set this
    // process's names apart from another's.
    static std::atomic<unsigned long> counter(0);
    static const unsigned long salt = std::random_device()();
    static const long pid = static_cast<long>(::getpid());
    return ".zorarchiver-" + std::to_string(pid) + "-" +
           std::to_string(salt) + "-" + std::to_string(counter++) + ".part";
}

std::string parentOf(const std::string& path)
{
    const std::string::size_type at = path.find_last_of('/');
    if (at == std::string::npos)
        return std::string();
    return at == 0 ? std::string("/") : path.substr(0, at);
}

std::string lastComponent(const std::string& path)
{
    const std::string::size_type at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

Utf8NamesScope::Utf8NamesScope()
{
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0)
        return;
    // A copy, because newlocale takes over its base on success; categories other than LC_CTYPE
    // keep the thread's current settings.
    locale_t base = ::duplocale(::uselocale(static_cast<locale_t>(0)));
    if (base == static_cast<locale_t>(0))
        return;
    locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    if (made == static_cast<locale_t>(0)) {
        ::freelocale(base);  // newlocale frees base only on success
        return;
    }
    made_ = made;
    previous_ = ::uselocale(made);
}

Utf8NamesScope::~Utf8NamesScope()
{
    // Null when the constructor changed nothing. Otherwise the previous locale goes back first,
    // since a locale must not be freed while in use; this has to happen on the constructing
    // thread.
    if (made_ == nullptr)
        return;
    ::uselocale(static_cast<locale_t>(previous_));
    ::freelocale(static_cast<locale_t>(made_));
}

}  // namespace zorarchiver
