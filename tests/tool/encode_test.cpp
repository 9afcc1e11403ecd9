// zorrt keygen and zorrt encode: key files, where the key comes from, and outputs that are never
// replaced by accident.
#include "file_checks.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

using Encode = ToolTest;

TEST_F(Encode, KeygenWritesAnOwnerOnlyKeyAndNeverOverwrites)
{
    // Each `run` starts the tool as its own process and gives its status, standard output and
    // standard error. What carries over from one run to the next is the files in the test's
    // folder.
    const ToolResult made = run({"keygen", "k"});
    EXPECT_EQ(made.status, 0) << made.err;
    if (hasPermissionBits()) {
        EXPECT_EQ(permissionBitsOf(path("k")), 0600u);
    }
    // These bytes are kept to compare after the second run, which has to leave the file exactly as
    // it was and not merely report a failure.
    const std::string key = readFile(path("k"));
    EXPECT_EQ(key.size(), 65u);

    const ToolResult again = run({"keygen", "k"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("zorrtcrypto: "), std::string::npos) << again.err;
    EXPECT_EQ(readFile(path("k")), key);

    // A second key under another name has to differ from the first, so a tool that wrote the same
    // key each time would fail here.
    ASSERT_EQ(run({"keygen", "k2"}).status, 0);
    EXPECT_NE(readFile(path("k2")), key);
}

TEST_F(Encode, RefusesToOverwriteWithoutForce)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    writeFile(path("in.txt"), "new contents");
    writeFile(path("out.m"), "old contents");

    // Both names exist and the key is good, so the existing out.m is the one thing that can stop
    // this run. Its whole error text is compared, and an added warning would fail the test too.
    const ToolResult refused = run({"encode", "in.txt", "-o", "out.m", "--key-file", "key"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zorrt: 'out.m' exists; give --force to overwrite it\n");
    EXPECT_EQ(readFile(path("out.m")), "old contents");

    const ToolResult forced =
        run({"encode", "in.txt", "-o", "out.m", "--key-file", "key", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    const ToolResult back = run({"read", "out.m", "--key-file", "key"});
    EXPECT_EQ(back.out, "new contents");
    // The whole folder is listed, so a temporary or backup file left beside out.m by either run
    // would show as an extra name.
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "in.txt", "key", "out.m"}));
}

TEST_F(Encode, ReadsStandardInputAndTakesTheKeyFromTheEnvironment)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    // The length is given because the text holds a NUL: without it the string would end after
    // "from". It counts 4 + 1 + 5 + 2 = 12 bytes, the 12u in the size check below.
    writeFile(path("in.txt"), std::string("from\0stdin\r\n", 12));
    // The second argument names the file fed to standard input and the third sets environment
    // variables. No --key-file is given, so the key can come from ZORRT_KEY_FILE alone.
    const ToolResult encoded =
        run({"encode", "-", "-o", "out.p"}, "in.txt", {{"ZORRT_KEY_FILE", "key"}});
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(readFile(path("out.p")).size(), 12u + 51u);  // header, nonce and tag
    // The key now comes by option, which shows that both ways lead to the same key. The NUL and
    // the CRLF have to come back unchanged.
    EXPECT_EQ(run({"read", "out.p", "--key-file", "key"}).out, readFile(path("in.txt")));
}

// '-o -' is standard output for both commands, as for age: nothing named '-' is made.
TEST_F(Encode, DashOutputIsStandardOutputForEncodeAndRead)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    const std::string clear("clear\0text\r\n", 12);
    writeFile(path("in.txt"), clear);
    const ToolResult encoded = run({"encode", "in.txt", "-o", "-", "--key-file", "key"});
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    // Here 12 + 51 = 63 bytes are expected. Anything else printed to standard output, such as a
    // status message, would make the count too high.
    EXPECT_EQ(encoded.out.size(), clear.size() + 51u);
    // The captured output becomes a file again, so the next run proves that the piped bytes are a
    // complete encoded file and not just one of the right length.
    writeFile(path("piped.m"), encoded.out);
    const ToolResult decoded = run({"read", "piped.m", "-o", "-", "--key-file", "key"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, clear);
    // Standard output exists, but nothing is replaced there: no --force is asked for.
    const ToolResult fromInput = run({"encode", "-", "-o", "-", "--key-file", "key"}, "in.txt");
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out.size(), clear.size() + 51u);
    // The exact list is what shows that no run made a file called '-'.
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "in.txt", "key", "piped.m"}));
}

