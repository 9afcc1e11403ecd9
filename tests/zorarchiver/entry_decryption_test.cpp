// The data reader hands an encrypted entry's span through its decryption before the method's
// decoder: the header checks the password, the payload is decrypted once, in order, into a copy
// (the read-ahead window is shared by entries), and the trailer is checked before End. A fake
// decryption stands in for the real ones, so only the reader's part is tested here.
#include "files.h"
#include "method_zip.h"
#include "password.h"
#include "raw_zip.h"
#include "zip_data.h"
#include "zip_directory.h"
#include "zip_encryption.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zorarchiver;
using testing_support::crc32Of;

namespace {

// The password has to be at least this long: the header is its first four characters, so a shorter
// one would give a span with less header than headerSize() promises. Both passwords used with the
// fake, "secret" and "another", are long enough.
const std::size_t kHeader = 4;
const std::size_t kTrailer = 2;

// XOR with the password's first byte; the header is the password's first four bytes, the
// trailer the sum of the encrypted bytes, so a changed byte or trailer fails.
class FakeDecryption final : public EntryDecryption {
public:
    // The count is held by reference because it has to outlive the decryption: it adds up over
    // every decryption made with the same counter, while the key and the sum start afresh in each
    // one. A trailer size of 0 makes finish accept without looking.
    FakeDecryption(std::size_t trailer, std::size_t& decrypted)
        : trailer_(trailer), decrypted_(decrypted)
    {
    }
    std::size_t headerSize() const override { return kHeader; }
    std::size_t trailerSize() const override { return trailer_; }
    // Only the first four characters are compared, so "secret" accepts the header "secr" and
    // "another", which begins "anot", does not. The key is set before the comparison, but it
    // matters only when that succeeds.
    bool start(const unsigned char* header, const std::string& password) override
    {
        key_ = static_cast<unsigned char>(password[0]);
        return password.compare(0, kHeader, reinterpret_cast<const char*>(header), kHeader) == 0;
    }
    void decrypt(unsigned char* data, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i) {
            // The sum takes the byte before the XOR, since the trailer covers the encrypted bytes.
            // Swapping these two lines would sum the clear ones and make finish refuse good data.
            // The sum carries over between calls, so the payload may come in pieces of any size,
            // but each byte must come once.
            sum_ += data[i];
            data[i] ^= key_;
        }
        decrypted_ += size;
    }
    bool finish(const unsigned char* trailer) override
    {
        // The size test comes first, so trailer is not read when there is none. Otherwise two
        // bytes, the low one first, are compared with the sum's low 16 bits: a sum of 0x11234
        // matches the bytes 0x34 0x12.
        return trailer_ == 0 ||
               static_cast<unsigned>(trailer[0] | trailer[1] << 8) == (sum_ & 0xffff);
    }

private:
    const std::size_t trailer_;
    std::size_t& decrypted_;
    unsigned char key_ = 0;
    unsigned sum_ = 0;
};

// The counterpart of FakeDecryption: header, payload XORed with the password's first character,
// then the sum if asked for. With "secret", the payload "a" (0x61) becomes 0x61 ^ 0x73 = 0x12, so
// the span is "secr", 0x12, and the trailer 0x12 0x00: seven bytes. A change to either side has to
// be made to both.
std::string encrypted(const std::string& payload, const std::string& password, bool trailer)
{
    std::string span = password.substr(0, kHeader);
    unsigned sum = 0;
    for (const char c : payload) {
        const char e = static_cast<char>(c ^ password[0]);
        // The cast keeps a byte above 0x7f from counting as negative where char is signed; the
        // fake sums unsigned bytes.
        sum += static_cast<unsigned char>(e);
        span += e;
    }
    if (trailer) {
        span += static_cast<char>(sum & 0xff);
        span += static_cast<char>((sum >> 8) & 0xff);
    }
    return span;
}

// An archive's bytes and the record that describes its single entry, made by hand so that a test
// can change either one without the other.
struct Archive {
    std::string bytes;
    ZipRecord record;
};

