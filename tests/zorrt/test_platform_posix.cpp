/*
 * Supplies the POSIX side of the test helpers with plain system calls. Failures mostly come back
 * as false, an empty string or a marker text, so a test can skip a case that the system or account
 * cannot make.
 */
#include "test_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace testing_support {

int openHandleCount()
{
    // The count includes the entries . and .. and the descriptor opened for the listing itself, so
    // only the difference between two calls means anything.
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds) != nullptr)
            ++count;
        ::closedir(fds);
    }
    return count;
}

std::string fromCodePage932(const std::string& text)
{
    const std::unique_ptr<void, int (*)(iconv_t)> converter(iconv_open("UTF-8", "CP932"),
                                                            iconv_close);
    std::string input(text);
    std::string output(input.size() * 3 + 1, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    if (::iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
        return "<not CP932>";
    // iconv lowered outLeft by the bytes it wrote: for "ab" the buffer has 7, 5 remain and the
    // text is cut to 2.
    output.resize(output.size() - outLeft);
    return output;
}

std::string narrowName(const std::filesystem::path& path) { return path.string(); }

const char* nullDevice() { return "/dev/null"; }

bool createPrivateFile(const std::string& path)
{
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    ::close(made);
    return true;
}

FifoReader::FifoReader(const std::string& path)
    : descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
}

FifoReader::~FifoReader()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::string FifoReader::available()
{
    char received[4096];
    const ssize_t got = ::read(descriptor, received, sizeof received);
    // No writer gives 0 and a silent writer gives -1, and both become an empty string.
    return std::string(received, got > 0 ? static_cast<std::size_t>(got) : 0);
}

bool makeFolderLink(const std::string& folder, const std::string& link)
{
    return ::symlink(folder.c_str(), link.c_str()) == 0;
}

bool giveToAnotherOwner(const std::string& path)
{
    // Picks an id that differs from the caller's own; the group stays as it is.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    return ::chown(path.c_str(), other, static_cast<gid_t>(-1)) == 0;
}

UnreadableFile::UnreadableFile(const std::string& path) : path(path)
{
    held = ::geteuid() != 0 && ::chmod(path.c_str(), 0) == 0;
}

UnreadableFile::~UnreadableFile()
{
    // Only a mode that the constructor changed is set again.
    if (held)
        ::chmod(path.c_str(), 0600);
}

}  // namespace testing_support
