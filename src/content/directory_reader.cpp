/*
 * Empties the shared array and returns it, never touching the stream.
 */
#include "content/directory_reader.h"

namespace zorrt {

ZorByteArray* ZorDirectoryReader::getContents(TransformNote*)
{
    contents.reset();
    return &contents;
}

}  // namespace zorrt