// One entry of clear, compressed with method, encrypted as encryption says, behind a few
// unrelated bytes.
Archive archiveOf(const std::string& clear, std::uint16_t method, ZipEncryption encryption,
                  std::uint8_t aesVersion = 1)
{
    Archive archive;
    // These 22 bytes put the span at offset 22, so a reader that ignored dataAt would take "unre"
    // for the header and refuse the password. The bytes added after the span would likewise upset
    // one that read past compressedSize.
    archive.bytes = "unrelated bytes before";
    const bool aes = encryption == ZipEncryption::Aes;
    const std::string span =
        encrypted(testing_support::compressedWith(method, clear), "secret", aes);
    archive.record.name = "e.bin";
    // Bit 0 marks the entry as encrypted. For LZMA, bit 1 says that the stream closes with an end
    // marker.
    archive.record.flags = 1 | (method == testing_support::kLzmaMethod ? 2 : 0);
    archive.record.method = method;
    archive.record.encryption = encryption;
    archive.record.aesStrength = aes ? 3 : 0;
    archive.record.aesVersion = aes ? aesVersion : 0;
    // The CRC and the size are those of the clear data, before compression and encryption, so they
    // check the whole way back; compressedSize counts the whole span, header and trailer included.
    archive.record.crc = aes && aesVersion == 2 ? 0 : crc32Of(clear, 0, clear.size());
    archive.record.size = clear.size();
    // Taken before the span is appended, while the end of the bytes is still where the span will
    // begin.
    archive.record.dataAt = archive.bytes.size();
    archive.record.compressedSize = span.size();
    archive.bytes += span + "and after";
    return archive;
}

// Runs a ZipData over an Archive held in memory. The archive is held by reference and must outlive
// the reader, and the callbacks capture this, so a Reader must stay where it was built. data_ is
// declared last because it is built from readAt_ and password_.
class Reader {
public:
    explicit Reader(const Archive& archive, const char* password = "secret")
        : archive_(archive),
          readAt_([this](std::uint64_t offset, void* into, std::size_t size) {
              // The offset is checked first so that the subtraction cannot wrap below zero. With
              // 30 bytes, a read of 3 at offset 28 fails, because only 2 remain.
              if (offset > archive_.bytes.size() || size > archive_.bytes.size() - offset)
                  return false;
              archive_.bytes.copy(static_cast<char*>(into), size, offset);
              return true;
          }),
          password_([password](std::string& into) {
              // A null password stands for a caller who has none to give, which is not the same as
              // giving a wrong one.
              if (password == nullptr)
                  return false;
              into = password;
              return true;
          }),
          data_(readAt_, archive_.bytes.size(), &password_, [this](const ZipRecord& record) {
              // Each call makes a new fake, with its key and sum at their start; only the count of
              // decrypted bytes is shared. ZipCrypto entries get no trailer, matching what
              // archiveOf writes.
              return std::unique_ptr<EntryDecryption>(new FakeDecryption(
                  record.encryption == ZipEncryption::Aes ? kTrailer : 0, decrypted));
          })
    {
    }

    // The whole clear data, or the failure's text after "failed: ".
    std::string readAll()
    {
        // A refusal at opening gets its own prefix, so a test can tell it from a failure met while
        // reading. May be called again on the same reader, which opens the entry anew.
        if (!data_.open(archive_.record))
            return "not opened: " + data_.errorText();
        std::string out;
        for (;;) {
            const void* piece = nullptr;
            std::size_t size = 0;
            const ZipData::Block block = data_.readBlock(piece, size);
            if (block == ZipData::Block::End)
                return out;
            if (block == ZipData::Block::Failed)
                return "failed: " + data_.errorText();
            // The piece is copied out before the next readBlock, so nothing here depends on the
            // pointer staying good. What was gathered is dropped if a later block fails.
            out.append(static_cast<const char*>(piece), size);
        }
    }

    ZipData& data() { return data_; }
    std::size_t decrypted = 0;

private:
    const Archive& archive_;
    ReadAt readAt_;
    Password password_;
    ZipData data_;
};

}  // namespace

