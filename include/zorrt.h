// zorrt: run-time library for Zor archives and encoded files.
//
// Every diagnostic goes to the two handlers installed with the setters below; the library
// forwards them to its sibling libraries, so one call routes the messages of all three.
//
// Threads: every function may be called from several threads at once. Messages and handler
// changes are serialised, for the messages of all three libraries: one handler call runs at a
// time, always on the handler object installed (not a copy), so each message reaches it whole and
// exactly once. A handler runs under the library's lock, on the thread whose call printed the
// message, and may call back into the library (print, extract, or install a handler); what is
// printed meanwhile, by that thread or by the archive library's workers it waits for, waits in
// line and arrives right after the message being delivered, on that thread. A handler must not
// wait for another thread that prints through the libraries.
#ifndef ZORRT_H
#define ZORRT_H

#include <boost/function.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>

#if defined(_WIN32)
#  if defined(ZORRT_BUILDING)
#    define ZORRT_API __declspec(dllexport)
#  else
#    define ZORRT_API __declspec(dllimport)
#  endif
#else
#  define ZORRT_API __attribute__((visibility("default")))
#endif

// The caller's opaque context; only the crypto library looks inside it. It comes from that
// library (zorrtcrypto.h): zorrtcryptoContextFromKeyFile, zorrtcryptoContextFromKey or
// zorrtcryptoContextWithoutKey, and goes back with zorrtcryptoDestroyContext.
struct ZorContext;

// Receives one zero-terminated text, valid only during the call. Returning -1 refuses the text
// (the channel then fails for good); any other value accepts it.
typedef boost::function1<int, const char*> ZorHandler;

// Byte buffer whose layout is shared by zorrt, its callers and the crypto library: each of them
// compiles its own copy of this class, so members and virtual functions must stay exactly as they
// are (table pointer, data, size, reserved, owns; destructor, then reset). Owned storage comes
// from array new and goes back with array delete, so all parties must share one heap.
class ZorByteArray {
public:
    ZorByteArray() noexcept = default;
    ZorByteArray(const ZorByteArray&) = delete;
    ZorByteArray& operator=(const ZorByteArray&) = delete;

    virtual ~ZorByteArray() { release(); }

    // Releases owned storage and leaves the empty state with owns true.
    virtual void reset()
    {
        release();
        data = nullptr;
        size = 0;
        reserved = 0;
        owns = true;
    }

    // Replaces the contents with n uninitialised owned bytes. For n == 0 the array stays empty
    // and the result is null: a zero-sized allocation could never be released.
    // Throws std::bad_alloc, leaving the array empty, when n bytes cannot be addressed.
    unsigned char* allocate(std::uint64_t n)
    {
        reset();
        if (n == 0)
            return nullptr;
        data = new unsigned char[storageSize(n)];
        size = n;
        return data;
    }

    // n as a size_t, or std::bad_alloc when it exceeds limit: a 32-bit build would otherwise
    // truncate a size over 4 GiB and hand out a buffer smaller than size says.
    static std::size_t storageSize(std::uint64_t n, std::uint64_t limit = SIZE_MAX)
    {
        if (n > limit)
            throw std::bad_alloc();
        return static_cast<std::size_t>(n);
    }

    unsigned char* getData() const noexcept { return data; }
    std::uint64_t getSize() const noexcept { return size; }

    // Owned copy of other's bytes; an empty other leaves this array unchanged.
    void copy(const ZorByteArray& other)
    {
        if (&other == this || !other.holdsBytes())
            return;
        std::memcpy(allocate(other.size), other.data, static_cast<std::size_t>(other.size));
    }

    // Borrows other's storage (never released by this array); an empty other empties this one.
    void share(const ZorByteArray& other)
    {
        reset();
        if (!other.holdsBytes())
            return;
        data = other.data;
        size = other.size;
        owns = false;
    }

    unsigned char* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t reserved = 0;
    bool owns = true;

private:
    bool holdsBytes() const noexcept { return size != 0 && data != nullptr; }

    void release() noexcept
    {
        if (holdsBytes() && owns)
            delete[] data;
    }
};

// Pinned for 64-bit builds: every party that compiles this header checks the shared layout.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(sizeof(void*) != 8 || sizeof(ZorByteArray) == 40, "ZorByteArray is 40 bytes");
static_assert(sizeof(void*) != 8 || offsetof(ZorByteArray, data) == 8, "ZorByteArray::data");
static_assert(sizeof(void*) != 8 || offsetof(ZorByteArray, size) == 16, "ZorByteArray::size");
static_assert(sizeof(void*) != 8 || offsetof(ZorByteArray, reserved) == 24,
              "ZorByteArray::reserved");
static_assert(sizeof(void*) != 8 || offsetof(ZorByteArray, owns) == 32, "ZorByteArray::owns");
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

// Installs the error handler of zorrt and of both sibling libraries.
ZORRT_API void set_zorrt_error_handler(const boost::function1<int, const char*>& handler);
// Installs the output handler of zorrt and of both sibling libraries.
ZORRT_API void set_zorrt_output_handler(const boost::function1<int, const char*>& handler);

// Extracts the archive where the archive library chooses (beside it, into a folder named after
// it). True on success; failures are reported by the archive library on the error handler.
ZORRT_API bool zorrtExtractZor(const char* archivePath);
// Extracts the archive into destination, which is created when missing.
ZORRT_API bool zorrtExtractZor(const char* archivePath, const char* destination);
// Copies the stream to a temporary file, extracts that into destination, and removes the copy.
// The stream is read to its end; a null stream or a failed read gives false.
ZORRT_API bool zorrtExtractZor(std::istream* archive, const char* destination);

// Reads the whole file into array, decoding files named *.m, *.p and *.auth (any case) with the
// transform that the crypto library makes for context (see ZorContext) and mode. On success
// array was reset and owns a copy of at least one byte; on failure array is untouched and a
// message was printed.
ZORRT_API bool zorrtReadQolFile(const char* path, ZorContext& context, ZorByteArray& array,
                                int mode);

// Prints the version banner of an encoded file (*.m, *.p, *.qol). The banner, like the notice
// and every error, arrives on the error handler: the output handler receives nothing. True when
// the banner was printed, and for a file of another kind (after a notice); false on every error.
ZORRT_API bool zorrtPrintQolFileInfo(const char* path);

#endif  // ZORRT_H
