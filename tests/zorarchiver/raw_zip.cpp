/*
 * Builds ZIP archives byte by byte for the tests, including ones whose entries share stored data.
 * The put functions append little-endian fields that the other helpers build on. Both archive
 * builders lay out local headers first, then add central records pointing at them, and close with
 * finish().
 */
#include "raw_zip.h"

#include <vector>

namespace zortest {

// Bitwise CRC-32 over the half-open range from..to, which must lie inside bytes; an empty range
// gives 0.
std::uint32_t crc32Of(const std::string& bytes, std::size_t from, std::size_t to)
{
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        // The subtraction yields an all-ones mask when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

void put16(std::string& out, std::uint64_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint64_t value)
{
    put16(out, value & 0xffff);
    put16(out, (value >> 16) & 0xffff);
}

void put64(std::string& out, std::uint64_t value)
{
    put32(out, value & 0xffffffff);
    put32(out, value >> 32);
}

// Overwrites four bytes in place, so offsets already recorded stay valid; at + 4 must not pass the
// end.
void patch32(std::string& out, std::size_t at, std::uint32_t value)
{
    std::string bytes;
    put32(bytes, value);
    out.replace(at, 4, bytes);
}

std::string zip64Extra(std::uint64_t uncompressed, std::uint64_t compressed, std::uint64_t offset)
{
    std::string extra;
    put16(extra, 0x0001);
    // The length counts the three 8-byte values, not the 4-byte tag and length before them.
    put16(extra, 24);
    put64(extra, uncompressed);
    put64(extra, compressed);
    put64(extra, offset);
    return extra;
}

std::string overlappingBomb(std::size_t entries, std::size_t kernelSize,
                            const std::string& prefix, bool checksums)
{
    RawZip zip;
    zip.bytes = prefix;
    std::vector<std::uint64_t> headers;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < entries; ++i) {
        names.push_back("part" + std::to_string(i));
        headers.push_back(zip.addLocal({names.back(), 0, 0, 0, ""}));
    }
    zip.bytes += std::string(kernelSize, 'z');
    const std::size_t end = zip.bytes.size();
    std::vector<std::uint32_t> sizes(entries), crcs(entries);
    // Going backwards matters: patching a header changes bytes that earlier entries' checksums
    // cover. With two entries, no prefix and a 10-byte kernel, the sizes are 10 for part1 and 45
    // for part0, which also holds part1's 35-byte header.
    for (std::size_t i = entries; i-- > 0;) {  // later headers are inside earlier data
        const std::size_t dataAt = headers[i] + 30 + names[i].size();
        sizes[i] = static_cast<std::uint32_t>(end - dataAt);
        crcs[i] = checksums ? crc32Of(zip.bytes, dataAt, end) : 0;
        patch32(zip.bytes, headers[i] + 14, crcs[i]);
        patch32(zip.bytes, headers[i] + 18, sizes[i]);
        patch32(zip.bytes, headers[i] + 22, sizes[i]);
    }
    for (std::size_t i = 0; i < entries; ++i)
        zip.addCentral(names[i], headers[i] - prefix.size(), sizes[i], crcs[i]);
    return zip.finish(prefix.size());
}

// Every entry reaches one kernel because its extra field skips the headers after it. Extra lengths
// are 16-bit, so entries must be 1 to 2048.
std::string sharedDataBomb(std::size_t entries, std::size_t kernelSize)
{
    const std::size_t nested = 30 + 2;  // a nested header with a two-byte name
    const std::size_t firstExtra = 4 + (entries - 1) * nested;
    // With three entries, firstExtra is 68 and dataAt is 100; the nested headers at 36 and 68 get
    // extra lengths 32 and 0.
    const std::size_t dataAt = 30 + 2 + firstExtra;
    const std::string kernel(kernelSize, 'z');
    const std::uint32_t crc = crc32Of(kernel, 0, kernel.size());
    const auto size = static_cast<std::uint32_t>(kernelSize);

    RawZip inner;  // the nested headers, laid out as they will be in the archive
    // Placeholder for the first header, its name and the extra's tag and length, so offsets in
    // inner equal those in the archive.
    inner.bytes = std::string(30 + 2 + 4, '\0');
    for (std::size_t i = 1; i < entries; ++i) {
        const std::size_t at = inner.bytes.size();
        // The modulo keeps names at two bytes, as nested assumes, so names repeat from the twelfth
        // entry on.
        RawZip::Local local{"s" + std::to_string(i % 10), size, crc, 0, ""};
        inner.addLocal(local);
        // Its extra field is what follows it up to the data: the later nested headers.
        const std::size_t extraLength = dataAt - (at + nested);
        inner.bytes[at + 28] = static_cast<char>(extraLength & 0xff);
        inner.bytes[at + 29] = static_cast<char>(extraLength >> 8);
    }
    std::string extra;
    put16(extra, 0x7a7a);
    put16(extra, firstExtra - 4);
    extra += inner.bytes.substr(30 + 2 + 4);

    RawZip zip;
    zip.addLocal({"s0", size, crc, 0, extra});
    zip.bytes += kernel;
    zip.addCentral("s0", 0, size, crc);
    for (std::size_t i = 1; i < entries; ++i)
        zip.addCentral("s" + std::to_string(i % 10), 30 + 2 + 4 + (i - 1) * nested, size, crc);
    return zip.finish();
}

}  // namespace zortest
