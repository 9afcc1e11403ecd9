/*
 * Runs a body in a forked child and brings its string back through a pipe, so changes the body
 * makes to process state never reach the parent.
 */
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

std::string inChildProcess(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string result = body();
        const ssize_t ignored = ::write(channel[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    // End of file comes only when no write end is open, so the parent must have closed its own
    // before this loop.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result += "[child failed]";
    return result;
}

}  // namespace testing_support
