/*
 * Reads a whole file into the caller's array, decoding it when its extension matches the rule, and
 * prints a message on failure.
 */
#include "content/memory_advice.h"
#include "content/transform_note.h"
#include "operations/file_source.h"
#include "operations/messages.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstring>
#include <string>
#include <vector>

bool zorrtReadQolFile(const char* path, ZorContext& context, ZorByteArray& array, int mode)
{
    using namespace zorrt;
    // Declared before source, because the rule only borrows this list and must not outlive it.
    const std::vector<std::string> encodedKinds{".m", ".p", ".auth"};
    FileSource source;
    source.addRule(&encodedKinds, getClearTransform(&context, mode));

    if (!source.open(path)) {
        printError(ZORRT_FILE_OPEN_FAILED, path);
        return false;
    }
    OwnedNote note;
    ZorFileReader* const reader = source.selectReader();
    const ZorByteArray* const contents = reader ? reader->getContents(note.get()) : nullptr;
    // A directory also passes open(), so its reader's result is tested here too. Failures return
    // before allocate, leaving array as it was.
    if (contents == nullptr || contents->getData() == nullptr || contents->getSize() == 0) {
        printError(ZORRT_FILE_EMPTY, path);
        return false;
    }
    // As array.copy does, with the advice given between the allocation and the first touch.
    unsigned char* const into = array.allocate(contents->getSize());
    content::adviseLargeBuffer(into, contents->getSize());
    std::memcpy(into, contents->getData(), static_cast<std::size_t>(contents->getSize()));
    // Comes after the copy, since close() destroys the reader that supplied contents.
    source.close();
    return true;
}
