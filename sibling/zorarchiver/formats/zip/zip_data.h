// The data of one checked zip entry: its span read, decrypted when the entry is encrypted,
// decoded by its method's decoder and checked against the CRC and size that the central
// directory gives. One per thread, reused from entry to entry, so its buffers are made once.
#ifndef ZORARCHIVER_ZIP_DATA_H
#define ZORARCHIVER_ZIP_DATA_H

#include "archive_bytes.h"
#include "core_budget.h"
#include "parallel_inflate.h"
#include "zip_view.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorarchiver {

class Decoder;
class EntryDecryption;
class Password;

// The decryption a record calls for; null when none can be made.
typedef std::function<std::unique_ptr<EntryDecryption>(const ZipRecord&)> MakeDecryption;

// When a deflated entry is decoded on several threads: from fromSize compressed bytes, with
// between leastWorkers and mostWorkers workers (as many as the core budget leaves), cut as
// tunables say but into no fewer than two chunks a worker. A worker decodes at about a third of
// the sequential decoder's speed, so fewer workers or smaller entries do not pay; nor do entries
// that declare more than mostRatio times their compressed size, whose long matches the
// sequential decoder copies fast and the workers' stand-ins slowly.
struct ParallelUse {
    std::uint64_t fromSize = 4 << 20;
    std::uint64_t mostRatio = 6;
    unsigned leastWorkers = 4;
    unsigned mostWorkers = 15;
    InflateTunables tunables;
};

class ZipData {
public:
    // archiveSize bounds the reads. Encrypted entries are read with the password asked of
    // password, through what makeDecryption gives; without either they cannot be read.
    ZipData(const ReadAt& readAt, std::uint64_t archiveSize, const Password* password = nullptr,
            MakeDecryption makeDecryption = MakeDecryption());
    ~ZipData();
    ZipData(const ZipData&) = delete;
    ZipData& operator=(const ZipData&) = delete;

    // Starts on record's data; false with errorText() set for a method that cannot be read or
    // an encryption that cannot be opened.
    bool open(const ZipRecord& record);
    // Whether the last open failed because the password does not open the entry.
    bool wrongPassword() const { return wrongPassword_; }

    // For tests and measurements: when to decode deflated entries on several threads.
    void useParallel(const ParallelUse& use) { parallelUse_ = use; }
    // What the parallel decoder of the entry did, once it has handed over or ended.
    bool decodedInParallel() const { return parallelUsed_; }
    const ParallelInflate::Counts& parallelCounts() const { return parallelCounts_; }

    enum class Block { Data, End, Failed };
    // The next piece of the clear data, valid until the next call; never more than the size
    // the record declares. End comes only once the CRC, the size and an authentication code
    // have been checked.
    Block readBlock(const void*& data, std::size_t& size);

    const std::string& errorText() const { return error_; }

private:
    bool startDecryption();
    Block fail(const std::string& reason);
    bool fillInput();
    Block readStored(const void*& data, std::size_t& size);
    Block readDecoded(const void*& data, std::size_t& size);
    void startParallel();
    Block readParallel(const void*& data, std::size_t& size);
    void stopParallel();
    Block handOut(const unsigned char* data, std::size_t size, const void*& out,
                  std::size_t& outSize);
    Block finish();
    Decoder& decoderFor(std::uint16_t method);

    // The archive's bytes through a window: small entries that follow each other are read with
    // one read, not one each. Other entries read the same window, so it is never decrypted in
    // place: decrypted_ takes a copy.
    const ArchiveBytes bytes_;
    const Password* const password_;
    const MakeDecryption makeDecryption_;
    const ZipRecord* record_ = nullptr;
    // What the method's decoder reads: the span without an encryption's header and trailer.
    std::uint64_t payloadAt_ = 0;
    std::uint64_t payloadSize_ = 0;
    std::unique_ptr<EntryDecryption> decryption_;
    std::unique_ptr<unsigned char[]> decrypted_;
    std::unique_ptr<unsigned char[]> output_;
    std::size_t outputCapacity_ = 0;
    std::vector<std::pair<std::uint16_t, std::unique_ptr<Decoder>>> decoders_;
    Decoder* decoder_ = nullptr;
    std::uint64_t read_ = 0;      // payload bytes read
    std::uint64_t produced_ = 0;  // clear bytes handed out
    std::uint32_t crc_ = 0;
    const unsigned char* next_ = nullptr;  // unread input
    std::size_t available_ = 0;
    bool ended_ = false;  // the compressed stream has ended
    bool wrongPassword_ = false;
    std::string error_;
    ParallelUse parallelUse_;
    CoreLease parallelCores_;
    std::unique_ptr<ParallelInflate> parallel_;
    // What the parallel decoder gave that is not handed out yet.
    const unsigned char* parallelPiece_ = nullptr;
    std::size_t parallelLeft_ = 0;
    bool parallelUsed_ = false;
    ParallelInflate::Counts parallelCounts_;
};

// Whether the data of entries compressed with method can be read.
bool supportedMethod(std::uint16_t method);

// The name of a compression method, for messages ("bzip2" for 12).
std::string methodName(std::uint16_t method);

// Why the data of entries compressed with method, which supportedMethod refuses, is not read.
std::string unsupportedMethodReason(std::uint16_t method);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_DATA_H
