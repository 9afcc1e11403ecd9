#include "content/transform_note.h"
#include "operations/file_source.h"
#include "operations/messages.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <string>
#include <vector>

bool zorrtReadQolFile(const char* path, ZorContext& context, ZorByteArray& array, int mode)
{
    using namespace zorrt;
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
    if (contents == nullptr || contents->getData() == nullptr || contents->getSize() == 0) {
        printError(ZORRT_FILE_EMPTY, path);
        return false;
    }
    array.copy(*contents);
    source.close();
    return true;
}
