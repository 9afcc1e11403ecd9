// zorrt read -o OUT when OUT is not a plain file: FIFOs and devices are written to, never
// replaced; links stay links and their targets are replaced whole.
#include "tool_runner.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

// Runs the tool with an output name that leads to something other than a plain file and checks
// what stands at that name afterwards. SetUp writes notes.txt before a test starts, the test
// plants its FIFO, link, socket or folder, and the tool is then told to read notes.txt into it.
// Checks go through lstat and a listing of the test's folder, so a replaced node, a followed link
// or a forgotten temporary file shows up even where the content is right.
class OutputTarget : public ToolTest {
protected:
    void SetUp() override { writeFile(path("notes.txt"), kNotes); }

    struct stat statusOf(const std::filesystem::path& name) const
    {
        // The status starts zeroed because EXPECT_EQ does not stop the test: after a failed lstat
        // the mode is 0, which no S_IS check accepts. lstat describes a link itself, not its
        // target.
        struct stat status {};
        EXPECT_EQ(lstat(name.c_str(), &status), 0) << name;
        return status;
    }

    // The explicit length of 16 keeps the text after the zero byte. With the 200000 letters the
    // content exceeds the usual 64 KiB pipe buffer on Linux, so the FIFO has to be drained while
    // the tool writes.
    const std::string kNotes = std::string("notes\n\0and more\n", 16) + std::string(200000, 'n');
};

// The process's own streams are written as they are open: through a pipe, where their /proc
// link leads to no file, and into a file a shell appends to, which opening anew would truncate.
TEST_F(OutputTarget, OwnStreamsAreWrittenAsTheyAreOpen)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        const ToolResult read = run({"read", "notes.txt", "-o", name});
        EXPECT_EQ(read.status, 0) << name << " " << read.err;
        EXPECT_TRUE(read.out == kNotes) << name;

        const ToolResult encoded = run({"encode", "notes.txt", "-o", name, "--key-file", "key"});
        EXPECT_EQ(encoded.status, 0) << name << " " << encoded.err;
        writeFile(path("back.m"), encoded.out);
        EXPECT_TRUE(run({"read", "back.m", "--key-file", "key"}).out == kNotes) << name;

        writeFile(path("log.txt"), "before\n");
        const ToolResult appended = runProgram(
            "/bin/sh", {"-c", "exec \"$0\" read notes.txt -o " + std::string(name) + " >> log.txt",
                        toolPath()});
        EXPECT_EQ(appended.status, 0) << name << " " << appended.err;
        EXPECT_TRUE(readFile(path("log.txt")) == "before\n" + kNotes) << name;
    }
    const ToolResult toErrors = run({"read", "notes.txt", "-o", "/dev/stderr"});
    EXPECT_EQ(toErrors.status, 0) << toErrors.err;
    EXPECT_EQ(toErrors.out, "");
    EXPECT_TRUE(toErrors.err == kNotes);
    EXPECT_EQ(tree("."),
              (std::vector<std::string>{".tmp/", "back.m", "key", "log.txt", "notes.txt"}));
}

TEST_F(OutputTarget, FifoIsWrittenToAndStaysAFifo)
{
    ASSERT_EQ(mkfifo(path("out.fifo").c_str(), 0600), 0);
    // The reader is what lets the tool's open of the FIFO return, as with a shell.
    auto reader = std::async(std::launch::async, [this] { return readFile(path("out.fifo")); });
    RunningTool tool = start({"read", "notes.txt", "-o", "out.fifo"});
    ToolResult result;
    // Kept in a variable and asserted only later: returning here would destroy the future, whose
    // destructor waits for the reader, before the open below could release it. That open is
    // non-blocking, so it fails at once when no reader is left.
    const bool ended = tool.waitFor(20s, result);
    // Whatever the tool did, the reader must not wait for a writer for ever.
    close(open(path("out.fifo").c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(ended);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(reader.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(reader.get(), kNotes);
    EXPECT_TRUE(S_ISFIFO(statusOf(path("out.fifo")).st_mode));
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "notes.txt", "out.fifo"}));
}

// True when some process has path open (its /proc links lead there).
bool someProcessHasOpen(const std::filesystem::path& path)
{
    std::error_code ignored;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
        std::error_code unreadable;
        for (const auto& link :
             std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (std::filesystem::read_symlink(link.path(), gone) == path)
                return true;
        }
    }
    return false;
}

