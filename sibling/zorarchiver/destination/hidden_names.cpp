#include "hidden_names.h"

#include <cleanup_registry.h>
#include <zorarchiver.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace zorarchiver {
namespace {

struct Registry {
    zorcommon::CleanupRegistry<std::pair<std::intptr_t, std::string>, std::recursive_mutex> names;
    bool closed = false;  // under the names' lock
};

// Never destroyed: a signal may end the program while other static objects are being destroyed.
Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

const char kPrefix[] = ".zorarchiver-";
const char kSuffix[] = ".part";
const std::size_t kHostDigits = 8;
const std::size_t kRandomBytes = 16;

std::atomic<RandomSource> randomSource(nullptr);

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// FNV-1a of the namespace's text: short, and the same in every process that shares it.
const std::string& hostTag()
{
    static const std::string tag = [] {
        std::uint32_t hash = 2166136261u;
        for (const char c : processNamespace())
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char text[kHostDigits + 1];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
        return std::string(text);
    }();
    return tag;
}

bool allOf(const std::string& text, std::size_t from, std::size_t size, const char* digits)
{
    return size != 0 && text.find_first_not_of(digits, from) >= from + size;
}

// The process that made name, when name has freshHiddenName's form and this HOST; 0 otherwise.
std::uint64_t leftBy(const std::string& name)
{
    const std::size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    const std::size_t pidEnd = name.find('-', prefix);
    const std::size_t random = pidEnd + 1 + kHostDigits + 1;
    if (pidEnd == std::string::npos || pidEnd - prefix > 19 ||
        !allOf(name, prefix, pidEnd - prefix, "0123456789") ||
        name.size() != random + 2 * kRandomBytes + suffix ||
        name.compare(pidEnd + 1, kHostDigits, hostTag()) != 0 || name[random - 1] != '-' ||
        !allOf(name, random, 2 * kRandomBytes, "0123456789abcdef") ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0)
        return 0;
    return std::stoull(name.substr(prefix, pidEnd - prefix));
}

}  // namespace

std::string freshHiddenName()
{
    unsigned char bytes[kRandomBytes];
    const RandomSource source = randomSource.load();
    (source != nullptr ? source : systemRandom)(bytes, sizeof bytes);
    return kPrefix + std::to_string(currentProcessId()) + "-" + hostTag() + "-" +
           hex(bytes, sizeof bytes) + kSuffix;
}

RandomSource replaceRandomSource(RandomSource source) { return randomSource.exchange(source); }

void removeLeftoverHiddenNames(std::intptr_t folder)
{
    const std::uint64_t self = currentProcessId();
    for (const std::string& name : namesIn(folder, kPrefix)) {
        const std::uint64_t pid = leftBy(name);
        if (pid != 0 && pid != self && !processLives(pid) && isOwnFileOrLink(folder, name))
            removeHiddenFile(folder, name);
    }
}

HiddenName::HiddenName(std::intptr_t folder, std::string name)
    : folder_(folder), name_(std::move(name))
{
    registry().names.add({folder_, name_});
}

HiddenName::~HiddenName()
{
    // Not when removeHiddenNames() took it already: the name may belong to someone else now.
    if (!name_.empty())
        registry().names.remove({folder_, name_}, [this] {
            removeHiddenFile(folder_, name_);
            return true;
        });
}

void HiddenName::keep()
{
    registry().names.remove({folder_, name_}, [] { return true; });
    name_.clear();
}

std::unique_lock<std::recursive_mutex> hiddenNamesLock() { return registry().names.lock(); }

bool hiddenNamesClosed() { return registry().closed; }

void removeHiddenNames()
{
    Registry& r = registry();
    const auto lock = r.names.lock();
    r.names.removeAll(lock, [](const auto& name) { removeHiddenFile(name.first, name.second); });
    r.closed = true;
}

}  // namespace zorarchiver
