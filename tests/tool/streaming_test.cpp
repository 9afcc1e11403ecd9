// zorrt encode and zorrt read -o work in pieces: contents on either side of every piece
// boundary come back whole, a damaged input or a failed write leaves OUT as it was with no
// temporary behind, and memory stays small however large the file.
#include "child_process.h"
#include "tool_runner.h"
#include "zip_fixture.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdint>

namespace tool_test {
namespace {

constexpr std::size_t kPiece = 1u << 20;  // the tool's piece size

// n bytes that repeat nowhere, so that a piece written twice or skipped shows.
std::string contentsOf(std::size_t n)
{
    std::string bytes(n, '\0');
    std::uint32_t state = 0x9e3779b9u ^ static_cast<std::uint32_t>(n);
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

class Streaming : public ToolTest {
protected:
    // Runs the tool through the POSIX shell after setup (ulimit and the like).
    ToolResult runLimited(const std::string& setup, const std::vector<std::string>& command) const
    {
        std::vector<std::string> args{"-c", setup + " && exec \"$0\" \"$@\"", ZORRT_TOOL_PATH};
        args.insert(args.end(), command.begin(), command.end());
        return runProgram("/bin/sh", args);
    }

    std::vector<std::string> namesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(".")))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // What another writer may leave: an encoded file of no contents, which encode refuses to
    // make.
    void writeEncodedEmpty(const std::string& name)
    {
        ASSERT_EQ(run({"keygen", "key"}).status, 0);
        ZorContext* context = zorrtcryptoContextFromKeyFile(path("key").string().c_str());
        ASSERT_NE(context, nullptr);
        const unsigned char nothing = 0;
        ZorByteArray encoded;
        const bool done = zorrtcryptoEncode(*context, &nothing, 0, encoded);
        zorrtcryptoDestroyContext(context);
        ASSERT_TRUE(done);
        writeFile(path(name), std::string(reinterpret_cast<const char*>(encoded.getData()),
                                          static_cast<std::size_t>(encoded.getSize())));
    }

    void expectOutputUntouched(const std::string& context)
    {
        EXPECT_EQ(readFile(path("out.txt")), "precious") << context;
        EXPECT_EQ(namesStartingWith("out.txt."), std::vector<std::string>{}) << context;
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << context;
    }
};

// The decoder holds back the last 16 bytes it read as the possible tag, and reads after the
// 35-byte header in whole pieces: the sizes around where those meet.
TEST_F(Streaming, ContentsOnEitherSideOfAPieceBoundaryComeBackWhole)
{
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, kPiece - 17, kPiece - 16,
                                   kPiece - 15, kPiece, 3 * kPiece + 4099}) {
        const std::string context = std::to_string(size) + " bytes";
        const std::string clear = contentsOf(size);
        writeFile(path("in.txt"), clear);
        encodeFile("data.m", clear);
        EXPECT_EQ(std::filesystem::file_size(path("data.m")), size + 51) << context;

        // The library's whole-file read and the tool's pieces agree on the format.
        const ToolResult whole = run({"read", "data.m", "--key-file", "key"});
        EXPECT_EQ(whole.status, 0) << context << whole.err;
        EXPECT_TRUE(whole.out == clear) << context;
        for (const char* input : {"data.m", "in.txt"}) {
            const ToolResult pieces = run({"read", input, "--key-file", "key", "-o", "out.bin"});
            EXPECT_EQ(pieces.status, 0) << context << " " << input << pieces.err;
            EXPECT_TRUE(readFile(path("out.bin")) == clear) << context << " " << input;
        }
        std::filesystem::remove(path("data.m"));
    }
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

// The library's read reports an empty result in its own words, with -o as without.
TEST_F(Streaming, EmptyFileOrEncodedEmptyTextIsAFailedReadAsEver)
{
    writeEncodedEmpty("empty.m");
    writeFile(path("zero.m"), "");
    writeFile(path("zero.txt"), "");
    for (const char* input : {"empty.m", "zero.m", "zero.txt"}) {
        writeFile(path("out.txt"), "precious");
        const ToolResult result = run({"read", input, "--key-file", "key", "-o", "out.txt"});
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_EQ(result.err, "Failed to read any information from file: '" + std::string(input) +
                                  ".' File may be empty, corrupt, or invalid.\n")
            << input;
        expectOutputUntouched(input);
    }
}

struct Damage {
    const char* what;
    std::size_t at;  // the byte flipped, or with cut the bytes kept
    bool cut;
    const char* reason;  // the crypto library's
};

