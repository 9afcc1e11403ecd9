/*
 * Decides whether an entry may be written and under which name. EntryJudge::judge runs an entry
 * through its damage, name, kind, the links on its way, case clashes, password, decoder and link
 * target, and the first check that fails makes the Verdict. The judge remembers the names and
 * links of earlier entries, so a verdict depends on the order of judging. Verdicts then stores the
 * results compactly and rebuilds a plain one from the entry's own name.
 */
#include "entry_rules.h"

#include "name_components.h"
#include "system_names.h"

#include "destination.h"
#include "password.h"

#include <printable_name.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

// No separator is needed after the colon: "C:x" counts as well as "C:/x", while "1:" does not.
bool startsWithDrive(const std::string& s)
{
    const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    return s.size() >= 2 && s[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

bool isBlankOrDot(char c) { return c == '.' || c == ' '; }

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay as they
// are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT followed by one digit (0 to 9, or the
// superscripts 1 to 3 that Windows counts as digits), in any case and with any extension:
// Windows opens the device for them in every folder.
bool isDeviceName(const std::string& part)
{
    // Cuts at the first dot, not the last, and then drops blanks: "nul .tar.gz" becomes "nul" and
    // below "NUL".
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = upper(c);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (base == device)
            return true;
    // A base shorter than three characters compares unequal and returns here, which keeps
    // substr(3) below within range.
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)
        return false;
    // "COM" leaves nothing and "COM10" leaves "10"; neither is one digit, so both are ordinary
    // names.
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
    // An empty part would match here too, so part.back() further down has a character to read.
    if (part.find_first_not_of(". ") == std::string::npos)
        return "its component " + quotedName(part) +
               " is only dots and blanks, which Windows reads as '.' or '..'";
    for (char c : part) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20)
            return "it holds the control character " + quotedName(std::string(1, c)) +
                   ", which Windows does not allow in names";
        // The colon matters beyond being forbidden: on NTFS "a.txt:b" names a stream of a.txt, not
        // a file of its own.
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

// A component too long to show whole: its first bytes, never cut inside a UTF-8 character.
std::string shownComponent(const std::string& part)
{
    const std::size_t kShown = 32;
    // Up to 35 bytes are shown whole, since 32 bytes and three dots would be no shorter.
    if (part.size() <= kShown + 3)
        return quotedName(part);
    // If a three-byte character fills bytes 31 to 33, byte 32 is a continuation byte, end steps
    // back to 31 and the whole character is left out.
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80)
        --end;
    return quotedName(part.substr(0, end) + "...");
}

// Why the system would not create a component this long; empty when it would.
std::string lengthRefusal(const std::string& part)
{
    const ComponentLimit limit = componentLimit();
    // Printed and compared with limit's figures, so componentLength has to count in the unit that
    // componentLimit reports.
    const std::size_t length = componentLength(part);
    if (length <= limit.most)
        return std::string();
    return "its component " + shownComponent(part) + " is " + std::to_string(length) + " " +
           limit.units + " long; names here take at most " + std::to_string(limit.most) + " " +
           limit.units;
}

}  // namespace

