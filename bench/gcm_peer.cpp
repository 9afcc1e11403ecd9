// The least work an encoder or decoder of the encoded format does, as a program of its own so
// that it pays the same start-up as the tool it is compared with: read the whole input in one
// call, encrypt or decrypt it with libgcrypt's AES-256-GCM, write it, fsync it.
//   zorrt_gcm_peer encode|decode KEYFILE IN OUT
#include <gcrypt.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kHeader[] = "V1KPB4000QOL1000TRX1000";
// The array's terminating NUL is not part of the format, which leaves 23 bytes.
constexpr std::size_t kHeaderSize = sizeof kHeader - 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;

using Bytes = std::unique_ptr<unsigned char[]>;

// Returns 1 so that callers can report and give the exit status in one statement.
int failure(const std::string& what)
{
    std::fprintf(stderr, "zorrt_gcm_peer: %s\n", what.c_str());
    return 1;
}

// Takes the size from fstat and reads exactly that many bytes, so a file that shrinks meanwhile is
// a failure and bytes added later are ignored. The buffer has one byte more than size and is not
// zero-filled.
bool readWhole(const char* path, Bytes& bytes, std::size_t& size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    size = static_cast<std::size_t>(st.st_size);
    bytes.reset(new unsigned char[size + 1]);
    std::size_t done = 0;
    while (done < size) {
        // One read may deliver less than was asked for, and Linux caps a single call at just under
        // 2 GiB, so the loop goes on from where the last one stopped.
        const ssize_t got = ::read(fd, bytes.get() + done, size - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done == size;
}

bool writeDurably(const char* path, const unsigned char* data, std::size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    // fsync is skipped after an incomplete write. The descriptor is closed in either case, and an
    // error from close also makes the result false.
    const bool synced = done == size && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Reads the key as text, two hex digits to a byte: "0a1f" at the start gives key[0] = 0x0a and
// key[1] = 0x1f. The file needs at least 64 characters, and whatever follows them is ignored.
bool readKey(const char* path, unsigned char* key)
{
    Bytes text;
    std::size_t size = 0;
    if (!readWhole(path, text, size) || size < 2 * kKeySize)
        return false;
    for (std::size_t i = 0; i < kKeySize; ++i) {
        unsigned value = 0;
        if (std::sscanf(reinterpret_cast<const char*>(text.get()) + 2 * i, "%2x", &value) != 1)
            return false;
        key[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// Closes the handle on every return path, including those where a later set-up step failed.
struct Cipher {
    gcry_cipher_hd_t handle = nullptr;
    ~Cipher()
    {
        if (handle != nullptr)
            gcry_cipher_close(handle);
    }
};

// Brings the cipher to the point where data can follow. The key must be set before the nonce, and
// the header must be authenticated before any data is processed. The first error skips the
// remaining steps and is returned.
gcry_error_t start(Cipher& cipher, const unsigned char* key, const unsigned char* nonce)
{
    gcry_error_t error =
        gcry_cipher_open(&cipher.handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
    if (error == 0)
        error = gcry_cipher_setkey(cipher.handle, key, kKeySize);
    if (error == 0)
        error = gcry_cipher_setiv(cipher.handle, nonce, kNonceSize);
    if (error == 0)
        error = gcry_cipher_authenticate(cipher.handle, kHeader, kHeaderSize);
    return error;
}

// Builds the whole output in one buffer: header, nonce, ciphertext, tag. For 100 input bytes the
// nonce is at 23, the ciphertext at 35 and the tag at 135, 151 bytes in all.
int encode(const unsigned char* key, const Bytes& in, std::size_t size, const char* out)
{
    const std::size_t total = kHeaderSize + kNonceSize + size + kTagSize;
    Bytes stored(new unsigned char[total]);
    std::memcpy(stored.get(), kHeader, kHeaderSize);
    unsigned char* nonce = stored.get() + kHeaderSize;
    // GCM must not use a nonce twice with the same key, so each encoding draws a new one and
    // stores it for the decoder.
    gcry_create_nonce(nonce, kNonceSize);
    unsigned char* ciphertext = nonce + kNonceSize;
    Cipher cipher;
    gcry_error_t error = start(cipher, key, nonce);
    if (error == 0)
        error = gcry_cipher_encrypt(cipher.handle, ciphertext, size, in.get(), size);
    if (error == 0)
        error = gcry_cipher_gettag(cipher.handle, ciphertext + size, kTagSize);
    if (error != 0)
        return failure(std::string("cannot encrypt: ") + gcry_strerror(error));
    return writeDurably(out, stored.get(), total) ? 0 : failure("cannot write the output");
}

int decode(const unsigned char* key, const Bytes& in, std::size_t size, const char* out)
{
    // Anything under 51 bytes cannot hold header, nonce and tag, and would make the subtraction
    // below wrap around.
    if (size < kHeaderSize + kNonceSize + kTagSize ||
        std::memcmp(in.get(), kHeader, kHeaderSize) != 0)
        return failure("the input is not encoded");
    const std::size_t clearSize = size - kHeaderSize - kNonceSize - kTagSize;
    const unsigned char* nonce = in.get() + kHeaderSize;
    Bytes clear(new unsigned char[clearSize + 1]);
    Cipher cipher;
    gcry_error_t error = start(cipher, key, nonce);
    if (error == 0)
        error = gcry_cipher_decrypt(cipher.handle, clear.get(), clearSize, nonce + kNonceSize,
                                    clearSize);
    if (error == 0)
        error = gcry_cipher_checktag(cipher.handle, nonce + kNonceSize + clearSize, kTagSize);
    // The clear text stays in memory until the tag has matched, so an altered input produces no
    // output file.
    if (error != 0)
        return failure(std::string("cannot decrypt: ") + gcry_strerror(error));
    return writeDurably(out, clear.get(), clearSize) ? 0 : failure("cannot write the output");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0))
        return failure("usage: zorrt_gcm_peer encode|decode KEYFILE IN OUT");
    // This call also initialises libgcrypt and has to come before any other use of it; the two
    // controls below then complete the set-up.
    if (gcry_check_version(GCRYPT_VERSION) == nullptr)
        return failure("libgcrypt is too old");
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    unsigned char key[kKeySize];
    if (!readKey(argv[2], key))
        return failure(std::string("cannot read the key file ") + argv[2]);
    Bytes in;
    std::size_t size = 0;
    if (!readWhole(argv[3], in, size))
        return failure(std::string("cannot read ") + argv[3]);
    // The check at the top admits only two modes, so whatever is not encode is decode.
    return std::strcmp(argv[1], "encode") == 0 ? encode(key, in, size, argv[4])
                                               : decode(key, in, size, argv[4]);
}
