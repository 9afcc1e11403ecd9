// The tool's own messages: names cannot forge lines or reach the terminal as commands, memory
// running out is said plainly, and a key file that is no file is refused without a warning.
#include "file_checks.h"
#include "tool_runner.h"

#include <sstream>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

using Messages = ToolTest;

// Every line on standard error is one the tool or a library began: none was forged by a name.
void expectNoForgedLine(const std::string& err, const std::string& context)
{
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.rfind("zorrt: ", 0) == 0 || line.rfind("Try 'zorrt", 0) == 0 ||
                    line.rfind("zorrtcrypto: ", 0) == 0)
            << context << ": " << line;
        for (const char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                << context << ": a control character in " << line;
    }
}

TEST_F(Messages, NamesAreEscapedInTheToolsOwnMessages)
{
    writeFile(path("notes.txt"), "notes");
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    // Where names cannot hold control characters, and arguments are UTF-16 text that holds no
    // stray byte (Windows), only the cases that touch no file and carry text remain.
    const bool onDisk = namesTakeControlCharacters();
    if (onDisk) {
        writeFile(path("ex\aists.m"), "there");
        writeFile(path("open\nkey"), std::string(64, 'a'));
        letOthersRead(path("open\nkey"));
    }
    const struct {
        bool posixOnly;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {true,
         {"encode", "in\nzorrt: forged\x1b[2J", "-o", "out.m", "--key-file", "key"},
         "zorrt: cannot open 'in\\nzorrt: forged\\x1b[2J': No such file or directory\n"},
        {true,
         {"encode", "notes.txt", "-o", "ex\aists.m", "--key-file", "key"},
         "zorrt: 'ex\\x07ists.m' exists; give --force to overwrite it\n"},
        {true,
         {"read", "notes.txt", "-o", "no\nsuch/out"},
         "zorrt: cannot create a temporary file in 'no\\nsuch': No such file or directory\n"},
        {true,
         {"encode", "notes.txt", "-o", "fine.m", "--key-file", "open\nkey"},
         "zorrt: warning: key file 'open\\nkey' is readable by group or others\n"},
        {false, {"frob\x1b[31m"}, "zorrt: unknown command 'frob\\x1b[31m'\n"},
        {false,
         {"read", "notes.txt", "--mode", "1\r2"},
         "zorrt: option '--mode' needs a whole number, not '1\\r2'\n"},
        {true, {"read", "notes.txt", "-\x9b"}, "zorrt: unknown option '-\\x9b'\n"},
    };
    for (const auto& c : cases) {
        if (c.posixOnly && !onDisk)
            continue;
        const ToolResult result = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << shown << "\n" << result.err;
        expectNoForgedLine(result.err, shown);
    }
}

// zorrt's catalogued texts carry a name as it was given; the tool escapes it where it shows them,
// on a terminal or in a file, and zorrtcrypto escapes the names in its own messages.
TEST_F(Messages, NamesAreEscapedInTheLibrariesMessagesAsShown)
{
    // A missing name that the ANSI code page cannot spell never reaches zorrt on Windows: the
    // tool says so itself, escaping it alike.
    const std::string unspellable =
        namesTakeControlCharacters() ? "Failed to open file " : "zorrt: ";
    // info asks zorrt only of a file that exists, which Windows names cannot hold a tab for.
    if (namesTakeControlCharacters())
        writeFile(path("tab\there.p"), "V1KPB4000");
    const std::string tabbed = namesTakeControlCharacters()
                                   ? "Error reading valid version string from file: tab\\there.p\n"
                                   : "zorrt: cannot open 'tab\\there.p': no such file\n";
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"read", "evil\nFailed to open file 'forged'.\x1b[31m.txt"},
         "Failed to open file 'evil\\nFailed to open file 'forged'.\\x1b[31m.txt'.\n"},
        {{"read",
          "bidi\xe2\x80\xae"
          "txt.exe"},
         unspellable + "'bidi\\u202etxt.exe'"},
        {{"read", "line\xe2\x80\xa8sep\xe2\x80\xa9para\xef\xbb\xbf"},
         unspellable + "'line\\u2028sep\\u2029para\\ufeff'"},
        {{"info", "tab\there.p"}, tabbed},
        {{"read", "data.m", "--key-file", "k\ney\x1b[2J"},
         "zorrtcrypto: cannot read key file 'k\\ney\\x1b[2J': "},
        {{"--lang", "ja", "read", "evil\nname"}, "'evil\\nname'"},
    };
    writeFile(path("data.m"), "not really encoded");
    for (const auto& c : cases) {
        const ToolResult result = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.status, 1) << shown;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << shown << "\n" << result.err;
        std::istringstream lines(result.err);
        for (std::string line; std::getline(lines, line);) {
            for (const char c : line)
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    << shown << ": a control character in " << line;
            EXPECT_EQ(line.find("\xe2\x80"), std::string::npos) << shown << ": " << line;
            EXPECT_NE(line.rfind("Failed to open file 'forged'", 0), 0u) << shown << ": forged";
        }
    }
}

TEST_F(Messages, RunningOutOfMemoryIsSaidPlainly)
{
#ifdef TOOL_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!posixShellAvailable())
        GTEST_SKIP() << "the address space is limited with the shell's ulimit, which Windows lacks";
    // A sparse gigabyte: no disk is used, but reading it needs the memory. Only the library's
    // whole-file read holds it (an encoded file without a key); the tool's own reads and encode
    // stream in small memory instead (streaming_test.cpp).
    writeFile(path("huge.m"), "");
    std::filesystem::resize_file(path("huge.m"), 1u << 30);
    const std::vector<std::string> commands[] = {
        {"read", "huge.m"},
        {"read", "huge.m", "-o", "out.txt"},
    };
    for (const auto& command : commands) {
        // 256 MiB of address space: plenty to start, too little to hold the file.
        std::vector<std::string> args{"-c", "ulimit -v 262144 && exec \"$0\" \"$@\"",
                                      ZORRT_TOOL_PATH};
        args.insert(args.end(), command.begin(), command.end());
        const ToolResult result = runProgram("/bin/sh", args);
        const std::string shown = ::testing::PrintToString(command);
        EXPECT_EQ(result.status, 1) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_EQ(result.err, "zorrt: out of memory\n") << shown;
        EXPECT_FALSE(std::filesystem::exists(path("out.txt"))) << shown;
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << shown;
    }
}

TEST_F(Messages, KeyFileThatIsNoRegularFileIsRefusedPromptlyWithoutAWarning)
{
    encodeFile("data.m", "secret");
    std::filesystem::create_directory(path("folder.key"));
    std::vector<std::string> keys{"folder.key", nullDeviceName()};
    if (hasPermissionBits())
        setPermissionBits(path("folder.key"), 0755);
    // Windows has no FIFOs, and its links need a privilege the tests do not have.
    if (makeFifo(path("fifo.key"), 0644)) {
        std::filesystem::create_symlink("fifo.key", path("link.key"));
        keys.insert(keys.end(), {"fifo.key", "link.key"});
    }
    for (const std::string& key : keys) {
        // A FIFO without a writer would block an open that waits for one.
        RunningTool tool = start({"read", "data.m", "--key-file", key});
        ToolResult result;
        ASSERT_TRUE(tool.waitFor(10s, result)) << key << ": the tool is still waiting";
        EXPECT_EQ(result.status, 1) << key;
        EXPECT_EQ(result.out, "") << key;
        EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << key << result.err;
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << key << result.err;
    }
}

}  // namespace
}  // namespace tool_test
