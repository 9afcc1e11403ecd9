// zorrt keygen and zorrt encode: key files, where the key comes from, and outputs that are never
// replaced by accident.
#include "file_checks.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

using Encode = ToolTest;

TEST_F(Encode, KeygenWritesAnOwnerOnlyKeyAndNeverOverwrites)
{
    const ToolResult made = run({"keygen", "k"});
    EXPECT_EQ(made.status, 0) << made.err;
    if (hasPermissionBits()) {
        EXPECT_EQ(permissionBitsOf(path("k")), 0600u);
    }
    const std::string key = readFile(path("k"));
    EXPECT_EQ(key.size(), 65u);

    // A key written over would leave everything encoded with it unreadable, so the second keygen
    // has to fail and keep the file byte for byte.
    const ToolResult again = run({"keygen", "k"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("zorrtcrypto: "), std::string::npos) << again.err;
    EXPECT_EQ(readFile(path("k")), key);

    // A generator that returned a fixed key would pass every check above but not this one.
    ASSERT_EQ(run({"keygen", "k2"}).status, 0);
    EXPECT_NE(readFile(path("k2")), key);
}

TEST_F(Encode, RefusesToOverwriteWithoutForce)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    writeFile(path("in.txt"), "new contents");
    writeFile(path("out.m"), "old contents");

    const ToolResult refused = run({"encode", "in.txt", "-o", "out.m", "--key-file", "key"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zorrt: 'out.m' exists; give --force to overwrite it\n");
    EXPECT_EQ(readFile(path("out.m")), "old contents");

    const ToolResult forced =
        run({"encode", "in.txt", "-o", "out.m", "--key-file", "key", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Reading back with the same key shows that the forced run replaced the contents and did not
    // just exit with 0.
    const ToolResult back = run({"read", "out.m", "--key-file", "key"});
    EXPECT_EQ(back.out, "new contents");
    // The exact listing also catches a partial output left beside out.m or a temporary file left
    // in .tmp/.
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "in.txt", "key", "out.m"}));
}

TEST_F(Encode, ReadsStandardInputAndTakesTheKeyFromTheEnvironment)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    // The explicit length keeps the NUL, at which a plain literal would stop after 4 characters: 4
    // + 1 + 5 + 2 = 12. The NUL and the CR LF would expose C-string or text-mode handling of the
    // input.
    writeFile(path("in.txt"), std::string("from\0stdin\r\n", 12));
    const ToolResult encoded =
        run({"encode", "-", "-o", "out.p"}, "in.txt", {{"ZORRT_KEY_FILE", "key"}});
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    // Encoding adds 51 bytes to the 12 of input, so the file holds 63.
    EXPECT_EQ(readFile(path("out.p")).size(), 12u + 51u);  // header, nonce and tag
    EXPECT_EQ(run({"read", "out.p", "--key-file", "key"}).out, readFile(path("in.txt")));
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

    letOthersRead(path("key"));
    const ToolResult warned = run({"encode", "in.txt", "-o", "out.m", "--key-file", "key"});
    // The warning does not stop the work: the status stays 0 and out.m is written, which the read
    // below depends on.
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err, "zorrt: warning: key file 'key' is readable by group or others\n");

    // A key named by the environment gets the same check as one given with --key-file.
    const ToolResult reading = run({"read", "out.m"}, "", {{"ZORRT_KEY_FILE", "key"}});
    EXPECT_EQ(reading.out, "text");
    EXPECT_NE(reading.err.find("is readable by group or others"), std::string::npos);
}

TEST_F(Encode, MissingInputOrKeyFileFails)
{
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    const ToolResult noInput = run({"encode", "absent.txt", "-o", "out.m", "--key-file", "key"});
    EXPECT_EQ(noInput.status, 1);
    EXPECT_NE(noInput.err.find("zorrt: cannot open 'absent.txt'"), std::string::npos)
        << noInput.err;

    writeFile(path("in.txt"), "text");
    // The input exists this time, so the failure has to come from the key, and it must not leave
    // an output behind.
    const ToolResult noKey = run({"encode", "in.txt", "-o", "out.m", "--key-file", "absent"});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_NE(noKey.err.find("zorrtcrypto: "), std::string::npos) << noKey.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.m")));
}

}  // namespace
}  // namespace tool_test
