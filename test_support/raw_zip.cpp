#include "raw_zip.h"

#include <vector>

namespace testing_support {

std::uint32_t crc32Of(const std::string& bytes, std::size_t from, std::size_t to)
{
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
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

void patch32(std::string& out, std::size_t at, std::uint32_t value)
{
    std::string bytes;
    put32(bytes, value);
    out.replace(at, 4, bytes);
}

void appendEndRecord(std::string& zip, std::size_t entries, std::uint64_t size,
                     std::uint64_t directoryAt, const std::string& comment)
{
    zip += "PK\5\6";
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, entries);
    put16(zip, entries);
    put32(zip, size);
    put32(zip, directoryAt);
    put16(zip, comment.size());
    zip += comment;
}

std::string zip64Extra(std::uint64_t uncompressed, std::uint64_t compressed, std::uint64_t offset)
{
    std::string extra;
    put16(extra, 0x0001);
    put16(extra, 24);
    put64(extra, uncompressed);
    put64(extra, compressed);
    put64(extra, offset);
    return extra;
}

std::string overlappingBomb(std::size_t entries, std::size_t kernelSize, const std::string& prefix,
                            bool checksums)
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

std::string sharedDataBomb(std::size_t entries, std::size_t kernelSize)
{
    const std::size_t nested = 30 + 2;  // a nested header with a two-byte name
    const std::size_t firstExtra = 4 + (entries - 1) * nested;
    const std::size_t dataAt = 30 + 2 + firstExtra;
    const std::string kernel(kernelSize, 'z');
    const std::uint32_t crc = crc32Of(kernel, 0, kernel.size());
    const auto size = static_cast<std::uint32_t>(kernelSize);

    RawZip inner;  // the nested headers, laid out as they will be in the archive
    inner.bytes = std::string(30 + 2 + 4, '\0');
    for (std::size_t i = 1; i < entries; ++i) {
        const std::size_t at = inner.bytes.size();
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

namespace {

const std::string kAlpha = "alpha";
const std::string kBravo = "bravo";

// The pieces of the two-file archive, for a lie to change before they are joined.
struct TwoFiles {
    RawZip zip;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint32_t crcA = crc32Of(kAlpha, 0, kAlpha.size());
    std::uint32_t crcB = crc32Of(kBravo, 0, kBravo.size());

    TwoFiles()
    {
        a = zip.addFile("a", kAlpha);
        b = zip.addFile("b", kBravo);
    }
    void listB() { zip.addCentral("b", b, 5, crcB); }
};

}  // namespace

std::string centralSizeZero()
{
    TwoFiles files;
    files.zip.addCentral("a", files.a, 0, files.crcA);
    files.listB();
    return files.zip.finish();
}

// The local header of a says all ones without a zip64 field.
std::string localSizeAllOnes()
{
    TwoFiles files;
    patch32(files.zip.bytes, files.a + 18, 0xffffffff);
    files.zip.addCentral("a", files.a, 5, files.crcA);
    files.listB();
    return files.zip.finish();
}

std::string centralSizeAllOnesWithoutZip64()
{
    TwoFiles files;
    files.zip.addCentral("a", files.a, 0xffffffff, files.crcA);
    files.listB();
    return files.zip.finish();
}

std::string twoZip64Fields()
{
    TwoFiles files;
    files.zip.addCentral("a", 0xffffffff, 0xffffffff, files.crcA, 0,
                         zip64Extra(5, 5, files.a) + zip64Extra(5, 5, files.b));
    files.listB();
    return files.zip.finish();
}

std::string localNameDiffers()
{
    TwoFiles files;
    files.zip.addCentral("x", files.a, 5, files.crcA);
    files.listB();
    return files.zip.finish();
}

std::string wrongCentralCrc()
{
    TwoFiles files;
    files.zip.addCentral("a", files.a, 5, files.crcA ^ 1);
    files.listB();
    return files.zip.finish();
}

std::string withPrefix()
{
    const std::string prefix = "#!/bin/sh\nexit 0\n";
    TwoFiles files;
    files.zip.bytes.insert(0, prefix);
    files.zip.addCentral("a", files.a, 5, files.crcA);
    files.listB();
    return files.zip.finish(prefix.size());
}

// A second end record inside the comment of the real one, pointing at a directory that lists
// only b under the name "evil".
std::string secondEndRecordInTheComment()
{
    TwoFiles files;
    files.zip.addCentral("a", files.a, 5, files.crcA);
    files.listB();
    std::string zip = files.zip.finish();
    const std::size_t directoryAt = zip.find("PK\1\2");
    std::string fake = "PK\1\2" + zip.substr(directoryAt + 4, 42);
    fake += "b";
    std::string fakeEnd = "PK\5\6";
    put16(fakeEnd, 0);
    put16(fakeEnd, 0);
    put16(fakeEnd, 1);
    put16(fakeEnd, 1);
    put32(fakeEnd, 0);
    put32(fakeEnd, directoryAt);
    put16(fakeEnd, 0);
    const std::string comment = fake + fakeEnd;
    zip.replace(
        zip.size() - 2, 2,
        std::string(1, static_cast<char>(comment.size())) + static_cast<char>(comment.size() >> 8));
    return zip + comment;
}

// A data descriptor (flag bit 3) with 32-bit sizes after an entry whose local header has a
// zip64 field, as some writers make them: the next header follows the 16 bytes at once.
std::string zip64LocalWithNarrowDescriptor()
{
    RawZip zip;
    std::string extra;
    put16(extra, 0x0001);
    put16(extra, 16);
    put64(extra, 0);
    put64(extra, 0);
    const std::uint64_t a = zip.addLocal({"a", 0, 0, 1 << 3, extra});
    zip.bytes += kAlpha;
    std::string descriptor = "PK\7\x08";
    put32(descriptor, crc32Of(kAlpha, 0, 5));
    put32(descriptor, 5);
    put32(descriptor, 5);
    zip.bytes += descriptor;
    const std::uint64_t b = zip.addFile("b", kBravo);
    zip.addCentral("a", a, 5, crc32Of(kAlpha, 0, 5), 1 << 3);
    zip.addCentral("b", b, 5, crc32Of(kBravo, 0, 5));
    return zip.finish();
}

std::string descriptorDisagrees()
{
    RawZip zip;
    const std::uint64_t a = zip.addLocal({"a", 0, 0, 1 << 3, ""});
    zip.bytes += kAlpha;
    std::string descriptor = "PK\7\x08";
    put32(descriptor, 0x12345678);
    put32(descriptor, 5);
    put32(descriptor, 5);
    zip.bytes += descriptor;
    const std::uint64_t b = zip.addFile("b", kBravo);
    zip.addCentral("a", a, 5, crc32Of(kAlpha, 0, 5), 1 << 3);
    zip.addCentral("b", b, 5, crc32Of(kBravo, 0, 5));
    return zip.finish();
}

// The zip64 locator points at a zip64 end record elsewhere than right before it.
std::string lyingZip64Locator()
{
    TwoFiles files;
    files.zip.addCentral("a", files.a, 5, files.crcA);
    files.listB();
    std::string zip = files.zip.finish();
    std::string locator = "PK\6\7";
    put32(locator, 0);
    put64(locator, 0);
    put32(locator, 1);
    zip.insert(zip.size() - 22, locator);
    return zip;
}

// The bomb of one stretch of data that every local header claims, while the central
// directory says each entry holds nothing.
std::string centralZeroBomb()
{
    std::string zip = overlappingBomb(20, 10000);
    for (std::size_t at = zip.find("PK\1\2"); at != std::string::npos;
         at = zip.find("PK\1\2", at + 4)) {
        patch32(zip, at + 20, 0);
        patch32(zip, at + 24, 0);
    }
    return zip;
}

}  // namespace testing_support
