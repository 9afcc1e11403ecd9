// zorarchiver: readers that extract Zor archives (zip archives), safely.
#ifndef ZORARCHIVER_H
#define ZORARCHIVER_H

#include <boost/function.hpp>

#include <cstddef>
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
    // The zip compression method of the data (0 stored, 8 deflate, 12 bzip2...); for an entry
    // encrypted with AES, the method inside the encryption.
    std::uint16_t method = 0;
    std::uint64_t storedSize = 0;  // bytes the entry's data takes in the archive
    std::uint32_t crc = 0;         // the CRC-32 the archive declares for the data (0 for AE-2)
    enum class Encryption { None, ZipCrypto, Aes128, Aes192, Aes256 };
    Encryption encryption = Encryption::None;
    std::string comment;  // the entry's comment, as its name is decoded
};

// An archive as a listing shows it.
struct ZorArchListing {
    std::vector<ZorArchEntry> entries;
    std::string comment;  // the archive's comment, as names without the UTF-8 mark are decoded
};

// Lists the entries of the zip archive in their order, judged by the rules of extraction
// (names, link targets, links passed through, types, encryption, overlapping data); nothing is
// written. False after a message on the error handler when the archive cannot be read, entries
// then holding those read before the damage. Throws std::bad_alloc only.
ZORARCHIVER_API bool listZipEntries(const char* archive, std::vector<ZorArchEntry>& entries);

// What an extraction takes, and whether it writes at all.
struct ZorArchOptions {
    enum class Mode {
        Extract,  // write the chosen entries into the destination
        Test,     // read every chosen entry's data and check it, writing nothing
        // Give the data of the one file entry named entryName to write, nothing else; with
        // entryName empty, of every file entry that patterns and excludes choose, in order.
        ToStream,
    };
    Mode mode = Mode::Extract;
    // Shell patterns matched against the whole stored name ('*' and '?' stay within a
    // component, "**" crosses '/', [...] is a set, '\' quotes the next character); a pattern
    // that matches a folder takes everything beneath it. Empty: every entry. A pattern that
    // matches no entry makes the result non-zero after a message naming it.
    std::vector<std::string> patterns;
    // Entries matching one of these are left out; they match the whole name or any of its
    // trailing components ("*.o" leaves out "src/a.o").
    std::vector<std::string> excludes;
    // The leading components removed from every name before it is judged; an entry left with
    // no name is skipped.
    unsigned stripComponents = 0;
    // Never replace an existing file or link, nor one made while the extraction runs: each is
    // reported and counted in the summary; kept files alone leave the result 0.
    bool keepOldFiles = false;
    // ToStream: the entry's name as stored (a leading "./" and a trailing '/' do not count),
    // and where its bytes go; a false return stops the extraction as failed.
    std::string entryName;
    boost::function2<bool, const void*, std::size_t> write;
    // The character set of names (and comments) that the archive does not mark as UTF-8, as
    // unzip's -O and bsdtar's hdrcharset name it ("CP932", "SHIFT_JIS", "CP437", "CP1252");
    // they are decoded to UTF-8. Empty: such names stay the bytes they are (on Windows, read
    // in the ANSI code page). An unknown name makes the result non-zero before anything is read.
    std::string nameCharset;
    // Asked at most once, when the first encrypted entry is read, from any thread: fills the
    // password in and returns true, or returns false when there is none. The library wipes its
    // copy when the extraction or listing ends. Empty: encrypted entries are not read.
    boost::function1<bool, std::string&> password;
};

// Extracts archive as options say; destination null or empty in Extract mode is the folder
// beside the archive, as ZorArchReader::extract, and is not used by the other modes. 0 when
// every chosen entry was extracted (or tested, or written out), otherwise non-zero after
// messages on the error handler. Test and Extract end with a summary on the output handler;
// ToStream reports nothing there.
ZORARCHIVER_API int zorarchiverExtract(const char* archive, const char* destination,
                                       const ZorArchOptions& options);

// As listZipEntries, with only the entries that options' patterns and excludes choose; a
// pattern that matches nothing gives false after a message naming it.
ZORARCHIVER_API bool listZipEntries(const char* archive, const ZorArchOptions& options,
                                    std::vector<ZorArchEntry>& entries);

// As listZipEntries with options, and the archive's comment beside the entries.
ZORARCHIVER_API bool listZipArchive(const char* archive, const ZorArchOptions& options,
                                    ZorArchListing& listing);

// As listZipArchive, giving each entry to visit as it is judged, in archive order, instead of
// holding them all: a listing of millions of entries costs no more than one. comment is set
// before the first entry comes; an exception from visit ends the listing and reaches the caller.
ZORARCHIVER_API bool listZipArchive(const char* archive, const ZorArchOptions& options,
                                    std::string& comment,
                                    const boost::function1<void, const ZorArchEntry&>& visit);

// The name of a zip compression method, as listings show it ("deflate" for 8, "method 42").
ZORARCHIVER_API std::string zorarchiverMethodName(std::uint16_t method);

// The decoders the library runs on and their versions, one per line, such as
// "isa-l 2.30.0\nlibbz2 1.0.8\nliblzma 5.4.1\nlibzstd 1.5.4\nlibgcrypt 1.10.1".
ZORARCHIVER_API const char* zorarchiverDecoderVersions();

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

// The handler of extraction events: called on the thread that called extractTo, extract or
// zorarchiverExtract, in archive order, interleaved with the messages as they are delivered. Safe
// from any thread; never throws (a handler that throws or cannot be copied loses its events).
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
