#include "key_file.h"

#include "gcrypt_setup.h"
#include "platform.h"
#include "zorrtcrypto.h"

#include <gcrypt.h>
#include <hex_digit.h>
#include <printable_name.h>

#include <cstddef>

namespace zorrtcrypto {
namespace {

// Two digits spell one byte, so a 32-byte key takes 64 digits.
constexpr std::size_t kDigits = 2 * ZORRTCRYPTO_KEY_SIZE;
// Digits, the longest accepted line end, and one byte more to see anything beyond it.
constexpr std::size_t kReadCapacity = kDigits + 2 + 1;

// Wipes a buffer that held key material, on every path out of its scope.
class WipeOnExit final {
public:
    WipeOnExit(void* p, std::size_t n) noexcept : p_(p), n_(n) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { platform::wipe(p_, n_); }

private:
    void* p_;
    std::size_t n_;
};

int hexValue(unsigned char c) { return zorcommon::hexDigit(static_cast<char>(c)); }

// True also for n == 0, since the line end is optional; a lone "\r" or a second "\n" is refused.
bool isLineEnd(const unsigned char* rest, std::size_t n)
{
    return n == 0 || (n == 1 && rest[0] == '\n') || (n == 2 && rest[0] == '\r' && rest[1] == '\n');
}

// Parses text into key. The reasons give positions and counts only, never a byte of the text.
bool parseKey(const unsigned char* text, std::size_t length, unsigned char* key,
              std::string& reason)
{
    if (length == 0) {
        reason = "the file is empty";
        return false;
    }
    std::size_t digits = 0;
    // The length test comes first so that text is never read past its end. Stopping at kDigits
    // leaves a 65th digit in rest, where it counts as extra text.
    while (digits < length && digits < kDigits && hexValue(text[digits]) >= 0)
        ++digits;
    const unsigned char* rest = text + digits;
    if (digits < kDigits) {
        // Tells a short key from a bad character: "12\n" holds 2 digits, while "12g4" fails at
        // character 3, counted from 1.
        reason = isLineEnd(rest, length - digits)
                     ? "it holds " + std::to_string(digits) + " hexadecimal digits instead of " +
                           std::to_string(kDigits)
                     : "character " + std::to_string(digits + 1) + " is not a hexadecimal digit";
        return false;
    }
    if (!isLineEnd(rest, length - digits)) {
        reason = "extra text after the " + std::to_string(kDigits) + " hexadecimal digits";
        return false;
    }
    // The scan has vouched for all the digits, so hexValue cannot return -1 here. The first digit
    // is the high half: "a3" gives 10 << 4 | 3 = 163.
    for (std::size_t i = 0; i < ZORRTCRYPTO_KEY_SIZE; ++i)
        key[i] = static_cast<unsigned char>(hexValue(text[2 * i]) << 4 | hexValue(text[2 * i + 1]));
    return true;
}

// A path in a message: escaped, so that a name can neither forge a line nor reach a terminal
// as a command.
std::string quoted(const char* path) { return zorcommon::quotedName(path); }

// What stands after the path in a message about a key file that could not be read or made.
std::string reasonOf(const platform::FileFailure& failure)
{
    using Kind = platform::FileFailureKind;
    switch (failure.kind) {
    case Kind::BadName: return "the name is not valid in the system's code page";
    case Kind::NotRegularFile: return "not a regular file";
    case Kind::Exists: return "the file already exists (key files are never overwritten)";
    case Kind::NotWritten: return "the file could not be written";
    case Kind::System:
    case Kind::None: break;
    }
    return failure.system.text;
}

}  // namespace

bool readKeyFile(const char* path, unsigned char* key, std::string& message)
{
    if (path == nullptr || *path == '\0') {
        message = "cannot read key file: no path was given";
        return false;
    }
    unsigned char text[kReadCapacity];
    WipeOnExit wipeText(text, sizeof text);
    std::size_t length = 0;
    if (const platform::FileFailure failure =
            platform::readFileStart(path, text, sizeof text, length)) {
        message = "cannot read key file " + quoted(path) + ": " + reasonOf(failure);
        return false;
    }
    std::string reason;
    if (!parseKey(text, length, key, reason)) {
        // parseKey writes nothing to key when it fails, so this clears what the caller's buffer
        // held before.
        platform::wipe(key, ZORRTCRYPTO_KEY_SIZE);
        message = "malformed key file " + quoted(path) + ": " + reason + " (expected " +
                  std::to_string(kDigits) + " hexadecimal digits and an optional line end)";
        return false;
    }
    return true;
}

bool writeKeyFile(const char* path, std::string& message)
{
    if (path == nullptr || *path == '\0') {
        message = "cannot write key file: no path was given";
        return false;
    }
    // libgcrypt must be initialised before gcry_randomize is called below.
    if (!gcryptReady()) {
        message = "cannot write key file " + quoted(path) + ": libgcrypt could not be initialised";
        return false;
    }
    unsigned char key[ZORRTCRYPTO_KEY_SIZE];
    // The extra byte is for the line end; the text is written by size and has no terminating null.
    unsigned char text[kDigits + 1];
    WipeOnExit wipeKey(key, sizeof key);
    WipeOnExit wipeText(text, sizeof text);
    gcry_randomize(key, sizeof key, GCRY_VERY_STRONG_RANDOM);
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < sizeof key; ++i) {
        // High half first, matching parseKey: 163 becomes "a3".
        text[2 * i] = static_cast<unsigned char>(digits[key[i] >> 4]);
        text[2 * i + 1] = static_cast<unsigned char>(digits[key[i] & 0x0f]);
    }
    text[kDigits] = '\n';
    if (const platform::FileFailure failure =
            platform::createPrivateFile(path, text, sizeof text)) {
        message = "cannot write key file " + quoted(path) + ": " + reasonOf(failure);
        return false;
    }
    return true;
}

}  // namespace zorrtcrypto
