// zorarchiver: readers that extract Zor archives (zip archives), safely.
#ifndef ZORARCHIVER_H
#define ZORARCHIVER_H

#include <boost/function.hpp>

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#  if defined(ZORARCHIVER_BUILDING)
#    define ZORARCHIVER_API __declspec(dllexport)
// ZORARCHIVER_STATIC: linked into the program itself (a static build, a test's fake).
#  elif defined(ZORARCHIVER_STATIC)
#    define ZORARCHIVER_API
#  else
#    define ZORARCHIVER_API __declspec(dllimport)
#  endif
#else
#  define ZORARCHIVER_API __attribute__((visibility("default")))
#endif

// An archive reader, used for one extraction and deleted through the virtual destructor. The
// order of the virtual functions is a binary interface: other libraries call through the table.
class ZorArchReader {
public:
    virtual ~ZorArchReader() = default;
    // The archive format this reader extracts, such as "zip".
    virtual const char* formatName() const = 0;
    // Extracts archive into destination, creating it and its parents when missing.
    // 0 on success; otherwise non-zero after messages on the error handler.
    // A zip large enough to be worth it is extracted on several threads (as many as its bytes
    // and entries keep busy, never more than the cores), unless one of its entries is a
    // symbolic link or could affect another; messages still arrive in archive order on the
    // calling thread. The environment variable ZORARCHIVER_THREADS=N sets the number of threads
    // (1: one ordered pass).
    virtual int extractTo(const char* archive, const char* destination) = 0;
    // Extracts archive beside itself, into a folder named after it without its last extension
    // (pack.zor into pack/). Results as extractTo.
    virtual int extract(const char* archive) = 0;

protected:
    ZorArchReader() = default;
    ZorArchReader(const ZorArchReader&) = delete;
    ZorArchReader& operator=(const ZorArchReader&) = delete;
};

// A new zip reader, owned by the caller; null when none can be made.
ZORARCHIVER_API ZorArchReader* getZipReader();

// One entry of an archive as a listing shows it.
struct ZorArchEntry {
    enum class Type { File, Folder, SymbolicLink, Other };
    std::string name;  // as stored in the archive, unescaped
    Type type = Type::Other;
    std::uint64_t size = 0;  // bytes once extracted, as the archive declares them
    bool hasModified = false;
    std::int64_t modified = 0;  // seconds since 1970, when hasModified
    std::string linkTarget;     // a symbolic link's target, as stored
    std::string refusal;        // why extraction would refuse or fail the entry; empty if not
};

// Lists the entries of the zip archive in their order, judged by the rules of extraction
// (names, link targets, links passed through, types, encryption, overlapping data); nothing is
// written. False after a message on the error handler when the archive cannot be read, entries
// then holding those read before the damage. Throws std::bad_alloc only.
ZORARCHIVER_API bool listZipEntries(const char* archive, std::vector<ZorArchEntry>& entries);

// The version text of the libarchive that the library runs with, such as "libarchive 3.6.2
// zlib/1.2.13 ...".
ZORARCHIVER_API const char* zorarchiverLibarchiveVersion();

// For a program about to end on a signal, from any thread (not from a signal handler): waits for
// an entry being put in place, removes every hidden temporary name that extractions in progress
// hold in their destinations, and makes their further steps fail, so nothing hidden remains.
ZORARCHIVER_API void zorarchiverRemoveTemporaries();

// What an extraction reports as it goes, beside its messages, for a progress display and for
// telling the lines about single entries from the rest without reading them.
struct ZorArchEvent {
    enum class Kind {
        Started,    // entries and bytes: what the extraction is about to write
        EntryDone,  // entry index was written; its line on the output handler follows at once
    };
    Kind kind = Kind::Started;
    std::uint64_t index = 0;    // EntryDone: the entry's place in the archive, from 0
    std::uint64_t entries = 0;  // Started: the entries that will be written
    std::uint64_t bytes = 0;    // Started: the bytes they declare; EntryDone: the bytes written
};

// The handler of extraction events: called on the thread that called extractTo, in archive
// order, interleaved with the messages as they are delivered. Safe from any thread; never
// throws (a handler that throws or cannot be copied loses its events).
ZORARCHIVER_API void set_zorarchiver_event_handler(
    const boost::function1<void, const ZorArchEvent&>& handler);

// The handlers that receive the library's messages, one text per call, on the calling thread.
// Safe from any thread, and from inside a handler. Never throws: a handler that cannot be
// copied leaves its channel silent, so nothing reaches the handler it was meant to replace.
ZORARCHIVER_API void set_zorarchiver_error_handler(
    const boost::function1<int, const char*>& handler);
ZORARCHIVER_API void set_zorarchiver_output_handler(
    const boost::function1<int, const char*>& handler);

#endif  // ZORARCHIVER_H
