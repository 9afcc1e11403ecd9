// Zips crafted byte by byte, for tests of archives whose records lie: stored entries, each
// header and field written as the test says.
#ifndef ZORRT_TEST_SUPPORT_RAW_ZIP_H
#define ZORRT_TEST_SUPPORT_RAW_ZIP_H

#include <archive_entry.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

std::uint32_t crc32Of(const std::string& bytes, std::size_t from, std::size_t to);
// Little-endian fields appended to out.
void put16(std::string& out, std::uint64_t value);
void put32(std::string& out, std::uint64_t value);
void put64(std::string& out, std::uint64_t value);
void patch32(std::string& out, std::size_t at, std::uint32_t value);
// Appends an end record for a central directory of entries records, size bytes long at
// directoryAt, with comment.
void appendEndRecord(std::string& zip, std::size_t entries, std::uint64_t size,
                     std::uint64_t directoryAt, const std::string& comment = "");
// A zip64 extra field holding all three values.
std::string zip64Extra(std::uint64_t uncompressed, std::uint64_t compressed, std::uint64_t offset);

// Stored entries only: sizes and checksums are what a reader expects of stored data.
class RawZip {
public:
    struct Local {
        std::string name;
        std::uint32_t size = 0;  // compressed and uncompressed
        std::uint32_t crc = 0;
        std::uint16_t flags = 0;
        std::string extra;
    };

    std::string bytes;

    // Appends a local header; its data, if any, is appended by the caller.
    std::uint64_t addLocal(const Local& local)
    {
        const std::uint64_t at = bytes.size();
        bytes += "PK\3\4";
        put16(bytes, 20);
        put16(bytes, local.flags);
        put16(bytes, 0);  // stored
        put32(bytes, 0x58210000);
        put32(bytes, local.crc);
        put32(bytes, local.size);
        put32(bytes, local.size);
        put16(bytes, local.name.size());
        put16(bytes, local.extra.size());
        bytes += local.name;
        bytes += local.extra;
        return at;
    }

    // Appends a file's header and data.
    std::uint64_t addFile(const std::string& name, const std::string& data)
    {
        const std::uint64_t at = addLocal(
            {name, static_cast<std::uint32_t>(data.size()), crc32Of(data, 0, data.size()), 0, ""});
        bytes += data;
        return at;
    }

    void addCentral(const std::string& name, std::uint64_t offset, std::uint32_t size,
                    std::uint32_t crc = 0, std::uint16_t flags = 0, const std::string& extra = "")
    {
        central_ += "PK\1\2";
        put16(central_, 0x031e);  // made by Unix: the upper attributes are a mode
        put16(central_, 20);
        put16(central_, flags);
        put16(central_, 0);
        put32(central_, 0x58210000);
        put32(central_, crc);
        put32(central_, size);
        put32(central_, size);
        put16(central_, name.size());
        put16(central_, extra.size());
        put16(central_, 0);
        put16(central_, 0);
        put16(central_, 0);
        put32(central_, static_cast<std::uint32_t>(AE_IFREG | 0644) << 16);
        put32(central_, offset);
        central_ += name;
        central_ += extra;
        ++entries_;
    }

    // A file listed in both places.
    void file(const std::string& name, const std::string& data)
    {
        const std::uint64_t at = addFile(name, data);
        addCentral(name, at, static_cast<std::uint32_t>(data.size()),
                   crc32Of(data, 0, data.size()));
    }

    // prefix: bytes before the zip that its offsets do not count, as in a self-extractor.
    std::string finish(std::size_t prefix = 0)
    {
        std::string zip = bytes;
        const std::uint64_t directoryAt = zip.size() - prefix;
        zip += central_;
        appendEndRecord(zip, entries_, central_.size(), directoryAt);
        return zip;
    }

private:
    std::string central_;
    std::size_t entries_ = 0;
};

// The overlapping bomb: the local headers of all entries in a row, then one stretch of data.
// Each entry's stored data runs from its own header to the end of that stretch, so it holds the
// headers of all the entries after it and the shared data; each checksum is right, so a reader
// that follows the central directory extracts every entry whole. Checksums cost time that
// grows with the square of the entries; the checks of the layout do not need them.
std::string overlappingBomb(std::size_t entries, std::size_t kernelSize,
                            const std::string& prefix = "", bool checksums = true);

// The other kind: the headers of the later entries sit inside the first header's extra field,
// and every header's extra field ends where the one shared stretch of data begins.
std::string sharedDataBomb(std::size_t entries, std::size_t kernelSize);

// Two stored files, "a" ("alpha") and "b" ("bravo"), whose records lie: the archives of the
// lying-archive tests and seeds of the extraction fuzzer.
std::string centralSizeZero();                 // the central directory says a holds 0 bytes
std::string localSizeAllOnes();                // a's local header says all ones, without zip64
std::string centralSizeAllOnesWithoutZip64();  // so does its central record
std::string twoZip64Fields();                  // a's central record holds two
std::string localNameDiffers();                // the central directory names a "x"
std::string wrongCentralCrc();
std::string withPrefix();                      // a self-extractor's stub before the zip
std::string secondEndRecordInTheComment();     // listing only b, as "evil"
std::string zip64LocalWithNarrowDescriptor();  // a zip64 header, then a 16-byte descriptor
std::string descriptorDisagrees();             // a's data descriptor has another CRC
std::string lyingZip64Locator();               // pointing elsewhere than before it
// The bomb of one stretch of data that every local header claims, while the central directory
// says each entry holds nothing.
std::string centralZeroBomb();

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_RAW_ZIP_H
