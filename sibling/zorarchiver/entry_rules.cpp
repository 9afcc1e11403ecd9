#include "entry_rules.h"

#include <printable_name.h>

#include <cstddef>

namespace zorarchiver {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool startsWithDrive(const std::string& s)
{
    const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    return s.size() >= 2 && s[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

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

}  // namespace

NameCheck checkEntryName(const std::string& raw)
{
    NameCheck check;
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
        if (!check.name.empty())
            check.name += '/';
        check.name += part;
    }
    if (check.name.empty())
        check.reason = "it has no name";
    return check;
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
    for (char& c : target)
        if (c == '\\')
            c = '/';
    return std::string();
}

}  // namespace zorarchiver
