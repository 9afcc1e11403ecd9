#include "method_zip.h"

#include "raw_zip.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <stdexcept>

namespace testing_support {
namespace {

const std::uint16_t kLzmaEndMarker = 1 << 1;

std::string bzip2Of(const std::string& data)
{
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
    std::string out(size, '\0');
    if (BZ2_bzBuffToBuffCompress(&out[0], &size, const_cast<char*>(data.data()),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

std::string xzOf(const std::string& data)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    std::size_t size = 0;
    if (lzma_easy_buffer_encode(
            6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
            data.size(), reinterpret_cast<std::uint8_t*>(&out[0]), &size, out.size()) != LZMA_OK)
        throw std::runtime_error("xz compression failed");
    out.resize(size);
    return out;
}

// liblzma's .lzma form is 5 bytes of properties, an 8-byte size (unknown here, so the stream
// ends with its marker), then the stream; zip's keeps the properties behind a version and
// their length.
std::string zipLzmaOf(const std::string& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(&out[0]);
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const std::size_t size = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma compression failed");
    std::string zip("\x10\x05\x05\x00", 4);
    return zip + out.substr(0, 5) + out.substr(13, size - 13);
}

std::string zstdOf(const std::string& data)
{
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const std::size_t size = ZSTD_compress(&out[0], out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(size))
        throw std::runtime_error("zstd compression failed");
    out.resize(size);
    return out;
}

// Deflate's bits go from the low end of each byte; Huffman codes from their first bit.
class BitWriter {
public:
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    std::string finish()
    {
        if (used_ != 0)
            out_ += static_cast<char>(current_);
        return out_;
    }

private:
    void bit(std::uint32_t b)
    {
        current_ |= b << used_;
        if (++used_ == 8) {
            out_ += static_cast<char>(current_);
            current_ = 0;
            used_ = 0;
        }
    }

    std::string out_;
    std::uint32_t current_ = 0;
    int used_ = 0;
};

void fixedSymbol(BitWriter& out, unsigned symbol)
{
    if (symbol < 144)
        out.code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.code(symbol - 256, 7);
    else
        out.code(0xc0 + symbol - 280, 8);
}

void fixedLength(BitWriter& out, std::uint32_t length)
{
    static const std::uint16_t base[28] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227};
    static const std::uint8_t extra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    if (length >= 258) {  // Deflate64's code 285: 16 extra bits from 3
        fixedSymbol(out, 285);
        out.bits(length - 3, 16);
        return;
    }
    int i = 27;
    while (base[i] > length)
        --i;
    fixedSymbol(out, 257 + i);
    out.bits(length - base[i], extra[i]);
}

void fixedDistance(BitWriter& out, std::uint32_t distance)
{
    std::uint32_t base = 1;
    for (unsigned code = 0; code < 32; ++code) {
        const unsigned extra = code < 4 ? 0 : code / 2 - 1;
        if (distance < base + (1u << extra)) {
            out.code(code, 5);
            out.bits(distance - base, static_cast<int>(extra));
            return;
        }
        base += 1u << extra;
    }
    throw std::runtime_error("a Deflate64 distance past 64 KiB");
}

}  // namespace

std::string deflate64Of(const std::vector<Deflate64Token>& tokens)
{
    BitWriter out;
    out.bits(1, 1);  // the last block
    out.bits(1, 2);  // fixed codes
    for (const Deflate64Token& token : tokens) {
        for (const char c : token.literals)
            fixedSymbol(out, static_cast<unsigned char>(c));
        if (token.length != 0) {
            fixedLength(out, token.length);
            fixedDistance(out, token.distance);
        }
    }
    fixedSymbol(out, 256);
    return out.finish();
}

std::string compressedWith(std::uint16_t method, const std::string& data)
{
    switch (method) {
    case kStoredMethod: return data;
    case kDeflate64Method: return deflate64Of({Deflate64Token{data, 0, 0}});
    case kBzip2Method: return bzip2Of(data);
    case kLzmaMethod: return zipLzmaOf(data);
    case kXzMethod: return xzOf(data);
    case kOldZstdMethod:
    case kZstdMethod: return zstdOf(data);
    default: throw std::runtime_error("no compressor for method " + std::to_string(method));
    }
}

MethodEntry honestEntry(const std::string& name, std::uint16_t method, const std::string& clear)
{
    MethodEntry entry;
    entry.name = name;
    entry.method = method;
    entry.stored = compressedWith(method, clear);
    entry.size = clear.size();
    entry.crc = crc32Of(clear, 0, clear.size());
    entry.flags = method == kLzmaMethod ? kLzmaEndMarker : 0;
    return entry;
}

std::string methodZip(const std::vector<MethodEntry>& entries)
{
    std::string zip;
    std::string central;
    for (const MethodEntry& entry : entries) {
        const std::uint64_t at = zip.size();
        const auto common = [&entry](std::string& out) {
            put16(out, 63);  // version needed: what LZMA and the newer methods ask
            put16(out, entry.flags);
            put16(out, entry.method);
            put32(out, 0x58210000);  // 2024-01-01 00:00
            put32(out, entry.crc);
            put32(out, entry.stored.size());
            put32(out, entry.size);
            put16(out, entry.name.size());
            put16(out, 0);
        };
        zip += "PK\3\4";
        common(zip);
        zip += entry.name + entry.stored;
        central += "PK\1\2";
        put16(central, 0x033f);  // made by Unix: the upper attributes are a mode
        common(central);
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0100644u << 16);
        put32(central, at);
        central += entry.name;
    }
    const std::uint64_t directoryAt = zip.size();
    zip += central;
    appendEndRecord(zip, entries.size(), central.size(), directoryAt);
    return zip;
}

}  // namespace testing_support