TEST_F(Streaming, DamagedInputLeavesTheOutputAsItWasAndNoTemporary)
{
    const std::size_t size = 2 * kPiece + 100;
    const std::size_t encodedSize = size + 51;
    const char kAuthentication[] = "authentication failed: wrong key or damaged data";
    const Damage damages[] = {
        {"the tag's last byte", encodedSize - 1, false, kAuthentication},
        {"a ciphertext byte in the second piece", 35 + kPiece + 5, false, kAuthentication},
        {"the nonce", 30, false, kAuthentication},
        {"the version header", 3, false, "not an encoded file (no version header)"},
        {"five bytes short", encodedSize - 5, true, kAuthentication},
        {"cut after the header", 40, true, "encoded data is truncated"},
        {"cut inside the header", 10, true, "encoded data is truncated"},
    };
    encodeFile("good.m", contentsOf(size));
    const std::string good = readFile(path("good.m"));
    ASSERT_EQ(good.size(), encodedSize);
    for (const Damage& damage : damages) {
        std::string damaged = good;
        if (damage.cut)
            damaged.resize(damage.at);
        else
            damaged[damage.at] = static_cast<char>(damaged[damage.at] ^ 0x20);
        writeFile(path("bad.m"), damaged);
        writeFile(path("out.txt"), "precious");
        const ToolResult result = run({"read", "bad.m", "--key-file", "key", "-o", "out.txt"});
        EXPECT_EQ(result.status, 1) << damage.what;
        EXPECT_NE(result.err.find(std::string("zorrtcrypto: ") + damage.reason), std::string::npos)
            << damage.what << ": " << result.err;
        EXPECT_NE(result.err.find("zorrt: cannot decode 'bad.m'; 'out.txt' is left as it was"),
                  std::string::npos)
            << damage.what << ": " << result.err;
        expectOutputUntouched(damage.what);

        // Standard output, a pipe here, gets none of the pieces that came before the fault.
        const ToolResult piped = run({"read", "bad.m", "--key-file", "key"});
        EXPECT_EQ(piped.status, 1) << damage.what;
        EXPECT_EQ(piped.out.size(), 0u) << damage.what;
        EXPECT_NE(piped.err.find(std::string("zorrtcrypto: ") + damage.reason), std::string::npos)
            << damage.what << ": " << piped.err;
        EXPECT_NE(piped.err.find("zorrt: cannot decode 'bad.m'; nothing was written to standard "
                                 "output\n"),
                  std::string::npos)
            << damage.what << ": " << piped.err;
    }
}

// A file-size limit makes every write past 1 MiB fail (EFBIG, the signal ignored).
TEST_F(Streaming, FailedWriteLeavesTheOutputAsItWasAndNoTemporary)
{
    if (!posixShellAvailable())
        GTEST_SKIP() << "the file size is limited with the shell's ulimit, which Windows lacks";
    const std::string clear = contentsOf(3 * kPiece);
    writeFile(path("large.txt"), clear);
    encodeFile("large.m", clear);
    const std::vector<std::string> commands[] = {
        {"read", "large.txt", "-o", "out.txt"},
        {"read", "large.m", "--key-file", "key", "-o", "out.txt"},
        {"encode", "large.txt", "--key-file", "key", "-o", "out.txt", "--force"},
    };
    for (const auto& command : commands) {
        const std::string shown = ::testing::PrintToString(command);
        writeFile(path("out.txt"), "precious");
        const ToolResult result = runLimited("trap '' XFSZ && ulimit -f 2048", command);
        EXPECT_EQ(result.status, 1) << shown;
        EXPECT_NE(result.err.find("zorrt: cannot write 'out.txt."), std::string::npos)
            << shown << ": " << result.err;
        EXPECT_EQ(result.err.find("cannot decode"), std::string::npos) << result.err;
        expectOutputUntouched(shown);
    }
}

// The copy of standard input goes to the temporary folder first; when it does not fit (here a
// file-size limit), the message names the folder the user chose and how to choose another.
TEST_F(Streaming, AStandardInputCopyThatDoesNotFitNamesTheTemporaryFolder)
{
    if (!posixShellAvailable())
        GTEST_SKIP() << "the file size is limited with the shell's ulimit, which Windows lacks";
    writeFile(path("large.zip"), contentsOf(2 * kPiece));
    const std::string folder = path(".tmp").string();
    for (const std::vector<std::string>& command : {std::vector<std::string>{"list", "-"},
                                                    {"extract", "-", "-C", "out"},
                                                    {"read", "-", "--type", "m"}}) {
        const std::string shown = ::testing::PrintToString(command);
        const ToolResult result =
            runLimited("trap '' XFSZ && ulimit -f 1024 && exec <large.zip", command);
        EXPECT_EQ(result.status, 1) << shown;
        EXPECT_EQ(result.err, "zorrt: cannot copy standard input into the temporary folder '" +
                                  folder + "': File too large; TMPDIR chooses the folder\n")
            << shown;
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << shown;
    }
}

