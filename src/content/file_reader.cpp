/*
 * Measures the borrowed stream, copies all of it into contents and puts the stream back where it
 * was, so a whole-file read does not disturb chunked ones. The array is emptied first, so an
 * unusable stream yields no bytes. Chunked reads clear the status and go to the subclass's
 * readImpl.
 */
#include "content/file_reader.h"

#include "content/memory_advice.h"
#include "content/transform_note.h"

namespace zorrt {

int32_t ZorFileReader::read(char* buffer, uint32_t n, TransformNote*)
{
    status = STATUS_OK;
    return readImpl(buffer, n);
}

ZorByteArray* ZorFileReader::getContents(TransformNote*) { return readWholeStream(); }

ZorByteArray* ZorFileReader::getContents()
{
    status = STATUS_OK;
    // Callers without a note get a temporary one, whose owned text is freed on return.
    OwnedNote note;
    return getContents(note.get());
}

int32_t ZorFileReader::checkSource()
{
    if (stream == nullptr || !stream->is_open())
        return STATUS_NO_SOURCE;
    if (stream->good())
        return STATUS_OK;
    return stream->eof() ? STATUS_END_OF_FILE : STATUS_STREAM_FAILED;
}

bool ZorFileReader::streamIsUsable() const
{
    return stream != nullptr && stream->is_open() && stream->good();
}

ZorByteArray* ZorFileReader::readWholeStream()
{
    status = STATUS_OK;
    contents.reset();
    if (!streamIsUsable())
        return &contents;

    const std::streampos position = stream->tellg();
    stream->seekg(0, std::ios::end);
    const std::streamoff size = stream->tellg();
    stream->seekg(0, std::ios::beg);
    // A failed tellg gives -1, so this test rejects it along with an empty file.
    if (size > 0 && stream->good()) {
        char* const bytes = reinterpret_cast<char*>(contents.allocate(static_cast<uint64_t>(size)));
        content::adviseLargeBuffer(bytes, static_cast<uint64_t>(size));
        stream->read(bytes, size);
        const std::streamsize got = stream->gcount();
        // The file may have shrunk since it was measured: deliver only bytes it really held.
        if (got <= 0) {
            contents.reset();
        } else if (got < size) {
            contents.size = static_cast<uint64_t>(got);
        }
        // A short read sets the end and fail flags, and seekg does nothing on a failed stream, so
        // they are cleared before the position is restored.
        if (got < size)
            stream->clear();
    }
    stream->seekg(position);
    return &contents;
}

}  // namespace zorrt
