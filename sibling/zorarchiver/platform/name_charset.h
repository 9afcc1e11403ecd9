// The character set of names (and comments) that an archive does not mark as UTF-8, as the
// caller names it, and their decoding to UTF-8: with iconv in name_charset_posix.cpp, with the
// Windows code page in name_charset_windows.cpp.
#ifndef ZORARCHIVER_NAME_CHARSET_H
#define ZORARCHIVER_NAME_CHARSET_H

#include <memory>
#include <string>

namespace zorarchiver {

// A name or link target stored in an archive, as UTF-8 where names on disk are UTF-8 (and as the
// bytes themselves where names on disk are bytes); utf8 says the archive stored it as UTF-8.
// Otherwise it is in the archive's legacy code page (the OEM one on Windows).
std::string decodedByDefault(const std::string& bytes, bool utf8);

// A charset the caller named ("CP932", "SJIS", "cp437", "UTF-8"), as the two seams look it up.
struct CharsetName {
    std::string iconvName;  // for iconv: the given name, or the canonical one of an alias
    unsigned codePage = 0;  // for Windows: 0 when the name holds no code page
};

// Names as unzip's -O and bsdtar's hdrcharset take them, in any case. Every Shift-JIS name is
// code page 932, where 0x5C is a backslash, not iconv's SJIS, where it is a yen sign: names
// with Shift-JIS bytes come from Windows.
CharsetName charsetNamed(const std::string& given);

class NameCharset {
public:
    // Empty given: no charset, and names keep what decodedByDefault makes of them.
    explicit NameCharset(const std::string& given);
    ~NameCharset();
    NameCharset(const NameCharset&) = delete;
    NameCharset& operator=(const NameCharset&) = delete;

    // False when neither the table of aliases nor the system knows the name.
    bool known() const { return given_.empty() || state_ != nullptr; }

    // bytes as UTF-8; utf8 says the archive marks them so. Bytes that are no text of the
    // charset, or without a charset, get decodedByDefault's treatment, as peers leave them.
    // Safe from any thread.
    std::string decoded(const std::string& bytes, bool utf8) const;

private:
    struct State;
    std::string given_;
    std::unique_ptr<State> state_;
};

// Whether NameCharset(given) would know its charset: checked before an archive is read.
bool knownNameCharset(const std::string& given);
// The reason an extraction or listing stops when it does not.
std::string unknownCharsetReason(const std::string& given);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_NAME_CHARSET_H
