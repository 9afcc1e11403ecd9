/*
 * Decides whether an entry's name, its spelling or its link target may be used in the destination.
 * checkEntryName splits the raw name with components, refuses what would leave the destination or,
 * on request, what Windows would not store, and rebuilds the rest with '/'. The other checks build
 * on that form: CaseClashes compares names already accepted, and enclosingFolders and
 * checkLinkTarget split the link's own name at '/' alone. Each check returns its reason as text,
 * and an empty reason lets the entry pass.
 */
#include "entry_rules.h"

#include <printable_name.h>

#include <cstddef>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool startsWithDrive(const std::string& s)
{
    const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    return s.size() >= 2 && s[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// Keeps empty parts: "a//b" gives "a", "", "b", and an empty string gives one empty part. Callers
// skip the empty ones themselves.
std::vector<std::string> components(const std::string& s)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (isSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool isBlankOrDot(char c) { return c == '.' || c == ' '; }

// ASCII only, so the bytes of UTF-8 characters stay as they are and the superscript comparison in
// isDeviceName still works.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT followed by one digit (0 to 9, or the
// superscripts 1 to 3 that Windows counts as digits), in any case and with any extension:
// Windows opens the device for them in every folder.
bool isDeviceName(const std::string& part)
{
    // Cuts at the first dot and then drops blanks, so "nul.tar.gz" becomes "nul" and "con .txt"
    // becomes "con".
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = upper(c);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (base == device)
            return true;
    // A base shorter than three characters compares unequal here, so substr(3) below stays in
    // range. "COM" leaves an empty digit and "COM10" leaves two characters, so neither is a
    // device.
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)
        return false;
    const std::string digit = base.substr(3);
    static const char* const kSuperscripts[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};  // UTF-8 ¹²³
    for (const char* superscript : kSuperscripts)
        if (digit == superscript)
            return true;
    return digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9';
}

// Why Windows would not write part under its own name; empty when it would.
std::string windowsRefusal(const std::string& part)
{
    // Also catches an empty part, so back() further down always has a character to read.
    if (part.find_first_not_of(". ") == std::string::npos)
        return "its component " + quotedName(part) +
               " is only dots and blanks, which Windows reads as '.' or '..'";
    for (char c : part) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and would pass for
        // control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20)
            return "it holds the control character " + quotedName(std::string(1, c)) +
                   ", which Windows does not allow in names";
        if (std::string("<>:\"|?*").find(c) != std::string::npos)
            return "it holds the character " + quotedName(std::string(1, c)) +
                   ", which Windows does not allow in names";
    }
    if (isBlankOrDot(part.back()))
        return "its component " + quotedName(part) +
               " ends in a dot or a blank, which Windows drops";
    if (isDeviceName(part))
        return "its component " + quotedName(part) + " is a device name on Windows";
    return std::string();
}

}  // namespace

// On return exactly one of name and reason is empty, which is why each refusal inside the loop
// clears the name built so far. "a//./b\\c" comes out as "a/b/c".
NameCheck checkEntryName(const std::string& raw, bool windowsRules)
{
    NameCheck check;
    // Tested on the raw name, since the loop drops empty components and would turn "/etc" into
    // "etc".
    if (!raw.empty() && isSeparator(raw[0])) {
        check.reason = "it is an absolute path";
        return check;
    }
    if (startsWithDrive(raw)) {
        check.reason = "it names a drive";
        return check;
    }
    for (const std::string& part : components(raw)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            check.reason = "it leaves the destination (a '..' component)";
            check.name.clear();
            return check;
        }
        if (windowsRules) {
            check.reason = windowsRefusal(part);
            if (!check.reason.empty()) {
                check.name.clear();
                return check;
            }
        }
        if (!check.name.empty())
            check.name += '/';
        check.name += part;
    }
    // extractEntry compares against this exact text to pass over a folder entry such as "./"
    // without an error, so the wording must change in both places together.
    if (check.name.empty())
        check.reason = "it has no name";
    return check;
}

std::string CaseClashes::refusalOf(const std::string& name, bool folder)
{
    if (!active_)
        return std::string();
    // emplace keeps the first entry noted under a folded name, so later spellings are compared
    // with that one. After a file "Readme", a file "README" is refused, while a second "Readme"
    // passes.
    const auto noted = written_.emplace(caseFolded(name), Written{name, folder});
    const Written& earlier = noted.first->second;
    // Two folders of one name are one folder: nothing of the first is lost.
    if (noted.second || earlier.name == name || (earlier.folder && folder))
        return std::string();
    return "its name differs only in case from the entry " + quotedName(earlier.name) +
           ", and Windows would write both to one file";
}

std::vector<std::string> enclosingFolders(const std::string& name)
{
    std::vector<std::string> folders;
    for (std::size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
        folders.push_back(name.substr(0, at));
    return folders;
}

std::string checkLinkTarget(const std::string& linkName, std::string& target)
{
    const std::string shown = "its link target '" + zorcommon::printableName(target) + "'";
    if (target.empty())
        return "its link target is empty";
    if (isSeparator(target[0]) || startsWithDrive(target))
        return shown + " is absolute";
    // How many ".." the target may begin with. A link "a/b/l" has depth 2, so "../../x" ends at 0
    // and passes, while "../../../x" reaches -1 and is refused. Signed so that it can go below
    // zero.
    std::ptrdiff_t depth = static_cast<std::ptrdiff_t>(enclosingFolders(linkName).size());
    bool descended = false;
    for (const std::string& part : components(target)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (descended)
                return shown + " climbs back out of a folder";
            if (--depth < 0)
                return shown + " leaves the destination";
        } else {
            descended = true;
        }
    }
    // Reached only when the target passes, so a refused target keeps the archive's spelling.
    for (char& c : target)
        if (c == '\\')
            c = '/';
    return std::string();
}

}  // namespace zorarchiver
