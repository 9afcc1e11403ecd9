// The reader of a regular file whose bytes are delivered as stored.
#ifndef ZORRT_CONTENT_FILE_READER_WITHOUT_TRANSFORM_H
#define ZORRT_CONTENT_FILE_READER_WITHOUT_TRANSFORM_H

#include "content/file_reader.h"

namespace zorrt {

class ZorFileReaderWithoutTransform final : public ZorFileReader {
public:
    // stream must not be null.
    explicit ZorFileReaderWithoutTransform(std::ifstream* stream);

    const char* getTransformName() override { return ""; }
    // Reads from the stream: a read that runs into the end returns what it got, later reads 0.
    int32_t readImpl(char* buffer, uint32_t n) override;
};

}  // namespace zorrt

#endif  // ZORRT_CONTENT_FILE_READER_WITHOUT_TRANSFORM_H
