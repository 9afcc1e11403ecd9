/*
 * Creates an empty private file under a random name and returns its path in the caller's buffer.
 * The length is checked before anything is created. A name is claimed by creating the file, not by
 * testing first whether it is free, and a name already taken leads to another draw.
 */
#include "temporary_name.h"

#include "platform.h"

#include <cstring>
#include <string>

namespace vq {
namespace {

constexpr char prefix[] = "vq";
// 32 symbols, so each takes exactly 5 random bits and none is favoured.
constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr size_t randomLength = 16;
constexpr int attempts = 64;

bool randomName(std::string& name)
{
    unsigned char bytes[randomLength];
    if (!fillRandom(bytes, sizeof bytes))
        return false;
    name.assign(prefix);
    for (unsigned char byte : bytes)
        name += alphabet[byte & 31];
    return true;
}

}  // namespace

bool createTemporaryFile(char* buffer, size_t size)
{
    const std::string directory = temporaryDirectory();
    // sizeof prefix includes its terminator. For "/tmp/" the path has 5 + 2 + 16 = 23 characters,
    // so size must be at least 24.
    if (directory.empty() || directory.size() + sizeof prefix - 1 + randomLength >= size)
        return false;

    std::string name;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!randomName(name))
            return false;
        std::string path = directory + name;
        switch (createPrivateFile(path)) {
        case CreateResult::Created: std::memcpy(buffer, path.c_str(), path.size() + 1); return true;
        case CreateResult::Exists: continue;
        case CreateResult::Failed: return false;
        }
    }
    return false;
}

}  // namespace vq
