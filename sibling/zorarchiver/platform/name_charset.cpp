/*
 * Turns a caller's charset name into the pair that iconv and Windows look up: the upper-cased name
 * is sought in the alias table first, and failing that its digits are read as a code page.
 * charsetNamed rejects no name; whether one is known is settled by building a NameCharset, which
 * asks the system.
 */
#include "name_charset.h"

#include <printable_name.h>

#include <cstdlib>

namespace zorarchiver {
namespace {

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

struct Alias {
    const char* given;
    const char* iconvName;
    unsigned codePage;
};

// The first column must be in upper case, since it is compared with upperAscii's result.
const Alias kAliases[] = {
    {"CP932", "CP932", 932},          {"MS932", "CP932", 932},      {"WINDOWS-31J", "CP932", 932},
    {"SJIS", "CP932", 932},           {"SHIFT_JIS", "CP932", 932},  {"SHIFT-JIS", "CP932", 932},
    {"MS_KANJI", "CP932", 932},       {"CSSHIFTJIS", "CP932", 932}, {"UTF-8", "UTF-8", 65001},
    {"UTF8", "UTF-8", 65001},         {"CP437", "CP437", 437},      {"IBM437", "CP437", 437},
    {"CP850", "CP850", 850},          {"IBM850", "CP850", 850},     {"CP1252", "CP1252", 1252},
    {"WINDOWS-1252", "CP1252", 1252},
};

// "CP866", "IBM866", "WINDOWS-1251": the digits after the prefix; 0 when there are none.
unsigned numberedCodePage(const std::string& upper)
{
    for (const char* prefix : {"CP", "IBM", "WINDOWS-"}) {
        const std::string start(prefix);
        // At most five digits may follow the prefix, so the number fits an unsigned: "CP866" gives
        // 866, while "CP" and "CP1234567" give 0.
        if (upper.compare(0, start.size(), start) != 0 || upper.size() == start.size() ||
            upper.size() > start.size() + 5)
            continue;
        const std::string digits = upper.substr(start.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
    }
    return 0;
}

}  // namespace

CharsetName charsetNamed(const std::string& given)
{
    const std::string upper = upperAscii(given);
    for (const Alias& alias : kAliases)
        if (upper == alias.given)
            return CharsetName{alias.iconvName, alias.codePage};
    // iconv gets the name as given, not upper-cased; "KOI8-R" has code page 0, which the Windows
    // side takes as unknown.
    return CharsetName{given, numberedCodePage(upper)};
}

bool knownNameCharset(const std::string& given) { return NameCharset(given).known(); }

std::string unknownCharsetReason(const std::string& given)
{
    return "the character set " + zorcommon::quotedName(given) +
           " of names is unknown (CP932, SHIFT_JIS, CP437, CP850, CP1252 and UTF-8 are known)";
}

}  // namespace zorarchiver
