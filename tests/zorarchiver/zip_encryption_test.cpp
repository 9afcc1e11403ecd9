// The decryption of zip entries against archives that real writers encrypted with the password
// "secret" (fixtures/encryption/): Info-ZIP's zip (to a file and streamed), 7-Zip and bsdtar,
// ZipCrypto and WinZip AES of every strength, each holding clear.txt (or, longer than the AES
// key stream made at once, large.bin) stored. An entry's span is decrypted as the data reader
// hands it over, in pieces of any size.
#include <zorarchiver/formats/zip/zip_directory.h>
#include <zorarchiver/formats/zip/zip_encryption.h>

#include <files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using zorarchiver::EntryDecryption;
using zorarchiver::makeDecryption;
using zorarchiver::ZipEncryption;
using zorarchiver::ZipRecord;

namespace {

const std::string kFixtures = ZIP_ENCRYPTION_FIXTURES;

struct Fixture {
    const char* file;
    ZipEncryption encryption;
    std::uint8_t aesStrength;  // as the archive's AES field says
    std::uint8_t aesVersion;
    const char* clear = "clear.txt";
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.file; }

const Fixture kFixtureTable[] = {
    {"infozip.zip", ZipEncryption::ZipCrypto, 0, 0},
    {"infozip_stream.zip", ZipEncryption::ZipCrypto, 0, 0},
    {"7z_zipcrypto.zip", ZipEncryption::ZipCrypto, 0, 0},
    {"bsdtar_zipcrypto.zip", ZipEncryption::ZipCrypto, 0, 0},
    {"7z_aes128.zip", ZipEncryption::Aes, 1, 2},
    {"7z_aes192.zip", ZipEncryption::Aes, 2, 2},
    {"7z_aes256.zip", ZipEncryption::Aes, 3, 2},
    {"bsdtar_aes256.zip", ZipEncryption::Aes, 3, 1},
    {"bsdtar_aes128_large.zip", ZipEncryption::Aes, 1, 1, "large.bin"},
};

// An archive's one entry: its record and the bytes of its span (header, data, trailer).
struct Entry {
    ZipRecord record;
    std::string span;
};

// The record as the directory reader made it, its encryption fields checked against the row.
Entry entryOf(const Fixture& fixture)
{
    const std::string zip = testing_support::readAll(kFixtures + fixture.file);
    EXPECT_FALSE(zip.empty()) << fixture.file;
    const zorarchiver::ZipDirectory directory =
        zorarchiver::readZipDirectory(zip.size(), [&](std::uint64_t at, void* into, std::size_t n) {
            if (at > zip.size() || n > zip.size() - at)
                return false;
            std::memcpy(into, zip.data() + at, n);
            return true;
        });
    EXPECT_TRUE(directory.problems.empty()) << fixture.file;
    if (directory.size() != 1) {
        ADD_FAILURE() << fixture.file << ": " << directory.size() << " records";
        return {};
    }
    Entry entry{directory.record(0), ""};
    EXPECT_TRUE(entry.record.encrypted()) << fixture.file;
    EXPECT_EQ(entry.record.encryption, fixture.encryption) << fixture.file;
    EXPECT_EQ(entry.record.aesStrength, fixture.aesStrength) << fixture.file;
    EXPECT_EQ(entry.record.aesVersion, fixture.aesVersion) << fixture.file;
    entry.span = zip.substr(entry.record.dataAt, entry.record.compressedSize);
    return entry;
}

unsigned char* bytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(&text[0]); }

// Decrypts the data between header and trailer in place, in pieces of the given sizes (the
// last repeated to the end); whether finish accepted the trailer.
bool decryptSpan(EntryDecryption& decryption, std::string& span, std::string& clear,
                 std::initializer_list<std::size_t> pieces = {4096})
{
    const std::size_t begin = decryption.headerSize();
    const std::size_t end = span.size() - decryption.trailerSize();
    std::size_t at = begin;
    auto piece = pieces.begin();
    while (at < end) {
        const std::size_t size = std::min(*piece, end - at);
        decryption.decrypt(bytesOf(span) + at, size);
        at += size;
        if (piece + 1 != pieces.end())
            ++piece;
    }
    clear = span.substr(begin, end - begin);
    return decryption.finish(bytesOf(span) + end);
}

class ZipEncryptionTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(ZipEncryptionTest, TheRightPasswordGivesTheClearText)
{
    const std::string expected = testing_support::readAll(kFixtures + GetParam().clear);
    ASSERT_FALSE(expected.empty());
    // Pieces that cross AES's 16-byte blocks and the key stream's refills at every offset.
    for (const auto pieces : {std::initializer_list<std::size_t>{4096},
                              std::initializer_list<std::size_t>{1, 15, 17, 3},
                              std::initializer_list<std::size_t>{1000, 7}}) {
        Entry entry = entryOf(GetParam());
        ASSERT_EQ(entry.record.method, 0) << "the fixtures hold their files stored";
        const std::unique_ptr<EntryDecryption> decryption = makeDecryption(entry.record);
        ASSERT_NE(decryption, nullptr);
        ASSERT_EQ(entry.span.size(),
                  decryption->headerSize() + expected.size() + decryption->trailerSize());
        ASSERT_TRUE(decryption->start(bytesOf(entry.span), "secret"));
        std::string clear;
        EXPECT_TRUE(decryptSpan(*decryption, entry.span, clear, pieces));
        EXPECT_EQ(clear, expected);
    }
}

TEST_P(ZipEncryptionTest, AWrongPasswordFailsStartAndTheRightOneStillWorksAfterIt)
{
    Entry entry = entryOf(GetParam());
    const std::unique_ptr<EntryDecryption> decryption = makeDecryption(entry.record);
    ASSERT_NE(decryption, nullptr);
    for (const char* wrong : {"Secret", "secret\n", "", "secre"})
        EXPECT_FALSE(decryption->start(bytesOf(entry.span), wrong)) << '"' << wrong << '"';
    ASSERT_TRUE(decryption->start(bytesOf(entry.span), "secret"));
    std::string clear;
    EXPECT_TRUE(decryptSpan(*decryption, entry.span, clear));
    EXPECT_EQ(clear, testing_support::readAll(kFixtures + GetParam().clear));
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipEncryptionTest, ::testing::ValuesIn(kFixtureTable),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(ZipEncryption, AesRefusesDataOrCodeChangedByOneByte)
{
    const Fixture& fixture = kFixtureTable[6];  // 7z_aes256.zip
    struct Case {
        const char* what;
        bool inCode;        // the byte is one of the authentication code's, not the data's
        std::size_t index;  // from the start of the data or of the code
    };
    const std::size_t dataSize = testing_support::readAll(kFixtures + "clear.txt").size();
    for (const Case c :
         {Case{"the first data byte", false, 0}, Case{"the last data byte", false, dataSize - 1},
          Case{"the code's first byte", true, 0}, Case{"the code's last byte", true, 9}}) {
        Entry entry = entryOf(fixture);
        const std::unique_ptr<EntryDecryption> decryption = makeDecryption(entry.record);
        ASSERT_NE(decryption, nullptr);
        const std::size_t at =
            (c.inCode ? entry.span.size() - decryption->trailerSize() : decryption->headerSize()) +
            c.index;
        entry.span[at] = static_cast<char>(entry.span[at] ^ 0x20);
        ASSERT_TRUE(decryption->start(bytesOf(entry.span), "secret")) << c.what;
        std::string clear;
        EXPECT_FALSE(decryptSpan(*decryption, entry.span, clear)) << c.what;
    }
}

TEST(ZipEncryption, ZipCryptoChecksTheTimeByteOnlyWhenTheSizesFollowTheData)
{
    // Info-ZIP wrote a data descriptor and the time's byte; 7-Zip neither, and the CRC's byte.
    // Told the other way round, the same right password is refused.
    for (const Fixture& fixture : {kFixtureTable[0], kFixtureTable[2]}) {
        Entry entry = entryOf(fixture);
        ASSERT_NE(static_cast<unsigned>(entry.record.dosTime >> 8),
                  static_cast<unsigned>(entry.record.crc >> 24))
            << fixture.file;
        entry.record.flags = static_cast<std::uint16_t>(entry.record.flags ^ (1 << 3));
        const std::unique_ptr<EntryDecryption> decryption = makeDecryption(entry.record);
        ASSERT_NE(decryption, nullptr);
        EXPECT_FALSE(decryption->start(bytesOf(entry.span), "secret")) << fixture.file;
    }
}

TEST(ZipEncryption, NoDecryptionForAnEntryThatIsNotEncrypted)
{
    EXPECT_EQ(makeDecryption(ZipRecord()), nullptr);
}

}  // namespace
