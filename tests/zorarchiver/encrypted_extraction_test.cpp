// Encrypted entries that real writers made, extracted through the public interface: the right
// password gives the data, a wrong one fails that entry alone with "wrong password" and writes
// nothing of it, and data changed under the encryption is damage with nothing left under the
// entry's name.
#include "raw_zip.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

using namespace zortest;

namespace {

std::size_t get16(const std::string& bytes, std::size_t at) { return get32(bytes, at) & 0xffff; }

const char* const kWriters[] = {"7z-aes256-bzip2.zip", "infozip-zipcrypto.zip"};

std::string secretText()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "the secret text\n";
    return text;
}

int extractWithPassword(const fs::path& zip, const fs::path& dest, const std::string& password)
{
    ZorArchOptions options;
    options.password = [password](std::string& into) {
        into = password;
        return true;
    };
    return zorarchiverExtract(zip.string().c_str(), dest.string().c_str(), options);
}

std::vector<std::string> hiddenNames(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : listTree(folder))
        if (name[0] == '.' || name.find("/.") != std::string::npos)
            found.push_back(name);
    return found;
}

// Flips one byte of secret.txt's span, found by its local header: in the middle of the data, or
// the span's last (the end of AES's authentication code).
std::string withDataChanged(std::string zip, bool last)
{
    for (std::size_t at = zip.find("PK\3\4"); at != std::string::npos;
         at = zip.find("PK\3\4", at + 4)) {
        const std::size_t nameSize = get16(zip, at + 26);
        if (zip.compare(at + 30, nameSize, "secret.txt") != 0)
            continue;
        const std::size_t dataAt = at + 30 + nameSize + get16(zip, at + 28);
        const std::size_t size = get32(zip, at + 18);
        zip[dataAt + (last ? size - 1 : size / 2)] ^= 0x20;
        return zip;
    }
    ADD_FAILURE() << "no local header of secret.txt";
    return zip;
}

}  // namespace

TEST(ZorarchiverEncryptedExtraction, TheRightPasswordGivesTheData)
{
    for (const char* writer : kWriters) {
        SCOPED_TRACE(writer);
        TempFolder tmp;
        Capture capture;
        ASSERT_EQ(extractWithPassword(fs::path(ZORARCHIVER_WRITERS_FOLDER) / writer, tmp / "out",
                                      "secret"),
                  0)
            << capture.allErrors();
        EXPECT_TRUE(readAll(tmp / "out/secret.txt") == secretText());
        EXPECT_EQ(readAll(tmp / "out/plain.txt"), "plain text\n");
    }
}

TEST(ZorarchiverEncryptedExtraction, AWrongPasswordFailsThatEntryAlone)
{
    for (const char* writer : kWriters) {
        SCOPED_TRACE(writer);
        TempFolder tmp;
        const fs::path zip = fs::path(ZORARCHIVER_WRITERS_FOLDER) / writer;
        Capture capture;
        EXPECT_NE(extractWithPassword(zip, tmp / "out", "not the secret"), 0);
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_EQ(capture.errors[0],
                  "zorarchiver: " + zip.string() + ": entry 'secret.txt': wrong password\n");
        EXPECT_EQ(listTree(tmp / "out"), std::vector<std::string>{"plain.txt"});
    }
}

// Whatever was changed under the encryption, the entry is damage and neither its name nor a
// hidden one is left: a changed authentication code is caught once the data is read, changed
// data at once by its decoder, which then reads damaged clear text.
TEST(ZorarchiverEncryptedExtraction, ChangedDataIsDamageAndNothingOfItIsLeft)
{
    struct Case {
        const char* writer;
        bool last;
        const char* reason;
    };
    const Case cases[] = {
        {"7z-aes256-bzip2.zip", true, "its authentication code does not match its data"},
        {"7z-aes256-bzip2.zip", false, "its compressed data is damaged"},
        {"infozip-zipcrypto.zip", false, "its compressed data is damaged"},
    };
    for (const auto& [writer, last, reason] : cases) {
        SCOPED_TRACE(std::string(writer) + (last ? ", its last byte" : ", its middle"));
        TempFolder tmp;
        const fs::path zip = tmp / "changed.zip";
        writeAll(zip,
                 withDataChanged(readAll(fs::path(ZORARCHIVER_WRITERS_FOLDER) / writer), last));
        Capture capture;
        EXPECT_NE(extractWithPassword(zip, tmp / "out", "secret"), 0);
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find("entry 'secret.txt' is damaged or truncated: "),
                  std::string::npos)
            << capture.errors[0];
        EXPECT_NE(capture.errors[0].find(reason), std::string::npos) << capture.errors[0];
        EXPECT_EQ(listTree(tmp / "out"), std::vector<std::string>{"plain.txt"});
        EXPECT_TRUE(hiddenNames(tmp / "out").empty());
    }
}
