/*
 * Checks that an encrypted file begins with the one accepted header, then prints the versions
 * found in it. The path, its ending, the open and the header are tested in that order, and the
 * first that settles the result ends the call. Failures and version details alike go through
 * printError.
 */
#include "operations/messages.h"
#include "operations/platform.h"

#include <zorrt.h>

#include <cstring>
#include <string>

namespace {

constexpr char acceptedHeader[] = "V1KPB4000QOL1000TRX1000";
constexpr std::size_t headerSize = sizeof acceptedHeader - 1;
static_assert(headerSize == 23, "the version header is 23 bytes");

bool endsWith(const char* path, const char* ending)
{
    const std::size_t pathLength = std::strlen(path);
    const std::size_t endingLength = std::strlen(ending);
    // The length test comes first, or memcmp would start before a path shorter than the ending.
    return pathLength >= endingLength &&
           std::memcmp(path + pathLength - endingLength, ending, endingLength) == 0;
}

// Case matters here, unlike the decoding rule of zorrtReadQolFile.
bool isEncryptedKind(const char* path)
{
    return endsWith(path, ".m") || endsWith(path, ".p") || endsWith(path, ".qol");
}

// "4000" is shown as "4.0.0.0".
std::string displayedVersion(const char* field)
{
    return {field[0], '.', field[1], '.', field[2], '.', field[3]};
}

}  // namespace

bool zorrtPrintQolFileInfo(const char* path)
{
    using namespace zorrt;
    if (path == nullptr || path[0] == '\0') {
        printError(ZORRT_BAD_INPUT_FILENAME, path);
        return false;
    }
    if (!isEncryptedKind(path)) {
        // Succeeds without opening the file, so even a missing "notes.txt" returns true.
        printError(ZORRT_UNENCRYPTED_FILE_TYPE, path);
        return true;
    }
    // Opening a FIFO would block until a writer comes.
    platform::FileHandle file;
    if (platform::pathKind(path) != platform::PathKind::other)
        file = platform::openFile(path, "rb");
    if (!file) {
        printError(ZORRT_COULD_NOT_OPEN_FILE, path);
        return false;
    }
    char header[headerSize];
    const std::size_t got = std::fread(header, 1, headerSize, file.get());
    // After a short read the tail of header is uninitialised, so the count is tested before the
    // bytes.
    if (got != headerSize || std::memcmp(header, acceptedHeader, headerSize) != 0) {
        printError(ZORRT_ERROR_READING_VER_STR, path);
        return false;
    }
    // "V1KPB" takes 5 bytes; each later field starts 4 digits and 3 letters on, at 12 and 19.
    const std::string kpb = displayedVersion(header + 5);
    const std::string qol = displayedVersion(header + 12);
    const std::string trx = displayedVersion(header + 19);
    printError(ZORRT_VER_INFO, path, kpb.c_str(), qol.c_str(), trx.c_str(),
               static_cast<const char*>(nullptr));
    return true;
}
