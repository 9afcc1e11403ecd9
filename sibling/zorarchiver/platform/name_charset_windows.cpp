#include "name_charset.h"

#include "text_windows.h"

#include <wide_names_windows.h>

#include <windows.h>

namespace zorarchiver {

struct NameCharset::State {
    UINT codePage;
};

NameCharset::NameCharset(const std::string& given) : given_(given)
{
    if (given_.empty())
        return;
    const unsigned codePage = charsetNamed(given_).codePage;
    if (codePage != 0 && ::IsValidCodePage(codePage))
        state_.reset(new State{codePage});
}

NameCharset::~NameCharset() = default;

// In the charset instead of the OEM code page; a name that is no text of it falls back to the
// OEM code page, since Windows cannot keep a name's bytes as they are.
std::string NameCharset::decoded(const std::string& bytes, bool utf8) const
{
    std::wstring wide;
    if (utf8 || state_ == nullptr || !zorcommon::toWide(bytes, state_->codePage, wide))
        return decodedByDefault(bytes, utf8);
    return utf8FromWide(wide);
}

// UTF-8 names are kept as the archive spells them (never normalised: NTFS keeps composed and
// decomposed forms apart); others are in the OEM code page, as DOS and Windows archivers write.
std::string decodedByDefault(const std::string& bytes, bool utf8)
{
    if (utf8)
        return bytes;
    return utf8FromWide(zorcommon::toWideReplacing(bytes, CP_OEMCP));
}

}  // namespace zorarchiver