// Reading refuses empty contents, so an encoded empty file could never be read back.
TEST_F(Encode, EmptyInputIsRefusedAndNothingIsWritten)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    writeFile(path("empty.txt"), "");
    // Each case holds the arguments, the file fed to standard input (empty when the input is named
    // in the arguments) and the way the message has to name that input.
    const struct {
        std::vector<std::string> args;
        std::string stdinFile;
        std::string shown;
    } cases[] = {
        {{"encode", "empty.txt", "-o", "out.m", "--key-file", "key"}, "", "'empty.txt'"},
        {{"encode", "-", "-o", "out.m", "--key-file", "key"}, "empty.txt", "standard input"},
        {{"encode", "empty.txt", "-o", "-", "--key-file", "key"}, "", "'empty.txt'"},
    };
    // The cases share one folder, so the checks for new files run after each case and the message
    // tells which input was at fault.
    for (const auto& c : cases) {
        const ToolResult result = run(c.args, c.stdinFile);
        EXPECT_EQ(result.status, 1) << c.shown;
        EXPECT_EQ(result.err, "zorrt: " + c.shown +
                                  " is empty: an encoded empty file could not be read back, so "
                                  "none is written\n");
        EXPECT_EQ(result.out, "") << c.shown;
        EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "empty.txt", "key"}));
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
    }
}

TEST_F(Encode, KeyFileOpenToOthersDrawsAWarning)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    writeFile(path("in.txt"), "text");
    // A key as keygen wrote it is private: neither encoding nor reading warns about it.
    ASSERT_EQ(run({"encode", "in.txt", "-o", "quiet.m", "--key-file", "key"}).err, "");
    const ToolResult quiet = run({"read", "quiet.m", "--key-file", "key"});
    EXPECT_EQ(quiet.out, "text");
    EXPECT_EQ(quiet.err, "");

    // This has to come after the quiet runs: it changes the access of the same key file that they
    // used, and from here on every use of it warns.
    letOthersRead(path("key"));
    const ToolResult warned = run({"encode", "in.txt", "-o", "out.m", "--key-file", "key"});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err, "zorrt: warning: key file 'key' is readable by group or others\n");

    // The key is named through the environment this time, and the warning has to appear all the
    // same. It goes to standard error, so the decoded text on standard output stays unmixed.
    const ToolResult reading = run({"read", "out.m"}, "", {{"ZORRT_KEY_FILE", "key"}});
    EXPECT_EQ(reading.out, "text");
    EXPECT_NE(reading.err.find("is readable by group or others"), std::string::npos);
}

TEST_F(Encode, MissingInputOrKeyFileFails)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    // The key is valid here and the input exists in the second run below, so each run has one
    // cause of failure.
    const ToolResult noInput = run({"encode", "absent.txt", "-o", "out.m", "--key-file", "key"});
    EXPECT_EQ(noInput.status, 1);
    EXPECT_NE(noInput.err.find("zorrt: cannot open 'absent.txt'"), std::string::npos)
        << noInput.err;

    writeFile(path("in.txt"), "text");
    const ToolResult noKey = run({"encode", "in.txt", "-o", "out.m", "--key-file", "absent"});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_NE(noKey.err.find("zorrtcrypto: "), std::string::npos) << noKey.err;
    // Both runs named out.m as their output, so this one check covers them both.
    EXPECT_FALSE(std::filesystem::exists(path("out.m")));
}

}  // namespace
}  // namespace tool_test