TEST(EntryDecryption, EachMethodIsDecodedFromTheDecryptedPayloadOnce)
{
    // 14,000 bytes in all, ending in a run of 9,000 equal ones, so each decoder meets both varied
    // and repetitive data.
    const std::string clear = testing_support::pseudoRandom(5000, 3) + std::string(9000, 'r');
    const std::uint16_t methods[] = {
        testing_support::kStoredMethod, testing_support::kDeflate64Method,
        testing_support::kBzip2Method, testing_support::kLzmaMethod, testing_support::kZstdMethod};
    for (const std::uint16_t method : methods) {
        for (const ZipEncryption encryption : {ZipEncryption::ZipCrypto, ZipEncryption::Aes}) {
            SCOPED_TRACE(std::to_string(method) +
                         (encryption == ZipEncryption::Aes ? " aes" : " zipcrypto"));
            const Archive archive = archiveOf(clear, method, encryption);
            Reader reader(archive);
            EXPECT_TRUE(reader.readAll() == clear);
            const std::size_t payload = archive.record.compressedSize - kHeader -
                                        (encryption == ZipEncryption::Aes ? kTrailer : 0);
            // Compared before the second reading, because the count keeps growing: after that it
            // would be twice the payload. A header or trailer passed through decrypt would show
            // here as 4 or 2 bytes too many.
            EXPECT_EQ(reader.decrypted, payload);
            // Opened again, the same window gives the same clear data: it was never
            // decrypted in place.
            EXPECT_TRUE(reader.readAll() == clear);
        }
    }
}

TEST(EntryDecryption, AWrongPasswordIsSaidSoAndNothingIsRead)
{
    const Archive archive = archiveOf("clear text", 0, ZipEncryption::ZipCrypto);
    Reader reader(archive, "another");
    // The header holds "secr" and the password begins "anot", so start refuses it while opening,
    // before any payload is decrypted.
    EXPECT_EQ(reader.readAll(), "not opened: wrong password");
    EXPECT_TRUE(reader.data().wrongPassword());
    EXPECT_EQ(reader.decrypted, 0u);
}

TEST(EntryDecryption, WithoutAPasswordTheEntryIsNotOpened)
{
    const Archive archive = archiveOf("clear text", 0, ZipEncryption::Aes);
    Reader reader(archive, nullptr);
    // The callback returns false, and wrongPassword() must stay false: a caller may want to ask
    // again after a wrong password, but here none was tried.
    EXPECT_EQ(reader.readAll(), "not opened: it is encrypted and no password was given");
    EXPECT_FALSE(reader.data().wrongPassword());
}