// An encoded file is verified whole before a FIFO gets its first byte, and read again as it
// goes out: a file that changed in between is refused, and the reader gets nothing at all.
TEST_F(OutputTarget, EncodedFileChangedBeforeItGoesOutIsRefused)
{
    const std::string clear(3u << 20, 'c');
    encodeFile("data.m", clear);
    const std::string encoded = readFile(path("data.m"));
    ASSERT_EQ(mkfifo(path("out.fifo").c_str(), 0600), 0);
    RunningTool tool =
        start({"read", path("data.m").string(), "--key-file", "key", "-o", "out.fifo"});
    // The tool holds data.m open from its first pass to the end; after the first pass it waits
    // for the FIFO's reader.
    ASSERT_TRUE(waitUntil([this] { return someProcessHasOpen(path("data.m")); }, 20s));
    std::this_thread::sleep_for(500ms);
    writeFile(path("data.m"), encoded);  // the same bytes, but written again
    auto reader = std::async(std::launch::async, [this] { return readFile(path("out.fifo")); });
    ToolResult result;
    const bool ended = tool.waitFor(20s, result);
    close(open(path("out.fifo").c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("zorrt: cannot decode '" + path("data.m").string() +
                              "': it changed while it was checked; nothing was written to "
                              "'out.fifo'\n"),
              std::string::npos)
        << result.err;
    ASSERT_EQ(reader.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(reader.get(), "");
}

TEST_F(OutputTarget, DeviceIsWrittenToAndNeverReplaced)
{
    const struct stat before = statusOf("/dev/null");
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    const ToolResult result = run({"read", "notes.txt", "-o", "/dev/null"});
    EXPECT_EQ(result.status, 0) << result.err;
    const struct stat after = statusOf("/dev/null");
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // The device number tells which device the node stands for, the inode number whether it is
    // still the same node. A node made anew for the same device would pass the first check only.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // rfind from position 0 can match only at the start, so a result of 0 means a name that begins
    // with "null.", as a temporary file beside the device might. A name such as "nullb0" passes.
    for (const auto& entry : std::filesystem::directory_iterator("/dev"))
        EXPECT_NE(entry.path().filename().string().rfind("null.", 0), 0u) << entry.path();
}

TEST_F(OutputTarget, SocketIsRefusedWithTheReasonAndKept)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path("out.sock").string();
    // Strictly less, because copy adds no terminating zero: the last byte must stay the zero that
    // address was initialised with.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    name.copy(address.sun_path, name.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const ToolResult result = run({"read", "notes.txt", "-o", "out.sock"});
    // Closing the descriptor does not remove the socket's name from the folder, so the check of
    // its type below still has something to look at.
    close(listener);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("zorrt: cannot write 'out.sock': "), std::string::npos) << result.err;
    EXPECT_TRUE(S_ISSOCK(statusOf(path("out.sock")).st_mode));
}

TEST_F(OutputTarget, LinkStaysAndItsTargetInAnotherFolderIsReplacedBesideIt)
{
    std::filesystem::create_directory(path("other"));
    writeFile(path("other/target.txt"), "old");
    // Neither the 0644 a new file gets under the common umask 022 nor the 0600 of mkstemp, so a
    // target that lost its mode is noticed.
    ASSERT_EQ(chmod(path("other/target.txt").c_str(), 0640), 0);
    // A chain of two links, the first relative to its own folder.
    std::filesystem::create_symlink("other/middle", path("out.txt"));
    // Resolved from the folder of middle this is other/target.txt. Resolved from the starting
    // folder it would be a target.txt at the top, which the listing at the end would show.
    std::filesystem::create_symlink("target.txt", path("other/middle"));
    const ino_t oldTarget = statusOf(path("other/target.txt")).st_ino;

    const ToolResult result = run({"read", "notes.txt", "-o", "out.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::filesystem::read_symlink(path("out.txt")), "other/middle");
    EXPECT_EQ(std::filesystem::read_symlink(path("other/middle")), "target.txt");
    EXPECT_EQ(readFile(path("out.txt")), kNotes);
    const struct stat target = statusOf(path("other/target.txt"));
    EXPECT_TRUE(S_ISREG(target.st_mode));
    // A new file made while the old one still exists must have another inode number, so an equal
    // number means the old file was truncated and written.
    EXPECT_NE(target.st_ino, oldTarget) << "the target was rewritten in place, not replaced";
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "notes.txt", "other/", "other/middle",
                                                   "other/target.txt", "out.txt"}));
}

// As with a shell redirection, a dangling link's target is made; the link stays.
TEST_F(OutputTarget, DanglingLinkGetsItsTargetMade)
{
    // Only the last part of the link's target is absent; its folder has to exist for the file to
    // be made there.
    std::filesystem::create_directory(path("other"));
    std::filesystem::create_symlink(path("other/made.txt"), path("out.txt"));
    const ToolResult result = run({"read", "notes.txt", "-o", "out.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(path("out.txt")));
    EXPECT_EQ(readFile(path("other/made.txt")), kNotes);
    EXPECT_EQ(tree("other"), std::vector<std::string>{"made.txt"});
}

TEST_F(OutputTarget, LinkToADeviceWritesToTheDevice)
{
    std::filesystem::create_symlink("/dev/null", path("out.txt"));
    const struct stat before = statusOf("/dev/null");
    const ToolResult result = run({"read", "notes.txt", "-o", "out.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::filesystem::read_symlink(path("out.txt")), "/dev/null");
    const struct stat after = statusOf("/dev/null");
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(OutputTarget, LinkLoopAndFolderAreRefusedAndLeftAsTheyWere)
{
    std::filesystem::create_symlink("loop.b", path("loop.a"));
    std::filesystem::create_symlink("loop.a", path("loop.b"));
    std::filesystem::create_directory(path("folder"));
    std::filesystem::create_symlink("folder", path("to-folder"));
    const struct {
        const char* out;
        const char* message;
    } cases[] = {
        {"loop.a", "zorrt: cannot follow the link 'loop.a': Too many levels of symbolic links\n"},
        {"folder", "zorrt: cannot write 'folder': it is a folder\n"},
        {"to-folder", "zorrt: cannot write 'to-folder': it is a folder\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = run({"read", "notes.txt", "-o", c.out});
        EXPECT_EQ(result.status, 1) << c.out;
        EXPECT_EQ(result.err, c.message);
    }
    // Links are listed without a slash and are not entered, and folder/ has nothing below it, so
    // no output landed inside the folder by either name.
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "folder/", "loop.a", "loop.b",
                                                   "notes.txt", "to-folder"}));
}

}  // namespace
}  // namespace tool_test
