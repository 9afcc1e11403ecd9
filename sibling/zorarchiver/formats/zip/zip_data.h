// The data of one checked zip entry: its span read, decoded (stored or deflated) and checked
// against the CRC and size that the central directory gives. One per thread, reused from entry
// to entry, so its buffers are made once.
#ifndef ZORARCHIVER_ZIP_DATA_H
#define ZORARCHIVER_ZIP_DATA_H

#include "zip_directory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zorarchiver {

class Inflater;

class ZipData {
public:
    // archiveSize bounds the read-ahead.
    ZipData(const ReadAt& readAt, std::uint64_t archiveSize);
    ~ZipData();
    ZipData(const ZipData&) = delete;
    ZipData& operator=(const ZipData&) = delete;

    // Starts on record's data; false with errorText() set for a method that cannot be read.
    bool open(const ZipRecord& record);

    enum class Block { Data, End, Failed };
    // The next piece of the clear data, valid until the next call. End comes only once the
    // CRC and the size have been checked.
    Block readBlock(const void*& data, std::size_t& size);

    const std::string& errorText() const { return error_; }

private:
    Block fail(const std::string& reason);
    bool fillInput();
    Block finish();

    const ReadAt& readAt_;
    const std::uint64_t archiveSize_;
    const ZipRecord* record_ = nullptr;
    // The archive's bytes from windowAt_: small entries that follow each other are read with
    // one read, not one each.
    std::unique_ptr<unsigned char[]> input_;
    std::uint64_t windowAt_ = 0;
    std::size_t windowSize_ = 0;
    std::unique_ptr<unsigned char[]> output_;
    std::size_t outputCapacity_ = 0;
    std::unique_ptr<Inflater> inflater_;
    std::uint64_t read_ = 0;      // compressed bytes read from the span
    std::uint64_t produced_ = 0;  // clear bytes handed out
    std::uint32_t crc_ = 0;
    const unsigned char* next_ = nullptr;  // unread input
    std::size_t available_ = 0;
    bool ended_ = false;  // the deflate stream has ended
    std::string error_;
};

// Whether the data of entries compressed with method can be read.
bool supportedMethod(std::uint16_t method);

// The name of a compression method, for messages ("bzip2" for 12).
std::string methodName(std::uint16_t method);

// Why the data of entries compressed with method, which supportedMethod refuses, is not read.
std::string unsupportedMethodReason(std::uint16_t method);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_DATA_H