// Returns either a checked name, its components joined by single '/', or a reason with an empty
// name: "./a//b/" gives "a/b".
NameCheck checkEntryName(const std::string& raw, bool windowsRules)
{
    NameCheck check;
    // System calls that take C strings would stop at the NUL and create another name than the one
    // checked.
    if (raw.find('\0') != std::string::npos) {
        check.reason = "it holds a NUL byte";
        return check;
    }
    if (!raw.empty() && isStoredSeparator(raw[0])) {
        check.reason = "it is an absolute path";
        return check;
    }
    if (startsWithDrive(raw)) {
        check.reason = "it names a drive";
        return check;
    }
    for (const std::string& part : componentsOf(raw, isStoredSeparator)) {
        if (part.empty() || part == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would stay inside the destination.
        if (part == "..") {
            check.reason = "it leaves the destination (a '..' component)";
            // The components before this one are already joined, and a caller must not get that
            // partial name.
            check.name.clear();
            return check;
        }
        if (windowsRules)
            check.reason = windowsRefusal(part);
        // The length limit holds with or without Windows rules; a Windows reason, when there is
        // one, is the one reported.
        if (check.reason.empty())
            check.reason = lengthRefusal(part);
        if (!check.reason.empty()) {
            check.name.clear();
            return check;
        }
        if (!check.name.empty())
            check.name += '/';
        check.name += part;
    }
    // Reached by an empty name and by one such as "./". judge skips a nameless folder and refuses
    // a nameless file.
    if (check.name.empty()) {
        check.reason = "it has no name";
        check.nameless = true;
    }
    return check;
}

// Checks and notes the name in one step. After "Readme", "README" is refused, while a second
// "Readme" passes; folders "Docs" and "docs" pass together, but a file and a folder that differ in
// case do not.
std::string CaseClashes::refusalOf(const std::string& name, bool folder)
{
    if (!active_)
        return std::string();
    // emplace leaves an existing record alone, so later names are compared with the first one
    // noted under the folded form.
    const auto noted = written_.emplace(caseFolded(name), Written{name, folder});
    const Written& earlier = noted.first->second;
    // Two folders of one name are one folder: nothing of the first is lost.
    if (noted.second || earlier.name == name || (earlier.folder && folder))
        return std::string();
    // "é" as one character or as "e" and an accent: Windows shows both alike, and another
    // system may keep only one.
    if (composed(earlier.name) == composed(name))
        return "its name differs only in how its letters are composed from the entry " +
               quotedName(earlier.name) + ", and Windows would show both as one name";
    return "its name differs only in case from the entry " + quotedName(earlier.name) +
           ", and Windows would write both to one file";
}

namespace {

const char* typeRefusal(EntryType type)
{
    switch (type) {
    case EntryType::CharacterDevice: return "it is a character device; devices are never extracted";
    case EntryType::BlockDevice: return "it is a block device; devices are never extracted";
    case EntryType::Fifo: return "it is a FIFO; FIFOs are never extracted";
    case EntryType::Socket: return "it is a socket; sockets are never extracted";
    default: return "it is of an unknown type";
    }
}

// The refusal of an entry by its kind alone: a type that is never extracted, a hard link, a
// symbolic link where the destination takes none. Empty when it passes.
std::string kindRefusal(const Entry& entry)
{
    if (entry.type != EntryType::File && entry.type != EntryType::Folder &&
        entry.type != EntryType::SymbolicLink)
        return typeRefusal(entry.type);
    // A hard link may come with the type of an ordinary file, so the type test above does not
    // catch it.
    if (!entry.hardLinkTarget.empty())
        return "it is a hard link to " + quotedName(entry.hardLinkTarget) +
               "; hard links are never extracted";
    // A null result means that symbolic links are taken here.
    if (entry.type == EntryType::SymbolicLink && symbolicLinkRefusal() != nullptr)
        return symbolicLinkRefusal();
    return std::string();
}

}  // namespace

// The reasons of a refusal are clauses of their own ("it has no name"), those of a failure carry
// on from the entry's name ("is damaged: ..."), hence the different joints.
std::string Verdict::message(const std::string& raw) const
{
    return "entry " + quotedName(raw) + (kind == Kind::Refuse ? " refused: " : " ") + reason;
}

namespace {

Verdict verdictOf(Verdict::Kind kind, Verdict::Rule rule, std::string reason)
{
    Verdict verdict;
    verdict.kind = kind;
    verdict.rule = rule;
    verdict.reason = std::move(reason);
    return verdict;
}

}  // namespace

EntryJudge::EntryJudge(const Password* password, bool windowsRules)
    : passwordOffered_(password != nullptr && password->offered()),
      windowsRules_(windowsRules),
      clashes_(windowsRules)
{
}

// Call it once for each entry, in turn: links_ and clashes_ change as entries pass. Both are given
// the checked name, never the raw one, so the name check has to come before them.
Verdict EntryJudge::judge(const Entry& entry)
{
    typedef Verdict::Kind Kind;
    typedef Verdict::Rule Rule;
    // Comes first because the records of a damaged entry disagree, which leaves its other fields
    // without meaning.
    if (!entry.damage.empty())
        return verdictOf(Kind::Fail, Rule::Damaged, "is damaged: " + entry.damage);
    const NameCheck check = checkEntryName(entry.name, windowsRules_);
    // A folder stored as "./" is the destination itself, so there is nothing to create and nothing
    // to report.
    if (check.nameless && entry.type == EntryType::Folder)
        return verdictOf(Kind::Skip, Rule::Name, std::string());
    if (!check.reason.empty())
        return verdictOf(Kind::Refuse, Rule::Name, check.reason);
    std::string refusal = kindRefusal(entry);
    if (!refusal.empty())
        return verdictOf(Kind::Refuse, Rule::Type, refusal);
    // Once a link "a" has passed, writing "a/b" would land wherever the link points, so such an
    // entry is refused.
    const std::string link = links_.onTheWay(check.name);
    if (!link.empty())
        return verdictOf(Kind::Refuse, Rule::Link,
                         "it passes through the symbolic link " + quotedName(link));
    refusal = clashes_.refusalOf(check.name, entry.type == EntryType::Folder);
    if (!refusal.empty())
        return verdictOf(Kind::Refuse, Rule::CaseClash, refusal);
    // By now the name is noted in clashes_, so an entry that fails here can still clash with a
    // later one.
    if (entry.encrypted && !passwordOffered_)
        return verdictOf(Kind::Fail, Rule::Encrypted, "is encrypted and no key was given");
    // A folder passes, as it has no data that would need a decoder.
    if (!entry.unsupported.empty() && entry.type != EntryType::Folder)
        return verdictOf(Kind::Fail, Rule::Unsupported,
                         "cannot be extracted: " + entry.unsupported);
    Verdict verdict;
    verdict.name = check.name;
    if (entry.type == EntryType::SymbolicLink) {
        // checkLinkTarget may rewrite the separators of its argument, so it works on the verdict's
        // copy and the entry keeps its bytes.
        verdict.target = entry.linkTarget;
        const std::string reason = checkLinkTarget(check.name, verdict.target);
        if (!reason.empty())
            return verdictOf(Kind::Refuse, Rule::LinkTarget, reason);
        // Only a link that passed is remembered; a refused one is not written and blocks no later
        // entry.
        links_.add(check.name);
    } else {
        links_.remove(check.name);  // a folder or file in its place: no link any more
    }
    return verdict;
}

namespace {

// Where name lies in the entry's name as the judge leaves it: its tail once components are
// stripped, without the '/' that ends a folder's; npos when it is not so.
std::size_t stretchOf(const std::string& name, const std::string& entryName)
{
    // For the name "a/b", "./a/b" matches at 2 with nothing trailing and "a/b/" at 0 with one
    // character trailing; "a//b" does not match and gives npos.
    for (std::size_t trailing : {std::size_t(0), std::size_t(1)}) {
        if (entryName.size() < name.size() + trailing)
            break;
        const std::size_t start = entryName.size() - trailing - name.size();
        if (entryName.compare(start, name.size(), name) == 0)
            return start;
    }
    return std::string::npos;
}

}  // namespace

// Call it in entry order, one call for each entry, because at() finds a verdict by its position in
// held_.
void Verdicts::add(Verdict verdict, const std::string& entryName)
{
    Held held;
    held.kind = static_cast<std::uint8_t>(verdict.kind);
    const std::size_t start = stretchOf(verdict.name, entryName);
    // A plain verdict can be rebuilt from its kind and a stretch of the entry's name, so two
    // 32-bit numbers replace its strings.
    const bool plain = verdict.rule == Verdict::Rule::None && verdict.target.empty() &&
                       verdict.reason.empty() && start != std::string::npos &&
                       entryName.size() <= UINT32_MAX;
    if (plain) {
        held.start = static_cast<std::uint32_t>(start);
        held.length = static_cast<std::uint32_t>(verdict.name.size());
    } else {
        held.whole = true;
        // For a verdict kept whole, start is its index in whole_, taken before the push.
        held.start = static_cast<std::uint32_t>(whole_.size());
        whole_.push_back(std::move(verdict));
    }
    held_.push_back(held);
}

// entryName must be the name that was given to add, as start and length are offsets into it.
Verdict Verdicts::at(std::size_t index, const std::string& entryName) const
{
    const Held& held = held_[index];
    if (held.whole)
        return whole_[held.start];
    Verdict verdict;
    verdict.kind = static_cast<Verdict::Kind>(held.kind);
    // The caller may pass an empty name when length is 0; substr with a start beyond its end would
    // throw.
    if (held.length != 0)
        verdict.name = entryName.substr(held.start, held.length);
    return verdict;
}

Verdict Verdicts::at(std::size_t index, const ArchiveEntries& archive) const
{
    const Held& held = held_[index];
    // These verdicts need no name, which spares building the entry from the archive.
    if (held.whole || held.length == 0)
        return at(index, std::string());
    return at(index, archive.entryWithoutTarget(index).name);
}

// Returns the reason against the target, or an empty string after turning its backslashes into
// '/'. linkName must be the checked name, since its separators give the link's depth.
std::string checkLinkTarget(const std::string& linkName, std::string& target)
{
    const std::string shown = "its link target '" + zorcommon::printableName(target) + "'";
    if (target.find('\0') != std::string::npos)
        return shown + " holds a NUL byte";
    if (target.empty())
        return "its link target is empty";
    const ComponentLimit limit = linkTargetLimit();
    const std::size_t length = componentLength(target);
    if (length > limit.most)
        return "its link target is " + std::to_string(length) + " " + limit.units +
               " long; links here take at most " + std::to_string(limit.most) + " " + limit.units;
    // target[0] exists because an empty target has returned above.
    if (isStoredSeparator(target[0]) || startsWithDrive(target))
        return shown + " is absolute";
    // The folders the link sits in: one per separator of its checked name.
    std::ptrdiff_t depth = std::count(linkName.begin(), linkName.end(), '/');
    bool descended = false;
    for (const std::string& part : componentsOf(target, isStoredSeparator)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A named component may itself be a link, and ".." after it would then climb from that
            // link's target, where the depth counted here no longer holds. So "c/../x" is refused
            // although it reads as staying inside.
            if (descended)
                return shown + " climbs back out of a folder";
            // For the link "a/b/l" depth starts at 2: "../../x" brings it to 0 and passes,
            // "../../../x" to -1 and is refused.
            if (--depth < 0)
                return shown + " leaves the destination";
        } else {
            descended = true;
        }
    }
    // Runs only once the checks have passed, so a refused target keeps its bytes.
    for (char& c : target)
        if (c == '\\')
            c = '/';
    return std::string();
}

}  // namespace zorarchiver
