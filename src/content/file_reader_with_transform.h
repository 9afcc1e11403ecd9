// The reader of an encoded file: decodes the stored bytes once, then serves the clear bytes.
#ifndef ZORRT_CONTENT_FILE_READER_WITH_TRANSFORM_H
#define ZORRT_CONTENT_FILE_READER_WITH_TRANSFORM_H

#include "content/file_reader.h"

namespace zorrt {

class ZorFileReaderWithTransform final : public ZorFileReader {
public:
    using ZorFileReader::getContents;

    // Borrows both; a null transform makes every read fail and getContents deliver nothing.
    ZorFileReaderWithTransform(std::ifstream* stream, ZorTransform* transform)
        : ZorFileReader(stream), transform(transform)
    {
    }

    const char* getTransformName() override;
    int32_t read(char* buffer, uint32_t n, TransformNote* note) override;
    int32_t readImpl(char* buffer, uint32_t n) override;
    ZorByteArray* getContents(TransformNote* note) override;

private:
    // A failed decoding leaves the reader undecoded, so the next call tries again.
    bool decodeOnce(TransformNote* note);
    int32_t copyingRead(char* buffer, uint32_t n, TransformNote* note);
    bool decodedHasBytes() const { return decoded.size > 0 && decoded.data != nullptr; }

    ZorTransform* transform;
    uint64_t cursor = 0;
    bool decodedOnce = false;
    ZorByteArray decoded;
};

}  // namespace zorrt

#endif  // ZORRT_CONTENT_FILE_READER_WITH_TRANSFORM_H
