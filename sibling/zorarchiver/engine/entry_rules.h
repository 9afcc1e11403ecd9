// What an archive entry may name: the checks made on every entry before anything is written.
#ifndef ZORARCHIVER_ENTRY_RULES_H
#define ZORARCHIVER_ENTRY_RULES_H

#include "archive_entries.h"
#include "entry.h"
#include "name_tree.h"
#include "system_names.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorarchiver {

class Password;

// The result of a check: an empty reason means the entry may go on.
struct NameCheck {
    std::string name;       // the name as it is written under the destination
    std::string reason;     // why the entry is refused
    bool nameless = false;  // refused only for having nothing left ("./" is the destination)
};

// Backslash counts as a separator, as on Windows, so "..\\evil" and "C:\\evil" are caught here
// on every platform; the written name uses '/' for it. Empty and "." components are dropped.
// Refused: a NUL byte (the system would see a shorter name), an absolute name, a drive letter,
// any ".." component, a component longer than the system creates (componentLimit), a name with
// nothing left.
// With windowsRules also what Windows would read as another name or as no file at all: a
// component of only dots and blanks, one ending in a dot or a blank, a reserved device name
// (CON, NUL.txt, com1...), the characters <>:"|?* (a colon names an alternate data stream) and
// control characters. On other systems those names are ordinary ones that stay where they are
// written, and archives made there use them, so the rules apply only where they protect.
NameCheck checkEntryName(const std::string& raw, bool windowsRules = windowsNames());

// The names written by one extraction, letter case folded: where case is ignored, a second entry
// whose name differs from an earlier one only in case would silently overwrite it. Case-sensitive
// systems keep both (and archives of their trees may hold both), so only windowsRules refuse.
class CaseClashes {
public:
    explicit CaseClashes(bool windowsRules = windowsNames()) : active_(windowsRules) {}
    // Why the entry of the checked name (a folder or not) is refused; empty when it may go on,
    // and then noted.
    std::string refusalOf(const std::string& name, bool folder);

private:
    struct Written {
        std::string name;  // the first name given
        bool folder;
    };
    bool active_;
    std::map<std::string, Written> written_;  // by folded name
};

// A symbolic link at linkName (a checked name) may point to target only when the target is
// relative and stays inside the destination: ".." may only lead the target, climbing real
// folders from the link's own folder, never below the destination. A ".." after a folder name
// is refused, since that folder could itself be a link. target is rewritten with '/' for '\\'.
std::string checkLinkTarget(const std::string& linkName, std::string& target);

// What is done with one entry.
struct Verdict {
    enum class Kind {
        Accept,  // written under name
        Skip,    // nothing to do ("./": the destination itself), nothing said
        Refuse,  // a rule refuses it: "entry 'x' refused: " + reason
        Fail,    // it cannot be extracted: "entry 'x' " + reason
    };
    // Which rule decided, for the callers' control flow; text is for people.
    enum class Rule {
        None,
        Name,
        Type,
        Link,
        CaseClash,
        LinkTarget,
        Encrypted,
        Damaged,
        Unsupported
    };

    Kind kind = Kind::Accept;
    Rule rule = Rule::None;
    std::string name;    // the name as written under the destination, when accepted
    std::string target;  // a symbolic link's target as written ('/' for '\\')
    std::string reason;

    // The reason as a listing gives it, on its own: "it is encrypted and no key was given".
    std::string listed() const { return kind == Kind::Fail ? "it " + reason : reason; }
    // The message of an extraction about entry raw, without the archive's prefix.
    std::string message(const std::string& raw) const;
};

// The verdicts of every entry of an archive, in its order, held compactly: a verdict that
// accepts an entry under a stretch of its own name (the name less stripped components or a
// folder's '/') keeps only where that stretch lies; the rest are kept whole.
class Verdicts {
public:
    // The verdict on the next entry, whose name the archive gives as entryName.
    void add(Verdict verdict, const std::string& entryName);
    std::size_t size() const { return held_.size(); }
    Verdict::Kind kind(std::size_t index) const
    {
        return static_cast<Verdict::Kind>(held_[index].kind);
    }
    // The verdict on entry index, whose name the archive gives as entryName.
    Verdict at(std::size_t index, const std::string& entryName) const;
    // The same, with the name read from archive.
    Verdict at(std::size_t index, const ArchiveEntries& archive) const;

private:
    struct Held {
        std::uint32_t start = 0;   // of the name in the entry's, or the index in whole_
        std::uint32_t length = 0;  // of the name
        std::uint8_t kind = 0;     // a Verdict::Kind
        bool whole = false;
    };
    std::vector<Held> held_;
    std::vector<Verdict> whole_;
};

// Judges entries in archive order: an earlier entry decides about a later one (a link the
// archive makes, a name of another case). Extraction, its planner and the listing use one.
class EntryJudge {
public:
    // password: where encrypted entries' password comes from; null or not offered, encrypted
    // entries are refused.
    explicit EntryJudge(const Password* password = nullptr, bool windowsRules = windowsNames());
    Verdict judge(const Entry& entry);

private:
    bool passwordOffered_;
    bool windowsRules_;
    LinkNames links_;  // the symbolic links the archive makes, by written name
    CaseClashes clashes_;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ENTRY_RULES_H
