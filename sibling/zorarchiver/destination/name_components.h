// How names split into their components: the one splitting that the judge, the selection and
// the destination share.
#ifndef ZORARCHIVER_NAME_COMPONENTS_H
#define ZORARCHIVER_NAME_COMPONENTS_H

#include <string>
#include <vector>

namespace zorarchiver {

// What separates the components of a name as an archive stores it: '/' and, as DOS and Windows
// writers use it, '\\'.
inline bool isStoredSeparator(char c) { return c == '/' || c == '\\'; }
// What separates those of a checked name, as the destination takes it.
inline bool isCheckedSeparator(char c) { return c == '/'; }

// The components of name, empty ones kept ("a//b" gives "a", "", "b"; "" one empty one).
template <typename IsSeparator>
std::vector<std::string> componentsOf(const std::string& name, IsSeparator isSeparator)
{
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (isSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The components of a checked name.
inline std::vector<std::string> componentsOf(const std::string& name)
{
    return componentsOf(name, isCheckedSeparator);
}

// The folder that holds name, and its last component ("a/b/c" gives "a/b" and "c").
inline std::string folderOf(const std::string& name)
{
    const std::string::size_type at = name.rfind('/');
    return at == std::string::npos ? std::string() : name.substr(0, at);
}

inline std::string leafOf(const std::string& name)
{
    const std::string::size_type at = name.rfind('/');
    return at == std::string::npos ? name : name.substr(at + 1);
}

}  // namespace zorarchiver

#endif  // ZORARCHIVER_NAME_COMPONENTS_H
