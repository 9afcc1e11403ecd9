// Zips of entries compressed with any method, written byte by byte: for the tests and fuzz seeds
// of the decoders, including archives whose headers lie about what the data holds.
#ifndef ZORRT_TEST_SUPPORT_METHOD_ZIP_H
#define ZORRT_TEST_SUPPORT_METHOD_ZIP_H

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Zip's method numbers, as the tests name them.
enum ZipMethod : std::uint16_t {
    kStoredMethod = 0,
    kDeflate64Method = 9,
    kBzip2Method = 12,
    kLzmaMethod = 14,
    kOldZstdMethod = 20,
    kZstdMethod = 93,
    kXzMethod = 95,
    kPpmdMethod = 98,
};

// data compressed as method stores it in a zip (LZMA in zip's form, with its end marker):
// through libbz2, liblzma and libzstd, and for Deflate64 through deflate64Of.
std::string compressedWith(std::uint16_t method, const std::string& data);

// One piece of a Deflate64 stream: literal bytes, or a copy of length bytes from distance back.
struct Deflate64Token {
    std::string literals;
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};
// The tokens as one fixed-code block: small, but enough to reach what deflate lacks (lengths
// past 258 and distances past 32 KiB).
std::string deflate64Of(const std::vector<Deflate64Token>& tokens);

struct MethodEntry {
    std::string name;
    std::uint16_t method = kStoredMethod;
    std::string stored;      // the bytes in the archive
    std::uint64_t size = 0;  // what the headers declare
    std::uint32_t crc = 0;
    std::uint16_t flags = 0;  // bit 1 on an LZMA entry: an end marker follows the stream
};

// An entry whose headers tell the truth about clear, compressed with method.
MethodEntry honestEntry(const std::string& name, std::uint16_t method, const std::string& clear);

// The entries as a zip, every record agreeing with the other.
std::string methodZip(const std::vector<MethodEntry>& entries);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_METHOD_ZIP_H
