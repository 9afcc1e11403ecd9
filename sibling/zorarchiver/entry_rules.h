// What an archive entry may name: the checks made on every entry before anything is written.
#ifndef ZORARCHIVER_ENTRY_RULES_H
#define ZORARCHIVER_ENTRY_RULES_H

#include <string>
#include <vector>

namespace zorarchiver {

// The result of a check: an empty reason means the entry may go on.
struct NameCheck {
    std::string name;    // the name as it is written under the destination
    std::string reason;  // why the entry is refused
};

// Backslash counts as a separator, as on Windows, so "..\\evil" and "C:\\evil" are caught here
// on every platform; the written name uses '/' for it. Empty and "." components are dropped.
// Refused: an absolute name, a drive letter, any ".." component, a name with nothing left.
NameCheck checkEntryName(const std::string& raw);

// The folders a name passes through, outermost first ("a/b/c" gives "a", "a/b").
std::vector<std::string> enclosingFolders(const std::string& name);

// A symbolic link at linkName (a checked name) may point to target only when the target is
// relative and stays inside the destination: ".." may only lead the target, climbing real
// folders from the link's own folder, never below the destination. A ".." after a folder name
// is refused, since that folder could itself be a link. target is rewritten with '/' for '\\'.
std::string checkLinkTarget(const std::string& linkName, std::string& target);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ENTRY_RULES_H
