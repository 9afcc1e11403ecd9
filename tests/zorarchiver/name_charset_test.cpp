// Names, link targets and comments that an archive does not mark as UTF-8, decoded from the
// charset the caller names: a table of names and code pages, what extraction writes, comments,
// and a charset nobody knows.
#include "name_charset.h"
#include "legacy_zip.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

using namespace zortest;

namespace {

// ソース and 表示 in code page 932: the second bytes of ソ and 表 are 0x5C.
const std::string kSource = "\x83\x5c\x81\x5b\x83\x58";
const std::string kDisplay = "\x95\x5c\x8e\xa6";
const std::string kSourceUtf8 = "\xe3\x82\xbd\xe3\x83\xbc\xe3\x82\xb9";
const std::string kDisplayUtf8 = "\xe8\xa1\xa8\xe7\xa4\xba";

// What the library makes of bytes without a charset: the bytes on POSIX systems, the OEM code
// page on Windows; a DOS name's backslashes become separators either way.
std::string withoutCharset(const std::string& bytes, bool dos)
{
    std::string name = zorarchiver::decodedByDefault(bytes, false);
    if (dos)
        for (char& c : name)
            if (c == '\\')
                c = '/';
    return name;
}

ZorArchListing listedWith(const fs::path& zip, const std::string& charset)
{
    ZorArchOptions options;
    options.nameCharset = charset;
    ZorArchListing listing;
    EXPECT_TRUE(listZipArchive(zip.string().c_str(), options, listing)) << charset;
    return listing;
}

struct NameCase {
    const char* what;
    std::string bytes;
    bool utf8;
    bool dos;
    std::string charset;
    std::string expected;  // empty: as without a charset
};

TEST(NameCharset, DecodesEachNameInTheCharsetGiven)
{
    const std::string dosName = kSource + "\\" + kDisplay + ".txt";
    const std::string decoded = kSourceUtf8 + "/" + kDisplayUtf8 + ".txt";
    const NameCase cases[] = {
        {"Shift-JIS with 0x5C second bytes, DOS separators", dosName, false, true, "CP932",
         decoded},
        {"the same, as iconv's SJIS would not read it", dosName, false, true, "sjis", decoded},
        {"the same, by another alias", dosName, false, true, "Shift_JIS", decoded},
        {"the same without a charset", dosName, false, true, "", ""},
        {"Shift-JIS from Unix, '/' separators", kSource + "/" + kDisplay + ".txt", false, false,
         "cp932", decoded},
        {"a real backslash in Shift-JIS", "a\\b.txt", false, true, "CP932", "a/b.txt"},
        {"DOS code page 437", "Caf\x82\\na\x8bve.txt", false, true, "CP437",
         "Caf\xc3\xa9/na\xc3\xafve.txt"},
        {"DOS code page 850", "\x9dre.txt", false, true, "IBM850", "\xc3\x98re.txt"},
        {"Windows code page 1252", "\xe9t\xe9.txt", false, true, "windows-1252",
         "\xc3\xa9t\xc3\xa9.txt"},
        {"marked as UTF-8, whatever the charset", "\xe6\x97\xa5.txt", true, true, "CP932",
         "\xe6\x97\xa5.txt"},
        {"UTF-8 without the mark", "\xc3\xbc.txt", false, false, "UTF-8", "\xc3\xbc.txt"},
        {"not UTF-8 although UTF-8 was named", "\xfc.txt", false, false, "utf8", ""},
        {"a lead byte before a blank: no Shift-JIS", "\x81 x.txt", false, false, "CP932", ""},
        {"a lead byte at the end: no Shift-JIS", "abc\x81", false, false, "CP932", ""},
    };
    TempFolder tmp;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = tmp / "names.zip";
        writeAll(zip, legacyZip({{c.bytes, "data", false, c.utf8, c.dos, ""}}));
        Capture capture;
        const ZorArchListing listing = listedWith(zip, c.charset);
        ASSERT_EQ(listing.entries.size(), 1u) << capture.allErrors();
        EXPECT_EQ(listing.entries[0].name,
                  c.expected.empty() ? withoutCharset(c.bytes, c.dos) : c.expected);
        EXPECT_EQ(capture.allErrors(), "");
    }
}

