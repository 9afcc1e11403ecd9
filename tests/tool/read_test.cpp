// zorrt read: decoding round trips, output files that are replaced whole or not at all, and the
// library's messages for each failure.
#include "file_checks.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

using Read = ToolTest;

// Zero bytes, CR/LF pairs, a lone CR and high bytes must all come back unchanged.
const std::string kBinary =
    std::string("line\r\nzero\0byte\r\rend\n\xff\xfe\x80", 22) + std::string(70000, '\0') + "tail";

// Decodes the same file three ways: key by option to standard output, key by environment variable
// to a file, and from standard input, where the kind has to be named. Each result is compared with
// the whole of kBinary, so a lost zero byte or a translated line end fails it.
TEST_F(Read, EncodedFileComesBackByteForByteToStandardOutputAndToAFile)
{
    encodeFile("data.m", kBinary);
    const std::string encoded = readFile(path("data.m"));
    // rfind with position 0 can match at the very start only, so this tests for a prefix; the same
    // marker further on in the file would not pass.
    EXPECT_EQ(encoded.rfind("V1KPB4000QOL1000TRX1000", 0), 0u);
    // The clear text holds "zero" near its start, so finding it here would mean the content was
    // stored as it is.
    EXPECT_EQ(encoded.find("zero"), std::string::npos);

    const ToolResult toStdout = run({"read", "data.m", "--key-file", "key"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, kBinary);
    EXPECT_EQ(toStdout.err, "");

    const ToolResult toFile =
        run({"read", "data.m", "-o", "clear.bin"}, "", {{"ZORRT_KEY_FILE", "key"}});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readFile(path("clear.bin")), kBinary);

    // The copy's name says nothing of the encoding, and standard input has no name for the tool to
    // go by, so --type supplies the kind. The capital M, beside the small m in other tests, shows
    // that its case does not matter.
    writeFile(path("stdin.bin"), readFile(path("data.m")));
    const ToolResult fromStdin =
        run({"read", "-", "--type", "M", "--key-file", "key"}, "stdin.bin");
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, kBinary);
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(Read, OtherKindsAreDeliveredAsStored)
{
    writeFile(path("notes.txt"), kBinary);
    const ToolResult result = run({"read", "notes.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kBinary);

    const ToolResult fromStdin = run({"read", "-"}, "notes.txt");
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, kBinary);
}

TEST_F(Read, MissingFilePrintsTheCataloguedMessageAndNothingElse)
{
    const ToolResult result = run({"read", "absent.m"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Compared whole, so one more line, such as the advice about keys, would fail it.
    EXPECT_EQ(result.err, "Failed to open file 'absent.m'.\n");
}

TEST_F(Read, WrongOrMissingKeyFailsWithTheReasonAndTheEmptyMessage)
{
    encodeFile("data.m", "secret");
    ASSERT_EQ(run({"keygen", "other.key"}).status, 0);
    // The full stop inside the quotes belongs to the expected text; EmptyFileIsAFailedRead looks
    // for the same form.
    const std::string empty =
        "Failed to read any information from file: 'data.m.' File may be empty, corrupt, or "
        "invalid.\n";

    // With a key the file is checked piece by piece before its first byte goes out, so the
    // refusal is the tool's own: the library's whole read would hold the file in memory.
    const ToolResult wrongKey = run({"read", "data.m", "--key-file", "other.key"});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_EQ(wrongKey.out, "");
    EXPECT_NE(wrongKey.err.find("zorrtcrypto: "), std::string::npos) << wrongKey.err;
    EXPECT_NE(wrongKey.err.find("wrong key"), std::string::npos) << wrongKey.err;
    EXPECT_NE(wrongKey.err.find("zorrt: cannot decode 'data.m'; nothing was written to standard "
                                "output\n"),
              std::string::npos)
        << wrongKey.err;

    const ToolResult noKey = run({"read", "data.m"});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_EQ(noKey.out, "");
    EXPECT_NE(noKey.err.find("no key was given"), std::string::npos) << noKey.err;
    EXPECT_NE(noKey.err.find(empty), std::string::npos) << noKey.err;

    // The encoded file serves as its own key file: it exists and can be read, so what fails is its
    // content as a key.
    const ToolResult badKeyFile = run({"read", "data.m", "--key-file", "data.m"});
    EXPECT_EQ(badKeyFile.status, 1);
    EXPECT_NE(badKeyFile.err.find("zorrtcrypto: "), std::string::npos) << badKeyFile.err;
}

// Without a key the tool says how to give one, after the libraries' lines, but only where a key
// was missing: an encoded kind that could be opened and is not empty.
TEST_F(Read, MissingKeyIsFollowedByHowToGiveOne)
{
    // Ends with the newline, so that in the loop the position found plus this length equals the
    // length of standard error exactly when the advice is the last line.
    const std::string advice =
        "zorrt: to decode it, give the key file with --key-file KEY or ZORRT_KEY_FILE=KEY\n";
    encodeFile("data.m", "secret");
    // The same encoded bytes under a name in mixed case: the advice is still due, so the kind is
    // found whatever the case of the extension.
    writeFile(path("DATA.Auth"), readFile(path("data.m")));
    writeFile(path("empty.txt"), "");
    ASSERT_EQ(run({"keygen", "other.key"}).status, 0);
    // The first three rows lack a key for encoded content. The others have a key that is wrong, no
    // file, or no bytes, and there advice on giving a key would mislead.
    const struct {
        std::vector<std::string> args;
        std::string stdinFile;
        std::map<std::string, std::string> environment;
        bool advised;
    } cases[] = {
        {{"read", "data.m"}, "", {}, true},
        {{"read", "DATA.Auth", "-o", "out"}, "", {}, true},
        {{"read", "-", "--type", "m"}, "data.m", {}, true},
        {{"read", "data.m", "--key-file", "other.key"}, "", {}, false},
        {{"read", "data.m"}, "", {{"ZORRT_KEY_FILE", "other.key"}}, false},
        {{"read", "absent.m"}, "", {}, false},
        {{"read", "empty.txt"}, "", {}, false},
        {{"read", "-", "--type", "m"}, "empty.txt", {}, false},
    };
    for (const auto& c : cases) {
        const ToolResult result = run(c.args, c.stdinFile, c.environment);
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown + (c.environment.empty() ? "" : "with ZORRT_KEY_FILE"));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::string::size_type at = result.err.find(advice);
        EXPECT_EQ(at != std::string::npos, c.advised) << result.err;
        if (c.advised) {
            EXPECT_EQ(at + advice.size(), result.err.size()) << "not the last line: " << result.err;
        }
    }
}

TEST_F(Read, EmptyFileIsAFailedRead)
{
    writeFile(path("empty.txt"), "");
    const ToolResult result = run({"read", "empty.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("'empty.txt.' File may be empty"), std::string::npos) << result.err;

    // Standard input is read through a private copy, whose name the messages never show.
    const ToolResult fromStdin = run({"read", "-", "--type", "m"}, "empty.txt");
    EXPECT_EQ(fromStdin.status, 1);
    // The whole text is compared: even with an encoded kind and no key, an empty input brings no
    // advice about keys.
    EXPECT_EQ(fromStdin.err,
              "Failed to read any information from file: 'standard input.' File may be empty, "
              "corrupt, or invalid.\n");
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(Read, FailedReadLeavesAnExistingOutputAsItWas)
{
    encodeFile("data.m", "secret");
    ASSERT_EQ(run({"keygen", "other.key"}).status, 0);
    writeFile(path("out.txt"), "precious");
    // 0640 differs from the 0644 a new file gets under the usual umask of 022, so a replacement
    // that lost the old mode would show.
    if (hasPermissionBits())
        setPermissionBits(path("out.txt"), 0640);

    // One run fails while decoding, the other at opening its input; neither may touch the output.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"read", "data.m", "--key-file", "other.key", "-o", "out.txt"},
             {"read", "absent.txt", "-o", "out.txt"}}) {
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(readFile(path("out.txt")), "precious");
    }
    // The full listing also catches a temporary file left beside out.txt.
    EXPECT_EQ(tree("."),
              (std::vector<std::string>{".tmp/", "data.m", "key", "other.key", "out.txt"}));

    // A successful read replaces it whole and keeps its permissions.
    ASSERT_EQ(run({"read", "data.m", "--key-file", "key", "-o", "out.txt"}).status, 0);
    EXPECT_EQ(readFile(path("out.txt")), "secret");
    if (hasPermissionBits()) {
        EXPECT_EQ(permissionBitsOf(path("out.txt")), 0640u);
    }
}

TEST_F(Read, UnwritableOutputIsReported)
{
    writeFile(path("notes.txt"), "notes");
    const ToolResult result = run({"read", "notes.txt", "-o", "no/such/folder/out.txt"});
    EXPECT_EQ(result.status, 1);
    // The message names the folder, not out.txt: output goes first to a temporary file beside its
    // destination, and that is what cannot be made here.
    EXPECT_NE(result.err.find("zorrt: cannot create a temporary file in 'no/such/folder'"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace tool_test
