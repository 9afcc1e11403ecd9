/*
 * Reads stored bytes straight into the caller's buffer; moreData drops once a read meets the end.
 */
#include "content/file_reader_without_transform.h"

#include <algorithm>

namespace zorrt {

ZorFileReaderWithoutTransform::ZorFileReaderWithoutTransform(std::ifstream* stream)
    : ZorFileReader(stream)
{
    moreData = streamIsUsable();
}

int32_t ZorFileReaderWithoutTransform::readImpl(char* buffer, uint32_t n)
{
    std::streamsize count = 0;
    if (stream->good()) {
        stream->read(buffer, std::min(n, maxReadSize));
        count = stream->gcount();
    }
    if (stream->eof())
        moreData = false;
    // Running into the end sets the fail flag too, so eof is tested to keep a short count from
    // becoming -1.
    if (!stream->good() && !stream->eof())
        return -1;
    return static_cast<int32_t>(count);
}

}  // namespace zorrt
