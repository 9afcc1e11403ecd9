// Archives that Info-ZIP, 7-Zip and bsdtar encrypted with the password "secret" (ZipCrypto and
// WinZip AES), through extract, extract -O and test: the right password gives clear.txt, a
// wrong one fails the entry with status 1, and none at all keeps the library's words and adds
// how to give one.
#include "tool_runner.h"

namespace tool_test {
namespace {

// The macro has to expand to a string literal that ends in a separator, because file names are
// appended to it directly, here and for clear.txt.
const std::string kFixtures = ZIP_ENCRYPTION_FIXTURES;
const char* const kArchives[] = {"infozip.zip",          "infozip_stream.zip", "7z_zipcrypto.zip",
                                 "bsdtar_zipcrypto.zip", "7z_aes128.zip",      "7z_aes192.zip",
                                 "7z_aes256.zip",        "bsdtar_aes256.zip"};

// Gives each test a fresh folder with a copy of every archive and two password files, "right" and
// "wrong", so that the commands can use plain relative names.
class EncryptedArchive : public ToolTest {
protected:
    void SetUp() override
    {
        for (const char* archive : kArchives)
            std::filesystem::copy_file(kFixtures + archive, path(archive));
        // The two passwords differ in the case of one letter, and the files in their line ends, LF
        // and CRLF. The right one opens the archives only if its line end is not taken as part of
        // it.
        writePrivate("right", "secret\n");
        writePrivate("wrong", "Secret\r\n");
    }

    // A file only its owner may open, as keygen makes one on every system, then overwritten.
    void writePrivate(const std::string& name, const std::string& bytes) const
    {
        // ASSERT leaves only this helper when keygen fails; `SetUp` goes on, and the failure is
        // still recorded against the test.
        ASSERT_EQ(run({"keygen", name}).status, 0) << name;
        writeFile(path(name), bytes);
    }

    // Read while the fixture is constructed, before `SetUp` runs, and the expected contents for
    // every archive.
    const std::string clear_ = readFile(kFixtures + "clear.txt");
};

TEST_F(EncryptedArchive, TheRightPasswordExtractsTestsAndStreamsEveryOne)
{
    // Had the fixture file been empty, the comparisons below would also accept empty output.
    ASSERT_FALSE(clear_.empty());
    for (const char* archive : kArchives) {
        // Each archive gets its own folder, such as out-infozip.zip, so a clear.txt from an
        // earlier round cannot pass for this one's.
        const std::string out = std::string("out-") + archive;
        const ToolResult extracted =
            run({"extract", archive, "-C", out, "--password-file", "right"});
        EXPECT_EQ(extracted.status, 0) << archive << ": " << extracted.err;
        EXPECT_EQ(extracted.err, "") << archive;
        EXPECT_EQ(readFile(path(out) / "clear.txt"), clear_) << archive;

        // The password file comes from the environment here and from the option in the other two
        // runs, so both ways are tried on each archive.
        const ToolResult streamed =
            run({"extract", archive, "clear.txt", "-O"}, "", {{"ZORRT_PASSWORD_FILE", "right"}});
        EXPECT_EQ(streamed.status, 0) << archive << ": " << streamed.err;
        EXPECT_EQ(streamed.out, clear_) << archive;

        const ToolResult tested = run({"test", archive, "--password-file", "right"});
        EXPECT_EQ(tested.status, 0) << archive << ": " << tested.err;
    }
}

TEST_F(EncryptedArchive, AWrongPasswordFailsTheEntryAndWritesNothing)
{
    for (const char* archive : kArchives) {
        const std::string out = std::string("out-") + archive;
        const ToolResult extracted =
            run({"extract", archive, "-C", out, "--password-file", "wrong"});
        EXPECT_EQ(extracted.status, 1) << archive;
        EXPECT_NE(extracted.err.find("'clear.txt'"), std::string::npos) << extracted.err;
        // Status 1 alone is not enough: wrongly decrypted or partial contents must not stay behind
        // under the entry's name.
        EXPECT_FALSE(std::filesystem::exists(path(out) / "clear.txt")) << archive;

        const ToolResult tested = run({"test", archive, "--password-file", "wrong"});
        EXPECT_EQ(tested.status, 1) << archive;
        EXPECT_NE(tested.err.find("'clear.txt'"), std::string::npos) << tested.err;
    }
}

TEST_F(EncryptedArchive, WithoutAPasswordTheToolSaysHowToGiveOne)
{
    const std::string hint =
        "zorrt: to read encrypted entries, give the password file with "
        "--password-file FILE or ZORRT_PASSWORD_FILE=FILE\n";
    // The three commands cover extraction to a folder, to standard output and testing, each on an
    // archive from a different program.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"extract", "7z_aes256.zip", "-C", "out"},
                                               {"extract", "infozip.zip", "clear.txt", "-O"},
                                               {"test", "bsdtar_zipcrypto.zip"}}) {
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 1) << args[1];
        // The library's reason and the tool's hint are looked for separately, so neither may
        // replace the other.
        EXPECT_NE(result.err.find("is encrypted and no key was given"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(hint), std::string::npos) << result.err;
    }
    // Only the first command extracts to out, so this one check after the loop is enough.
    EXPECT_FALSE(std::filesystem::exists(path("out/clear.txt")));
}

}  // namespace
}  // namespace tool_test
