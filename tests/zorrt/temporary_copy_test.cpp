// The stream copy writes only into the empty file that libvq made, whatever another local user
// puts under its name in between.
#include "fakes/fake_archiver.h"
#include "fakes/fake_vq.h"
#include "support.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

using testing_support::readFile;
using testing_support::TemporaryFolder;

namespace {

// What stands under a name, without following a link.
std::string described(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return "nothing";
    if (S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, length > 0 ? length : 0);
    }
    if (S_ISFIFO(status.st_mode))
        return "fifo";
    if (S_ISDIR(status.st_mode))
        return "folder";
    return "file with " + std::to_string(status.st_nlink) + " links holding '" + readFile(path) +
           "'";
}

// A folder with the temporary name and two files another user would like to see overwritten.
class Attack {
public:
    Attack()
    {
        folder.write("victim", "victim bytes");
        folder.write("empty-victim", "");
        fakes::resetArchiver();
        fakes::temporaryNameBehaviour() = {name, [this](const std::string&) {
                                               if (swap)
                                                   swap();
                                               found = state();
                                           }};
    }
    ~Attack() { fakes::temporaryNameBehaviour() = {}; }

    // The name and everything that could be hurt through it.
    std::string state() const
    {
        return described(name) + "; victim: " + described(victim) +
               "; empty victim: " + described(emptyVictim) + "; absent: " + described(absent);
    }

    TemporaryFolder folder;
    const std::string name = folder.path("copy.tmp");
    const std::string victim = folder.path("victim");
    const std::string emptyVictim = folder.path("empty-victim");
    const std::string absent = folder.path("absent");
    std::function<void()> swap;
    std::string found;  // the state right after the swap
};

}  // namespace

TEST(TemporaryCopy, UntouchedFileReceivesTheStreamAndIsRemoved)
{
    Attack attack;
    std::istringstream stream("zip bytes");
    EXPECT_TRUE(zorrtExtractZor(&stream, "dest"));
    EXPECT_EQ(fakes::archiverRecord().archiveBytes, "zip bytes");
    EXPECT_EQ(fakes::archiverRecord().calls,
              std::vector<std::string>{"extractTo " + attack.name + " dest"});
    EXPECT_EQ(described(attack.name), "nothing");
}

TEST(TemporaryCopy, AnythingButTheFreshFileFailsLikeNoFileAndStaysAsFound)
{
    const struct {
        const char* what;
        bool replacesTheFile;
        std::function<int(const Attack&)> make;
    } cases[] = {
        {"a link to a file with data", true,
         [](const Attack& a) { return ::symlink(a.victim.c_str(), a.name.c_str()); }},
        {"a link to a missing file", true,
         [](const Attack& a) { return ::symlink(a.absent.c_str(), a.name.c_str()); }},
        {"a hard link to an empty file", true,
         [](const Attack& a) { return ::link(a.emptyVictim.c_str(), a.name.c_str()); }},
        {"a hard link to a file with data", true,
         [](const Attack& a) { return ::link(a.victim.c_str(), a.name.c_str()); }},
        {"the fresh file with a second link", false,
         [](const Attack& a) { return ::link(a.name.c_str(), a.absent.c_str()); }},
        {"the fresh file with data in it", false,
         [](const Attack& a) {
             std::ofstream(a.name, std::ios::binary | std::ios::app) << "planted";
             return 0;
         }},
        {"a FIFO", true, [](const Attack& a) { return ::mkfifo(a.name.c_str(), 0600); }},
        {"a folder", true, [](const Attack& a) { return ::mkdir(a.name.c_str(), 0700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Attack attack;
        attack.swap = [&] {
            if (c.replacesTheFile) {
                ASSERT_EQ(::unlink(attack.name.c_str()), 0);
            }
            ASSERT_EQ(c.make(attack), 0) << std::strerror(errno);
        };
        std::istringstream stream("zip bytes");
        EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
        EXPECT_EQ(stream.tellg(), 0) << "the stream was read";
        EXPECT_EQ(fakes::archiverRecord().made, 0);
        ASSERT_FALSE(attack.found.empty()) << "the swap did not run";
        EXPECT_EQ(attack.state(), attack.found);
    }
}

TEST(TemporaryCopy, FifoWithAReaderReceivesNothing)
{
    Attack attack;
    int reader = -1;
    attack.swap = [&] {
        ASSERT_EQ(::unlink(attack.name.c_str()), 0);
        ASSERT_EQ(::mkfifo(attack.name.c_str(), 0600), 0);
        reader = ::open(attack.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    std::istringstream stream("zip bytes");
    EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
    ASSERT_GE(reader, 0);
    char received[16];
    EXPECT_EQ(::read(reader, received, sizeof received), 0) << "bytes went into the FIFO";
    ::close(reader);
    EXPECT_EQ(described(attack.name), "fifo");
}

TEST(TemporaryCopy, FileOfAnotherOwnerIsNotWritten)
{
    Attack attack;
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    bool handedOver = false;
    attack.swap = [&] {
        handedOver = ::chown(attack.name.c_str(), other, static_cast<gid_t>(-1)) == 0;
    };
    std::istringstream stream("zip bytes");
    const bool extracted = zorrtExtractZor(&stream, "dest");
    if (!handedOver)
        GTEST_SKIP() << "giving a file away needs root";
    EXPECT_FALSE(extracted);
    EXPECT_EQ(stream.tellg(), 0);
    EXPECT_EQ(attack.state(), attack.found);
}
