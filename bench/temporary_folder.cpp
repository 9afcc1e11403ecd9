#include "temporary_folder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zorbench {
namespace {

// The folder to remove when a signal stops the program; a fixed buffer, since the handler may
// only make async-signal-safe calls.
char removeOnSignal[4096];

void removeAndDie(int signal)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/rm", "rm", "-rf", "--", removeOnSignal, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void armSignals(const std::string& path)
{
    if (path.size() >= sizeof removeOnSignal)
        return;
    std::memcpy(removeOnSignal, path.c_str(), path.size() + 1);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, removeAndDie);
}

void disarmSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, SIG_DFL);
}

}  // namespace

TemporaryFolder::TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zorrt-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                                 std::strerror(errno));
    // The canonical form, so the library and the baselines see the same absolute paths.
    path_ = std::filesystem::canonical(pattern).string();
    armSignals(path_);
}

TemporaryFolder::~TemporaryFolder()
{
    disarmSignals();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zorbench
