/*
 * Runs the transform over the whole stored file on the first read or getContents and keeps the
 * result in decoded. Chunked reads then copy from decoded and move cursor forward, while
 * getContents returns the whole array and leaves cursor alone. Both share decodedOnce, so either
 * call can do the decoding for the other.
 */
#include "content/file_reader_with_transform.h"

#include "content/transform_note.h"

#include <algorithm>
#include <cstring>

namespace zorrt {

const char* ZorFileReaderWithTransform::getTransformName()
{
    if (transform == nullptr || transform->name == nullptr)
        return "";
    return transform->name;
}

int32_t ZorFileReaderWithTransform::read(char* buffer, uint32_t n, TransformNote* note)
{
    return copyingRead(buffer, n, note);
}

int32_t ZorFileReaderWithTransform::readImpl(char* buffer, uint32_t n)
{
    OwnedNote note;
    return copyingRead(buffer, n, note.get());
}

ZorByteArray* ZorFileReaderWithTransform::getContents(TransformNote* note)
{
    status = STATUS_OK;
    if (decodedOnce)
        return &decoded;
    if (transform != nullptr && decodeOnce(note))
        return &decoded;
    decoded.reset();
    return &decoded;
}

bool ZorFileReaderWithTransform::decodeOnce(TransformNote* note)
{
    decoded.reset();
    readWholeStream();
    if (contents.size != 0) {
        // Set before apply, so a refusal, or empty output that is not allowed, keeps this status.
        status = STATUS_TRANSFORM_FAILED;
        if (transform->apply(&contents, &decoded, note)) {
            if (decodedHasBytes()) {
                moreData = true;
                status = STATUS_OK;
            } else if (transform->emptyOutputAllowed) {
                moreData = false;
                status = STATUS_OK;
            }
        }
    } else {
        status = transform->emptyInputAllowed ? STATUS_OK : STATUS_EMPTY_INPUT;
    }
    // An allowed empty result also counts as decoded, so it is not tried again.
    decodedOnce = status == STATUS_OK;
    return decodedOnce;
}

int32_t ZorFileReaderWithTransform::copyingRead(char* buffer, uint32_t n, TransformNote* note)
{
    status = STATUS_OK;
    if (!decodedOnce) {
        if (transform == nullptr || !decodeOnce(note))
            return -1;
    }
    uint64_t count = 0;
    if (moreData) {
        // With 10 decoded bytes and n of 4, successive calls copy 4, 4 and 2; moreData is then
        // false and later calls return 0.
        count = std::min<uint64_t>(std::min(n, maxReadSize), decoded.size - cursor);
        if (count != 0)
            std::memcpy(buffer, decoded.data + cursor, static_cast<std::size_t>(count));
        cursor += count;
    }
    moreData = cursor < decoded.size;
    return static_cast<int32_t>(count);
}

}  // namespace zorrt
