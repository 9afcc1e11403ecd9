// One archive entry as the extraction engine, the listing and the rules see it, whatever the
// format.
#ifndef ZORARCHIVER_ENTRY_H
#define ZORARCHIVER_ENTRY_H

#include "entry_times.h"

#include <cstdint>
#include <string>

namespace zorarchiver {

enum class EntryType {
    File,
    Folder,
    SymbolicLink,
    CharacterDevice,
    BlockDevice,
    Fifo,
    Socket,
    Unknown
};

// Names and targets are the archive's bytes, as UTF-8 where the format says which.
struct Entry {
    std::string name;
    EntryType type = EntryType::Unknown;
    unsigned permissions = 0;  // the archive's mode bits, without the type
    bool sizeDeclared = false;
    std::uint64_t size = 0;
    std::string linkTarget;      // a symbolic link's
    std::string hardLinkTarget;  // non-empty for a hard link
    std::string comment;         // decoded as the name is
    bool encrypted = false;
    // Non-empty: the archive's records of this entry disagree, so nothing of it is read.
    std::string damage;
    // Non-empty: why its data cannot be read here (a compression method without a decoder).
    std::string unsupported;
    EntryTimes times;

    // A zip entry's method, sizes and encryption, for listings.
    enum class Encryption { None, ZipCrypto, Aes128, Aes192, Aes256 };
    Encryption encryption = Encryption::None;
    std::uint16_t method = 0;
    std::uint64_t storedSize = 0;
    std::uint32_t crc = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ENTRY_H
