// Any bytes, read as an encoded file with a fixed key: no crash, and success exactly when the
// bytes were encoded with that key, with the clear text that libgcrypt itself recovers.
#include "check.h"
#include "files.h"
#include "fixed_key.h"
#include "platform.h"
#include "temporary_folder.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <gcrypt.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kHeader[] = "V1KPB4000QOL1000TRX1000";
constexpr std::size_t kHeaderSize = sizeof kHeader - 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

struct CipherCloser {
    void operator()(gcry_cipher_hd_t handle) const { gcry_cipher_close(handle); }
};
using Cipher = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherCloser>;

// The clear text of bytes when they are a file encoded with the fixed key, by the documented
// layout: header (authenticated), nonce, ciphertext, tag.
std::optional<Bytes> referenceDecode(const unsigned char* bytes, std::size_t size)
{
    if (size < kHeaderSize + kNonceSize + kTagSize || std::memcmp(bytes, kHeader, kHeaderSize) != 0)
        return std::nullopt;
    gcry_cipher_hd_t raw = nullptr;
    zorfuzz::require(gcry_cipher_open(&raw, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) == 0,
                     "libgcrypt cannot open AES-256-GCM");
    Cipher cipher(raw);
    const unsigned char* ciphertext = bytes + kHeaderSize + kNonceSize;
    Bytes clear(size - kHeaderSize - kNonceSize - kTagSize);
    bool ok = gcry_cipher_setkey(raw, zorfuzz::kFixedKey, sizeof zorfuzz::kFixedKey) == 0 &&
              gcry_cipher_setiv(raw, bytes + kHeaderSize, kNonceSize) == 0 &&
              gcry_cipher_authenticate(raw, bytes, kHeaderSize) == 0 &&
              gcry_cipher_decrypt(raw, clear.data(), clear.size(), ciphertext, clear.size()) == 0 &&
              gcry_cipher_checktag(raw, ciphertext + clear.size(), kTagSize) == 0;
    if (!ok)
        return std::nullopt;
    return clear;
}

struct ContextDeleter {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};

struct Fixture {
    testing_support::TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "x.m";
    std::string fileName = zorfuzz::libraryName(file);
    std::unique_ptr<ZorContext, ContextDeleter> context{
        zorrtcryptoContextFromKey(zorfuzz::kFixedKey)};

    Fixture()
    {
        // Set up as an application would; zorrtcrypto then keeps these settings.
        zorfuzz::require(gcry_check_version(GCRYPT_VERSION) != nullptr, "libgcrypt is too old");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        zorfuzz::require(context != nullptr, "no context for the fixed key");
        // Failures are expected on almost every input; their messages only cost time.
        set_zorrt_error_handler([](const char*) { return 0; });
        set_zorrt_output_handler([](const char*) { return 0; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    testing_support::writeAll(fixture.file,
                              std::string_view(reinterpret_cast<const char*>(data), size));

    ZorByteArray array;
    bool read = zorrtReadQolFile(fixture.fileName.c_str(), *fixture.context, array, 0);
    std::optional<Bytes> expected = referenceDecode(data, size);

    if (read) {
        zorfuzz::require(expected.has_value(), "released bytes not encoded with the key");
        zorfuzz::require(array.getSize() == expected->size() && array.getData() != nullptr &&
                             std::memcmp(array.getData(), expected->data(), expected->size()) == 0,
                         "decoded bytes differ from the reference decoding");
        zorfuzz::require(array.owns, "the caller's array does not own what it was given");
    } else {
        // An encoded empty text is refused as "nothing read"; everything else encoded must read.
        zorfuzz::require(!expected.has_value() || expected->empty(),
                         "refused a file encoded with the key");
        zorfuzz::require(array.getData() == nullptr && array.getSize() == 0,
                         "a failed read changed the caller's array");
    }
    return 0;
}