TEST_F(Streaming, MemoryStaysSmallAtAnySize)
{
#ifdef TOOL_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!posixShellAvailable())
        GTEST_SKIP() << "the address space is limited with the shell's ulimit, which Windows lacks";
    // 96 MiB of address space cannot hold even one copy of a 128 MiB file.
    const std::uintmax_t size = 128u << 20;
    writeFile(path("huge.txt"), "");
    std::filesystem::resize_file(path("huge.txt"), size);
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    const std::vector<std::string> commands[] = {
        {"encode", "huge.txt", "-o", "huge.m", "--key-file", "key"},
        {"read", "huge.m", "-o", "decoded.txt", "--key-file", "key"},
        {"read", "huge.txt", "-o", "copied.txt"},
    };
    for (const auto& command : commands) {
        const ToolResult result = runLimited("ulimit -v 98304", command);
        EXPECT_EQ(result.status, 0) << ::testing::PrintToString(command) << result.err;
    }
    EXPECT_EQ(std::filesystem::file_size(path("huge.m")), size + 51);
    const std::string zeros(size, '\0');
    EXPECT_TRUE(readFile(path("decoded.txt")) == zeros);
    EXPECT_TRUE(readFile(path("copied.txt")) == zeros);
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

// Without -o, with '-o -', to a pipe and to the null device: a plain file goes out as it is
// read and an encoded one once verified whole, both in small memory at any size.
TEST_F(Streaming, ReadToStandardOutputAPipeOrADeviceStaysSmall)
{
#ifdef TOOL_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!posixShellAvailable())
        GTEST_SKIP() << "the address space is limited with the shell's ulimit, which Windows lacks";
    // 96 MiB of address space cannot hold even one copy of the 128 MiB files; the patterned
    // ones show a piece lost, doubled or out of order.
    const std::string patterned = contentsOf(3 * kPiece + 4099);
    const std::string zeros(128u << 20, '\0');
    writeFile(path("patterned.txt"), patterned);
    encodeFile("patterned.m", patterned);
    writeFile(path("huge.txt"), "");
    std::filesystem::resize_file(path("huge.txt"), zeros.size());
    ASSERT_EQ(run({"encode", "huge.txt", "-o", "huge.m", "--key-file", "key"}).status, 0);
    const struct {
        const char* input;
        const std::string& clear;
    } inputs[] = {{"patterned.txt", patterned},
                  {"patterned.m", patterned},
                  {"huge.txt", zeros},
                  {"huge.m", zeros}};
    const std::string limit = "ulimit -v 98304 && ";
    const std::string read = "\"$0\" read \"$1\" --key-file key";
    const struct {
        const char* target;
        std::string script;
        const char* received;  // the file that gets the bytes; "" for the captured output
    } targets[] = {
        {"standard output", limit + "exec " + read, ""},
        {"-o -", limit + "exec " + read + " -o -", ""},
        {"a pipe", "{ " + limit + read + "; echo $? > status.txt; } | cat > piped.out",
         "piped.out"},
        {"the null device", limit + "exec " + read + " -o /dev/null", nullptr},
    };
    for (const auto& input : inputs) {
        for (const auto& target : targets) {
            const std::string shown = std::string(input.input) + " to " + target.target;
            std::filesystem::remove(path("status.txt"));
            const ToolResult result =
                runProgram("/bin/sh", {"-c", target.script, ZORRT_TOOL_PATH, input.input});
            EXPECT_EQ(result.status, 0) << shown << ": " << result.err;
            EXPECT_EQ(result.err, "") << shown;
            if (target.received == nullptr)
                continue;
            if (std::string(target.received).empty()) {
                EXPECT_TRUE(result.out == input.clear) << shown;
                continue;
            }
            EXPECT_EQ(readFile(path("status.txt")), "0\n") << shown;
            EXPECT_TRUE(readFile(path(target.received)) == input.clear) << shown;
        }
    }
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

// extract -O hands each entry out as it is decoded, in small memory at any size; the CRC is
// checked at the entry's end, so what went out before stays out, as with unzip -p.
TEST_F(Streaming, ExtractToStandardOutputStreamsEachEntry)
{
#ifdef TOOL_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!posixShellAvailable())
        GTEST_SKIP() << "the address space is limited with the shell's ulimit, which Windows lacks";
    const std::size_t size = 128u << 20;
    const std::string piece(kPiece, 'z');
    for (const char* options : {"zip:compression=store", ""}) {
        SCOPED_TRACE(*options == '\0' ? "deflated" : options);
        {
            zortest::ZipWriter zip(path("large.zip"), options);
            zip.startFile("large.bin", size);
            for (std::size_t written = 0; written < size; written += piece.size())
                zip.write(piece.data(), piece.size());
            zip.close();
        }
        const ToolResult result =
            runLimited("ulimit -v 98304", {"extract", "large.zip", "-O", "large.bin"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.size(), size);
        EXPECT_EQ(result.out.find_first_not_of('z'), std::string::npos);
    }

    const std::string clear = contentsOf(3 * kPiece);
    zortest::writeZip(path("damaged.zip"), {zortest::file("data.bin", clear)},
                      "zip:compression=store");
    std::string bytes = readFile(path("damaged.zip"));
    const std::size_t at = bytes.find(clear.substr(2 * kPiece, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    writeFile(path("damaged.zip"), bytes);
    const ToolResult damaged = run({"extract", "damaged.zip", "data.bin", "-O"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err,
              "zorarchiver: damaged.zip: entry 'data.bin' is damaged or truncated: "
              "its CRC does not match its data\n");
    std::string expected = clear;
    expected[2 * kPiece] = static_cast<char>(expected[2 * kPiece] ^ 0x01);
    EXPECT_TRUE(damaged.out == expected) << damaged.out.size() << " bytes written";
}

}  // namespace
}  // namespace tool_test