TEST(NameCharset, ExtractionWritesTheDecodedTreeFromADosArchive)
{
    TempFolder tmp;
    const fs::path zip = tmp / "japanese.zip";
    writeAll(zip, legacyZip({{kSource + "\\", "", true, false, true, ""},
                             {kSource + "\\" + kDisplay + ".txt", "hyouji", false, false, true, ""},
                             {"\x81 x\\menu.txt", "menu", false, false, true, ""}}));
    ZorArchOptions options;
    options.nameCharset = "CP932";
    Capture capture;
    ASSERT_EQ(zorarchiverExtract(zip.string().c_str(), (tmp / "out").string().c_str(), options), 0)
        << capture.allErrors();
    // 0x81 before a blank is no Shift-JIS, so that name is kept as stored; its backslash still
    // separates.
    const std::string kept = withoutCharset("\x81 x\\menu.txt", true);
    std::vector<std::string> expected{kSourceUtf8 + "/", kSourceUtf8 + "/" + kDisplayUtf8 + ".txt",
                                      kept.substr(0, kept.find('/') + 1), kept};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listTree(tmp / "out"), expected);
    EXPECT_EQ(readAll(tmp / "out" / fs::u8path(kSourceUtf8) / fs::u8path(kDisplayUtf8 + ".txt")),
              "hyouji");
}

TEST(NameCharset, CommentsAreDecodedAsNamesAre)
{
    TempFolder tmp;
    const fs::path zip = tmp / "comments.zip";
    // The entry's comment follows its own UTF-8 mark; the archive's has none.
    writeAll(zip, legacyZip({{"a.txt", "a", false, false, true, kDisplay},
                             {"b.txt", "b", false, true, true, kDisplayUtf8}},
                            kSource));
    Capture capture;
    const ZorArchListing decoded = listedWith(zip, "CP932");
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[0].comment, kDisplayUtf8);
    EXPECT_EQ(decoded.entries[1].comment, kDisplayUtf8);
    EXPECT_EQ(decoded.comment, kSourceUtf8);
    const ZorArchListing kept = listedWith(zip, "");
    ASSERT_EQ(kept.entries.size(), 2u);
    EXPECT_EQ(kept.entries[0].comment, withoutCharset(kDisplay, false));
    EXPECT_EQ(kept.comment, withoutCharset(kSource, false));
}

TEST(NameCharset, AnUnknownCharsetFailsBeforeTheArchiveIsRead)
{
    TempFolder tmp;
    // No archive at all: the charset is refused before the archive is even opened.
    const std::string missing = (tmp / "missing.zip").string();
    ZorArchOptions options;
    options.nameCharset = "NO-SUCH-CHARSET";
    for (const ZorArchOptions::Mode mode :
         {ZorArchOptions::Mode::Extract, ZorArchOptions::Mode::Test}) {
        options.mode = mode;
        Capture capture;
        EXPECT_NE(zorarchiverExtract(missing.c_str(), (tmp / "out").string().c_str(), options), 0);
        EXPECT_NE(capture.allErrors().find("'NO-SUCH-CHARSET'"), std::string::npos)
            << capture.allErrors();
        EXPECT_EQ(capture.allErrors().find("cannot open"), std::string::npos)
            << capture.allErrors();
    }
    EXPECT_FALSE(fs::exists(tmp / "out"));
    Capture capture;
    ZorArchListing listing;
    EXPECT_FALSE(listZipArchive(missing.c_str(), options, listing));
    EXPECT_NE(capture.allErrors().find("'NO-SUCH-CHARSET'"), std::string::npos)
        << capture.allErrors();
}

}  // namespace
