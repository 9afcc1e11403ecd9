/*
 * Stands between a format's EntryData and whoever takes an entry's data, adding the size check and
 * the wording of failures. open resets the running total and must succeed before next is called; a
 * failure of either leaves its message in failure_.
 */
#include "checked_data.h"

#include <plural.h>
#include <printable_name.h>

namespace zorarchiver {

using zorcommon::plural;
using zorcommon::quotedName;

bool CheckedData::open(std::size_t index, const Entry& entry)
{
    // Kept by address: the entry must outlive the reads and the messages that name it.
    entry_ = &entry;
    given_ = 0;
    failure_.clear();
    if (data_.open(index))
        return true;
    fail("entry " + quotedName(entry.name) +
         (data_.wrongPassword() ? ": wrong password"
                                : " cannot be extracted: " + data_.errorText()));
    return false;
}

CheckedData::Piece CheckedData::next(const void*& data, std::size_t& size)
{
    switch (data_.readBlock(data, size)) {
    case EntryData::Block::End: return Piece::End;
    case EntryData::Block::Failed:
        return fail("entry " + quotedName(entry_->name) +
                    " is damaged or truncated: " + data_.errorText());
    case EntryData::Block::Data: break;
    }
    // A header that understates the data would let a small archive fill the disk.
    if (entry_->sizeDeclared && given_ + size > entry_->size)
        return fail("entry " + quotedName(entry_->name) + " refused: its data is longer than the " +
                    plural(entry_->size, " byte", " bytes") + " its header declares");
    // With 10 bytes declared and 8 given, a block of 2 passes and a block of 3 fails before the
    // caller gets it.
    given_ += size;
    return Piece::Data;
}

CheckedData::Piece CheckedData::fail(std::string message)
{
    failure_ = std::move(message);
    return Piece::Failed;
}

}  // namespace zorarchiver
