// The two encryptions of zip entries: traditional PKWARE encryption (ZipCrypto) and WinZip AES
// (AE-1 and AE-2), both on libgcrypt. The data reader hands each encrypted entry's span through
// one of these before it decodes the method: the header at the span's start checks the
// password, the data is decrypted in order, and the trailer at its end (AES's authentication
// code) is checked before the entry may be placed.
#ifndef ZORARCHIVER_ZIP_ENCRYPTION_H
#define ZORARCHIVER_ZIP_ENCRYPTION_H

#include "zip_view.h"

#include <cstddef>
#include <memory>
#include <string>

namespace zorarchiver {

class EntryDecryption {
public:
    virtual ~EntryDecryption() = default;

    // The span's bytes before the encrypted data (12 for ZipCrypto; salt and verifier for AES)
    // and after it (AES's 10-byte authentication code; 0 for ZipCrypto).
    virtual std::size_t headerSize() const = 0;
    virtual std::size_t trailerSize() const = 0;
    // Derives the keys from password and checks them against the header's headerSize() bytes;
    // false when the password is wrong.
    virtual bool start(const unsigned char* header, const std::string& password) = 0;
    // Decrypts the next size bytes of the data in place.
    virtual void decrypt(unsigned char* data, std::size_t size) = 0;
    // Once all the data went through decrypt: whether the trailer's trailerSize() bytes
    // authenticate it (always true for ZipCrypto).
    virtual bool finish(const unsigned char* trailer) = 0;
};

// The decryption that record's fields call for; null for an entry that is not encrypted.
// Throws std::bad_alloc only.
std::unique_ptr<EntryDecryption> makeDecryption(const ZipRecord& record);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_ENCRYPTION_H
