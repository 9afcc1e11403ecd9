// The data of one entry as extraction, a test and -O take it: opened, handed out piece by
// piece, never a byte past the size its header declares, and checked to its end; each way it
// can fail worded once.
#ifndef ZORARCHIVER_CHECKED_DATA_H
#define ZORARCHIVER_CHECKED_DATA_H

#include "archive_entries.h"
#include "entry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

class CheckedData {
public:
    explicit CheckedData(EntryData& data) : data_(data) {}

    // Starts on entry, which lies at index; false with failure() set.
    bool open(std::size_t index, const Entry& entry);

    enum class Piece { Data, End, Failed };
    // The next piece, valid until the next call; End once the data is checked whole, Failed
    // with failure() set.
    Piece next(const void*& data, std::size_t& size);

    // The message about the entry, without the archive's prefix.
    const std::string& failure() const { return failure_; }
    // The name of the entry opened, as stored.
    const std::string& entryName() const { return entry_->name; }

private:
    Piece fail(std::string message);

    EntryData& data_;
    const Entry* entry_ = nullptr;
    std::uint64_t given_ = 0;
    std::string failure_;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_CHECKED_DATA_H
