// The password of extract and test: the first line of the file that --password-file or
// ZORRT_PASSWORD_FILE names, the option first; a file that is none, or holds no password, ends
// the command before anything is read; a file open to others draws a warning.
#include "file_checks.h"
#include "tool_runner.h"
#include "zip_fixture.h"

namespace tool_test {
namespace {

// Each test starts the tool in a fresh setup holding a one-file archive and an owner-only password
// file, then judges the exit status, the streams and what was extracted. The archive is plain, so
// success never depends on the password's value and the tests see only how its file is found,
// checked and reported. Bad files come first, then good ones at the length limit, then loose
// permissions and an empty option value. The file is named by the option in some runs and by the
// environment variable in others.
class Password : public ToolTest {
protected:
    void SetUp() override
    {
        zortest::writeZip(path("plain.zip"), {zortest::file("top.txt", "top\n")});
        writeSecret("password", "secret\n");
    }

    // A file only its owner may open, as keygen makes one on every system, then overwritten.
    void writeSecret(const std::string& name, const std::string& bytes) const
    {
        // Keeping the file closed to others matters because a permission warning would break the
        // tests that compare standard error whole. A failed ASSERT here leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(run({"keygen", name}).status, 0) << name;
        writeFile(path(name), bytes);
    }
};

TEST_F(Password, AFileThatGivesNoPasswordEndsTheCommandWithItsReason)
{
    std::filesystem::create_directory(path("folder"));
    writeSecret("empty", "");
    writeSecret("blank-first", "\nsecret\n");
    // A carriage return before the newline belongs to the line ending, so this first line counts
    // as empty too.
    writeSecret("blank-crlf", "\r\nsecret\n");
    // One byte past the limit: 1025 against the 1024 allowed.
    writeSecret("too-long", std::string(1025, 'x') + "\n");
    const struct {
        const char* file;
        const char* reason;  // null: the system's own words
    } cases[] = {
        {"missing", nullptr},
        {"folder", "not a regular file"},
        {"empty", "the file is empty"},
        {"blank-first", "its first line is empty"},
        {"blank-crlf", "its first line is empty"},
        {"too-long", "its first line is longer than 1024 bytes"},
    };
    for (const auto& c : cases) {
        const std::string prefix =
            std::string("zorrt: cannot read password file '") + c.file + "': ";
        const auto expectReason = [&](const ToolResult& result, const std::string& command) {
            EXPECT_EQ(result.status, 1) << command << " " << c.file;
            if (c.reason != nullptr) {
                EXPECT_EQ(result.err, prefix + c.reason + "\n") << command;
            } else {
                EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
                // The first newline must also be the last character, so the reason is a single
                // line. Empty output would pass this comparison, since both sides wrap to npos;
                // the prefix check above catches it.
                EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
            }
        };
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"extract", "plain.zip", "-C", "out", "--password-file", c.file},
                 {"extract", "plain.zip", "top.txt", "-O", "--password-file", c.file},
                 {"test", "plain.zip", "--password-file", c.file}}) {
            const ToolResult result = run(args);
            expectReason(result, args[0]);
            EXPECT_EQ(result.out, "") << args[0];
        }
        expectReason(run({"test", "plain.zip"}, "", {{"ZORRT_PASSWORD_FILE", c.file}}),
                     "ZORRT_PASSWORD_FILE");
    }
    // The cases share one output folder that is never cleared, so a single look at the end covers
    // every run.
    EXPECT_FALSE(std::filesystem::exists(path("out/top.txt")));
}

TEST_F(Password, AGoodFileLetsAPlainArchiveThroughAndTheOptionComesBeforeTheVariable)
{
    // A first line as long as allowed, and any bytes after it, are a good password file.
    writeSecret("longest", std::string(1024, 'x') + "\r\n" + std::string(5000, 'y'));
    // No such file is made, so a tool that consulted the variable despite the option would fail or
    // complain.
    const std::map<std::string, std::string> missing{{"ZORRT_PASSWORD_FILE", "missing"}};
    const ToolResult extracted =
        run({"extract", "plain.zip", "-C", "out", "--password-file", "password"}, "", missing);
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "");
    EXPECT_EQ(readFile(path("out/top.txt")), "top\n");

    // The limit leaves out the line ending: 1024 bytes followed by CR and LF still pass.
    const ToolResult streamed =
        run({"extract", "plain.zip", "top.txt", "-O", "--password-file", "longest"});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, "top\n");

    const ToolResult tested = run({"test", "plain.zip"}, "", {{"ZORRT_PASSWORD_FILE", "password"}});
    EXPECT_EQ(tested.status, 0) << tested.err;
    EXPECT_EQ(tested.err, "");
}

TEST_F(Password, AFileOthersCanReadDrawsAWarning)
{
    testing_support::letOthersRead(path("password"));
    const std::string warning =
        "zorrt: warning: password file 'password' is readable by group or others\n";
    const ToolResult byOption =
        run({"extract", "plain.zip", "-C", "out", "--password-file", "password"});
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    // Comparing the whole text also proves that the warning appears just once.
    EXPECT_EQ(byOption.err, warning);
    const ToolResult byVariable =
        run({"test", "plain.zip"}, "", {{"ZORRT_PASSWORD_FILE", "password"}});
    EXPECT_EQ(byVariable.status, 0) << byVariable.err;
    EXPECT_EQ(byVariable.err, warning);
}

TEST_F(Password, AnEmptyOptionValueIsAUsageError)
{
    for (const char* command : {"extract", "test"}) {
        const ToolResult result = run({command, "plain.zip", "--password-file", ""});
        // Status 2 marks a wrong command line, unlike the 1 given for an unusable file.
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_EQ(result.err.rfind("zorrt: option '--password-file' needs a file name\n", 0), 0u)
            << result.err;
    }
}

}  // namespace
}  // namespace tool_test
