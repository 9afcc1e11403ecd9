#include "zip_encryption.h"

#include "gcrypt_setup.h"

#include <gcrypt.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace zorarchiver {
namespace {

void wipeBytes(void* p, std::size_t n) noexcept
{
    volatile unsigned char* bytes = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = 0;
}

// Wipes a buffer that held key material, on every path out of its scope.
class WipeOnExit final {
public:
    WipeOnExit(void* p, std::size_t n) noexcept : p_(p), n_(n) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { wipeBytes(p_, n_); }

private:
    void* p_;
    std::size_t n_;
};

// The time an unequal byte is found must not tell where it is.
bool equalInConstantTime(const unsigned char* a, const unsigned char* b, std::size_t n) noexcept
{
    unsigned difference = 0;
    for (std::size_t i = 0; i < n; ++i)
        difference |= static_cast<unsigned>(a[i] ^ b[i]);
    return difference == 0;
}

// ZipCrypto's keys step through the bare CRC-32 (no inversion before or after), one byte at a
// time, which the project's crc32Of does not offer.
struct CrcTable {
    std::uint32_t entries[256] = {};
    constexpr CrcTable()
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};
constexpr CrcTable kCrcTable;

std::uint32_t crcStep(std::uint32_t crc, unsigned char byte)
{
    return kCrcTable.entries[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

class ZipCryptoDecryption final : public EntryDecryption {
public:
    explicit ZipCryptoDecryption(unsigned char checkByte) : checkByte_(checkByte) {}
    ~ZipCryptoDecryption() override { wipeBytes(keys_, sizeof keys_); }
    ZipCryptoDecryption(const ZipCryptoDecryption&) = delete;
    ZipCryptoDecryption& operator=(const ZipCryptoDecryption&) = delete;

    std::size_t headerSize() const override { return kHeaderSize; }
    std::size_t trailerSize() const override { return 0; }

    bool start(const unsigned char* header, const std::string& password) override
    {
        keys_[0] = 0x12345678;
        keys_[1] = 0x23456789;
        keys_[2] = 0x34567890;
        for (const char c : password)
            update(static_cast<unsigned char>(c));
        unsigned char clear[kHeaderSize];
        const WipeOnExit wipeClear(clear, sizeof clear);
        std::memcpy(clear, header, kHeaderSize);
        decrypt(clear, kHeaderSize);
        // One byte only: a wrong password passes one time in 256, and the CRC then fails.
        return clear[kHeaderSize - 1] == checkByte_;
    }

    void decrypt(unsigned char* data, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i) {
            data[i] ^= streamByte();
            update(data[i]);
        }
    }

    bool finish(const unsigned char*) override { return true; }

private:
    static constexpr std::size_t kHeaderSize = 12;

    void update(unsigned char clear)
    {
        keys_[0] = crcStep(keys_[0], clear);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = crcStep(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }

    unsigned char streamByte() const
    {
        const std::uint32_t t = (keys_[2] | 2) & 0xFFFF;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }

    const unsigned char checkByte_;
    std::uint32_t keys_[3] = {};
};

// What a WinZip AES strength (1, 2, 3) sets; a zero keySize for any other.
struct AesShape {
    int algorithm = 0;
    std::size_t keySize = 0;
    std::size_t saltSize = 0;
};

AesShape aesShapeOf(std::uint8_t strength)
{
    switch (strength) {
    case 1: return {GCRY_CIPHER_AES128, 16, 8};
    case 2: return {GCRY_CIPHER_AES192, 24, 12};
    case 3: return {GCRY_CIPHER_AES256, 32, 16};
    default: return {};
    }
}

constexpr std::size_t kVerifierSize = 2;
constexpr std::size_t kCodeSize = 10;  // the first bytes of the HMAC-SHA1 that are stored
constexpr unsigned long kIterations = 1000;
constexpr std::size_t kBlockSize = 16;
// Counter blocks encrypted per call of the cipher.
constexpr std::size_t kStreamBlocks = 256;

// AES in WinZip's counter mode: the counter starts at 1 and counts little-endian, which
// libgcrypt's CTR mode (big-endian) cannot do, so the key stream is the counter blocks
// encrypted in ECB mode. The authentication code covers the encrypted bytes.
class AesDecryption final : public EntryDecryption {
public:
    explicit AesDecryption(std::uint8_t strength) : shape_(aesShapeOf(strength)) {}
    ~AesDecryption() override
    {
        close();
        wipeBytes(stream_.data(), stream_.size());
    }
    AesDecryption(const AesDecryption&) = delete;
    AesDecryption& operator=(const AesDecryption&) = delete;

    std::size_t headerSize() const override { return shape_.saltSize + kVerifierSize; }
    std::size_t trailerSize() const override { return kCodeSize; }

    bool start(const unsigned char* header, const std::string& password) override
    {
        close();
        // An unknown strength gives no keys to try; the directory reader names such a record.
        if (shape_.keySize == 0 || !gcryptReady())
            return false;
        const std::size_t keySize = shape_.keySize;
        std::array<unsigned char, 2 * 32 + kVerifierSize> derived;
        const WipeOnExit wipeDerived(derived.data(), derived.size());
        const std::size_t derivedSize = 2 * keySize + kVerifierSize;
        if (gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA1, header,
                            shape_.saltSize, kIterations, derivedSize, derived.data()) != 0)
            return false;
        if (!equalInConstantTime(derived.data() + 2 * keySize, header + shape_.saltSize,
                                 kVerifierSize))
            return false;
        if (gcry_cipher_open(&cipher_, shape_.algorithm, GCRY_CIPHER_MODE_ECB, 0) != 0 ||
            gcry_cipher_setkey(cipher_, derived.data(), keySize) != 0 ||
            gcry_mac_open(&mac_, GCRY_MAC_HMAC_SHA1, 0, nullptr) != 0 ||
            gcry_mac_setkey(mac_, derived.data() + keySize, keySize) != 0) {
            close();
            return false;
        }
        counter_ = 0;
        used_ = stream_.size();
        failed_ = false;
        return true;
    }

    void decrypt(unsigned char* data, std::size_t size) override
    {
        if (mac_ == nullptr || gcry_mac_write(mac_, data, size) != 0)
            failed_ = true;
        for (std::size_t i = 0; i < size; ++i) {
            if (used_ == stream_.size())
                refill();
            data[i] ^= stream_[used_++];
        }
    }

    bool finish(const unsigned char* trailer) override
    {
        if (failed_ || mac_ == nullptr)
            return false;
        unsigned char code[20];
        const WipeOnExit wipeCode(code, sizeof code);
        std::size_t length = sizeof code;
        if (gcry_mac_read(mac_, code, &length) != 0 || length < kCodeSize)
            return false;
        return equalInConstantTime(code, trailer, kCodeSize);
    }

private:
    void refill()
    {
        for (std::size_t block = 0; block < kStreamBlocks; ++block) {
            unsigned char* counter = stream_.data() + block * kBlockSize;
            ++counter_;
            for (std::size_t i = 0; i < kBlockSize; ++i)
                counter[i] = i < 8 ? static_cast<unsigned char>(counter_ >> (8 * i)) : 0;
        }
        if (cipher_ == nullptr ||
            gcry_cipher_encrypt(cipher_, stream_.data(), stream_.size(), nullptr, 0) != 0) {
            // Whatever comes out now is not the clear text: finish refuses it.
            failed_ = true;
        }
        used_ = 0;
    }

    // libgcrypt wipes a handle's keys as it closes it.
    void close() noexcept
    {
        gcry_cipher_close(cipher_);
        cipher_ = nullptr;
        gcry_mac_close(mac_);
        mac_ = nullptr;
    }

    const AesShape shape_;
    gcry_cipher_hd_t cipher_ = nullptr;
    gcry_mac_hd_t mac_ = nullptr;
    std::uint64_t counter_ = 0;
    std::array<unsigned char, kStreamBlocks* kBlockSize> stream_ = {};
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Info-ZIP and others write the header before they know the CRC when it follows the data in
// a descriptor, and check with the modification time's high byte instead.
unsigned char checkByteOf(const ZipRecord& record)
{
    return static_cast<unsigned char>(record.lengthAtEnd() ? record.dosTime >> 8
                                                           : record.crc >> 24);
}

}  // namespace

std::unique_ptr<EntryDecryption> makeDecryption(const ZipRecord& record)
{
    switch (record.encryption) {
    case ZipEncryption::None: break;
    case ZipEncryption::ZipCrypto:
        return std::make_unique<ZipCryptoDecryption>(checkByteOf(record));
    case ZipEncryption::Aes: return std::make_unique<AesDecryption>(record.aesStrength);
    }
    return nullptr;
}

}  // namespace zorarchiver