// AE-1 keeps the CRC and checks both; AE-2 leaves it zero and only the authentication code
// vouches for the data.
TEST(EntryDecryption, TheAuthenticationCodeAndTheCrcAreCheckedAsTheVersionSays)
{
    const std::string clear = "authenticated data";
    struct Case {
        const char* label;
        std::uint8_t version;
        bool breakTrailer;
        std::uint32_t crcChange;
        std::string expected;
    };
    const Case cases[] = {
        {"AE-1", 1, false, 0, clear},
        {"AE-2, CRC zero", 2, false, 0, clear},
        {"AE-2, CRC not zero", 2, false, 0x1234, clear},
        {"AE-1, CRC wrong", 1, false, 1, "failed: its CRC does not match its data"},
        {"AE-1, code wrong", 1, true, 0, "failed: its authentication code does not match its data"},
        {"AE-2, code wrong", 2, true, 0, "failed: its authentication code does not match its data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Archive archive =
            archiveOf(clear, testing_support::kBzip2Method, ZipEncryption::Aes, c.version);
        // XOR with 0 leaves the CRC as it was. For AE-2 the stored value is 0, so 0x1234 makes it
        // exactly that, and the entry must still read, since its CRC does not count.
        archive.record.crc ^= c.crcChange;
        // The span's last byte is the high byte of the sum, so flipping its lowest bit puts the
        // trailer off by 256. The payload is untouched and still decodes with a matching CRC,
        // which leaves the trailer as the only thing to fail.
        if (c.breakTrailer)
            archive.bytes[archive.record.dataAt + archive.record.compressedSize - 1] ^= 1;
        Reader reader(archive);
        EXPECT_EQ(reader.readAll(), c.expected);
    }
}

TEST(EntryDecryption, ASpanShorterThanHeaderAndTrailerIsDamage)
{
    Archive archive = archiveOf("", 0, ZipEncryption::Aes);
    // 4 + 2 - 1 = 5 bytes, one too few for an empty payload. Only the record is changed, so the
    // refusal has to come from its size and not from a read beyond the archive's end.
    archive.record.compressedSize = kHeader + kTrailer - 1;
    Reader reader(archive);
    EXPECT_EQ(reader.readAll(),
              "not opened: its data is shorter than its encryption's header and trailer");
}

namespace {

// What Info-ZIP, 7-Zip and bsdtar encrypted with the password "secret" (fixtures/encryption/),
// read through the real decryptions: the whole span, from the directory's own record.
struct Encrypted {
    const char* file;
    const char* clear;
};

ZipDirectory directoryOf(const std::string& zip)
{
    return readZipDirectory(zip.size(), [&zip](std::uint64_t at, void* into, std::size_t n) {
        // The same bounds check as in Reader, with the offset first so that the subtraction cannot
        // wrap.
        if (at > zip.size() || n > zip.size() - at)
            return false;
        zip.copy(static_cast<char*>(into), n, at);
        return true;
    });
}

// Does what Reader does, but with makeDecryption in place of the fake. wrongPassword tells whether
// opening failed for that reason; a failure later, while reading, leaves it false.
std::string readThrough(const std::string& zip, const ZipRecord& record, const char* password,
                        bool& wrongPassword)
{
    const ReadAt readAt = [&zip](std::uint64_t at, void* into, std::size_t n) {
        if (at > zip.size() || n > zip.size() - at)
            return false;
        zip.copy(static_cast<char*>(into), n, at);
        return true;
    };
    Password given([password](std::string& into) {
        into = password;
        return true;
    });
    ZipData data(readAt, zip.size(), &given, makeDecryption);
    // Cleared on every call, so a caller can use one variable for several readings.
    wrongPassword = false;
    if (!data.open(record)) {
        wrongPassword = data.wrongPassword();
        return "not opened: " + data.errorText();
    }
    std::string out;
    for (;;) {
        const void* piece = nullptr;
        std::size_t size = 0;
        const ZipData::Block block = data.readBlock(piece, size);
        if (block == ZipData::Block::End)
            return out;
        if (block == ZipData::Block::Failed)
            return "failed: " + data.errorText();
        out.append(static_cast<const char*>(piece), size);
    }
}

}  // namespace

TEST(EntryDecryption, RealWritersEntriesReadWithTheRightPasswordOnly)
{
    const Encrypted fixtures[] = {
        {"infozip.zip", "clear.txt"},          {"7z_zipcrypto.zip", "clear.txt"},
        {"bsdtar_zipcrypto.zip", "clear.txt"}, {"7z_aes128.zip", "clear.txt"},
        {"7z_aes192.zip", "clear.txt"},        {"7z_aes256.zip", "clear.txt"},
        {"bsdtar_aes256.zip", "clear.txt"},    {"bsdtar_aes128_large.zip", "large.bin"},
    };
    // File names are appended directly, so the folder's text has to end with a separator.
    const std::string folder = ZORARCHIVER_ENCRYPTED_FOLDER;
    for (const Encrypted& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        const std::string zip = testing_support::readAll(folder + fixture.file);
        const ZipDirectory directory = directoryOf(zip);
        // record(0) needs an entry to be there. A failed ASSERT leaves the whole test, so the
        // fixtures after this one are then not tried.
        ASSERT_EQ(directory.size(), 1u);
        const ZipRecord record = directory.record(0);
        ASSERT_TRUE(record.damage.empty()) << zorarchiver::describe(record.damage.problem());
        bool wrong = false;
        // Compared inside EXPECT_TRUE, so a mismatch does not print both whole texts, large.bin
        // among them.
        EXPECT_TRUE(readThrough(zip, record, "secret", wrong) ==
                    testing_support::readAll(folder + fixture.clear));
        EXPECT_FALSE(wrong);
        // ZipCrypto's check byte lets one wrong password in 256 through: this one is refused.
        EXPECT_EQ(readThrough(zip, record, "not the secret", wrong), "not opened: wrong password");
        EXPECT_TRUE(wrong);
    }
}
