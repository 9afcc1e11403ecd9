// Key files: 64 hexadecimal digits, optionally followed by "\n" or "\r\n".
#ifndef ZORRTCRYPTO_KEY_FILE_H
#define ZORRTCRYPTO_KEY_FILE_H

#include <string>

namespace zorrtcrypto {

// Reads the key file at path into key (ZORRTCRYPTO_KEY_SIZE bytes). False with a message that
// names the path and the reason, never the contents; key is then wiped.
bool readKeyFile(const char* path, unsigned char* key, std::string& message);

// Writes a new random key file at path. False with a message naming the path and the reason.
bool writeKeyFile(const char* path, std::string& message);

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_KEY_FILE_H
