// The reader of a directory, which has no readable contents.
#ifndef ZORRT_CONTENT_DIRECTORY_READER_H
#define ZORRT_CONTENT_DIRECTORY_READER_H

#include "content/file_reader.h"

namespace zorrt {

class ZorDirectoryReader final : public ZorFileReader {
public:
    using ZorFileReader::getContents;

    const char* getTransformName() override { return ""; }
    int32_t readImpl(char*, uint32_t) override { return 0; }
    ZorByteArray* getContents(TransformNote* note) override;
    int32_t checkSource() override { return STATUS_OK; }
};

}  // namespace zorrt

#endif  // ZORRT_CONTENT_DIRECTORY_READER_H
