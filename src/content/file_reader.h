// The reader family's base: turns one opened source into bytes, whole or in chunks.
#ifndef ZORRT_CONTENT_FILE_READER_H
#define ZORRT_CONTENT_FILE_READER_H

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdint>
#include <fstream>

namespace zorrt {

enum ReaderStatus : int32_t {
    STATUS_OK = 0,
    STATUS_NO_SOURCE = -1000,
    STATUS_STREAM_FAILED = -1001,
    STATUS_END_OF_FILE = -1002,
    STATUS_TRANSFORM_FAILED = -1003,
    STATUS_EMPTY_INPUT = -1004,
};

// Readers borrow their stream (and transform) and print nothing: failures show in results and
// in the status code. Arrays handed out by getContents belong to the reader.
class ZorFileReader {
public:
    ZorFileReader() = default;
    explicit ZorFileReader(std::ifstream* stream) : stream(stream) {}
    ZorFileReader(const ZorFileReader&) = delete;
    ZorFileReader& operator=(const ZorFileReader&) = delete;
    virtual ~ZorFileReader() = default;

    virtual const char* getTransformName() = 0;
    // Bytes delivered into buffer (at most n), or -1.
    virtual int32_t read(char* buffer, uint32_t n, TransformNote* note);
    virtual int32_t readImpl(char* buffer, uint32_t n) = 0;
    virtual ZorByteArray* getContents(TransformNote* note);
    virtual ZorByteArray* getContents();
    virtual bool hasMoreData() { return moreData; }
    virtual int32_t getStatus() { return status; }
    virtual bool isOk() { return status == STATUS_OK; }
    virtual int32_t checkSource();

protected:
    // The whole file from its first byte into contents; the stream's position is kept.
    ZorByteArray* readWholeStream();
    bool streamIsUsable() const;

    std::ifstream* stream = nullptr;
    ZorByteArray contents;
    bool moreData = false;
    int32_t status = STATUS_OK;
};

// A read reports its count as a 32-bit number, so one read never asks for more than this.
constexpr uint32_t maxReadSize = 0x7FFFFFFF;

}  // namespace zorrt

#endif  // ZORRT_CONTENT_FILE_READER_H
