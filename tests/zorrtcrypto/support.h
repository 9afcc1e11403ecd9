// Fixtures shared by the crypto library's tests: a capturing error handler, a temporary folder,
// owners for contexts and transforms, and test data.
#ifndef ZORRTCRYPTO_TESTS_SUPPORT_H
#define ZORRTCRYPTO_TESTS_SUPPORT_H

#include "temporary_folder.h"
#include "zorrt.h"
#include "zorrtcrypto.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorrtcrypto_test {

using Bytes = std::vector<unsigned char>;

// Every text delivered to a handler, in order.
class MessageLog {
public:
    // Null is logged as "(null)", since building a std::string from a null pointer is undefined.
    void add(const char* text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.emplace_back(text != nullptr ? text : "(null)");
    }

    // Returns a copy made under the lock, so the caller can walk through it while a handler adds
    // more.
    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

    // Takes no lock itself: texts() locks the mutex, and locking a std::mutex twice in one thread
    // is undefined.
    std::string all() const
    {
        std::string joined;
        for (const std::string& text : texts())
            joined += text;
        return joined;
    }

    // Searches the joined text, so a match may run across two messages.
    bool contains(const std::string& part) const { return all().find(part) != std::string::npos; }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// Installs a handler that logs into log through setter for its lifetime, and an empty one after.
class CapturedMessages {
public:
    using Setter = void (*)(const boost::function1<int, const char*>&);

    explicit CapturedMessages(Setter setter = &set_zorrtcrypto_error_handler)
        : setter_(setter), log_(std::make_shared<MessageLog>())
    {
        // The handler holds its own share of the log and not a pointer to this object, so a copy
        // of the handler that outlives the object still has a valid log to write to.
        std::shared_ptr<MessageLog> log = log_;
        setter_([log](const char* text) {
            log->add(text);
            return 0;
        });
    }
    // A copy's destructor would remove the handler while the original is still capturing.
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
    // Does not bring back an earlier handler. When captures are nested, the outer one receives
    // nothing more once the inner one ends.
    ~CapturedMessages() { setter_(boost::function1<int, const char*>()); }

    std::vector<std::string> texts() const { return log_->texts(); }
    std::string all() const { return log_->all(); }
    bool contains(const std::string& part) const { return log_->contains(part); }

private:
    Setter setter_;
    std::shared_ptr<MessageLog> log_;
};

typedef testing_support::TemporaryFolder TempDir;

struct ContextDeleter {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};
using ContextPtr = std::unique_ptr<ZorContext, ContextDeleter>;
using TransformPtr = std::unique_ptr<ZorTransform>;

// The sum is cut to a byte: seed 8 gives 249, then 256 wraps to 0, then 7. Since 31 is odd, two
// different seeds always differ in the first byte.
inline Bytes testKey(unsigned char seed)
{
    Bytes key(ZORRTCRYPTO_KEY_SIZE);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(seed * 31 + i * 7 + 1);
    return key;
}

// Writes two digits per byte, high half first, so the bytes 10 and 255 become "0aff".
inline std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0f];
    }
    return hex;
}

// Only the pointer is passed on, so key must hold at least ZORRTCRYPTO_KEY_SIZE bytes.
inline ContextPtr contextFor(const Bytes& key)
{
    return ContextPtr(zorrtcryptoContextFromKey(key.data()));
}

// Deterministic clear text of n bytes.
inline Bytes clearText(std::size_t n)
{
    Bytes bytes(n);
    // Mixing in n starts different lengths from different states, while the same n repeats the
    // same bytes.
    std::uint32_t state = 0x12345678u ^ static_cast<std::uint32_t>(n);
    for (unsigned char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

inline Bytes toBytes(const ZorByteArray& array)
{
    if (array.getData() == nullptr)
        return Bytes();
    return Bytes(array.getData(), array.getData() + array.getSize());
}

// Also requires owns, so an array that borrows memory does not count as empty.
inline bool isEmpty(const ZorByteArray& array)
{
    return array.getData() == nullptr && array.getSize() == 0 && array.owns;
}

// Lends bytes to a byte array without copying (owns false).
inline void lend(const Bytes& bytes, ZorByteArray& array)
{
    array.reset();
    // Leaves the array as reset made it, since data() of an empty vector need not be null.
    if (bytes.empty())
        return;
    // The cast only fits the field's type; bytes must not be written through it. The vector must
    // outlive the loan and not be resized meanwhile.
    array.data = const_cast<unsigned char*>(bytes.data());
    array.size = bytes.size();
    array.owns = false;
}

// The encoded file of clear under context; empty when encoding failed.
inline Bytes encodeWith(ZorContext& context, const Bytes& clear)
{
    ZorByteArray out;
    if (!zorrtcryptoEncode(context, clear.data(), clear.size(), out))
        return Bytes();
    return toBytes(out);
}

// Releases a note's owned text at the end of a scope, as a note's builder must.
struct NoteOwner {
    TransformNote note;
    NoteOwner() = default;
    // Two owners of the same text would both delete it.
    NoteOwner(const NoteOwner&) = delete;
    NoteOwner& operator=(const NoteOwner&) = delete;
    ~NoteOwner()
    {
        // Text that is not marked as owned is left alone.
        if (note.ownsText == 1)
            delete[] note.text;
    }
};

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's error state, so one check covers opening and writing.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

inline void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened reads as an empty string.
inline std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace zorrtcrypto_test

#endif  // ZORRTCRYPTO_TESTS_SUPPORT_H
