// The listing: what each entry is, and that it marks exactly the entries that extraction
// refuses, with the reason extraction gives; listing writes nothing.
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <sstream>

using namespace zortest;

namespace {

// Lists the archive with default options. The check is not fatal, so a test goes on after a failed
// listing and has to assert the size of the result before it indexes into it.
std::vector<ZorArchEntry> listed(const fs::path& zip)
{
    std::vector<ZorArchEntry> entries;
    EXPECT_TRUE(listZipEntries(zip.string().c_str(), entries));
    return entries;
}

// Sets the encryption flag of name in both of its headers: the judge refuses it before any of
// its data is read.
void markEncrypted(const fs::path& zip, const std::string& name)
{
    // The flags are at offset 8 of the central header but at offset 6 of the local one, which
    // lacks the two-byte "version made by" field. The central header's field at offset 42 says
    // where the local header starts. Or-ing in bit 0 keeps the other flags, and the data itself
    // stays unencrypted.
    patchCentral(zip, name, [](std::string& bytes, std::size_t central) {
        bytes[central + 8] = static_cast<char>(bytes[central + 8] | 1);
        const std::size_t local = get32(bytes, central + 42);
        bytes[local + 6] = static_cast<char>(bytes[local + 6] | 1);
    });
}

// Extracts with a new reader on each call and returns its status, 0 for success. It makes no
// Capture of its own, so the error lines land in the one the calling test holds.
int extractTo(const fs::path& zip, const fs::path& destination)
{
    const std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), destination.string().c_str());
}

TEST(Listing, DescribesEachEntryInArchiveOrder)
{
    TempFolder tmp;
    const fs::path zip = tmp / "plain.zip";
    writeZip(zip, {folder("sub/"), file("sub/a.txt", "hello"), symbolicLink("sub/l", "a.txt"),
                   file("empty", "")});
    Capture capture;
    const std::vector<ZorArchEntry> entries = listed(zip);
    ASSERT_EQ(entries.size(), 4u);
    using Type = ZorArchEntry::Type;
    const std::vector<std::pair<std::string, Type>> expected{{"sub/", Type::Folder},
                                                             {"sub/a.txt", Type::File},
                                                             {"sub/l", Type::SymbolicLink},
                                                             {"empty", Type::File}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].type, expected[i].second) << entries[i].name;
        // The link is the only entry whose verdict depends on the system: where links are not
        // extracted it must carry the refusal, and elsewhere its reason must be empty like the
        // others.
        const bool refusedLink =
            expected[i].second == Type::SymbolicLink && !extractsSymbolicLinks();
        EXPECT_EQ(
            entries[i].refusal,
            refusedLink ? "it is a symbolic link; symbolic links are not extracted on Windows" : "")
            << entries[i].name;
        EXPECT_TRUE(entries[i].hasModified) << entries[i].name;
        EXPECT_EQ(entries[i].modified, 1700000000) << entries[i].name;
    }
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_EQ(entries[2].linkTarget, "a.txt");
    EXPECT_EQ(entries[3].size, 0u);
    EXPECT_EQ(capture.allErrors(), "");
    // The archive is still alone in the folder, so listing has created nothing beside it.
    EXPECT_EQ(listTree(tmp.path()), std::vector<std::string>{"plain.zip"});
}

// The listing handed over entry by entry is the listing held whole, refusals and result alike.
TEST(Listing, EntriesHandedOverOneByOneAreTheListingHeldWhole)
{
    TempFolder tmp;
    const fs::path zip = tmp / "mixed.zip";
    writeZip(zip, {folder("sub/"), file("sub/a.txt", "hello"), symbolicLink("sub/l", "a.txt"),
                   file("secret.txt", "s"), file("b.txt", "bb")});
    markEncrypted(zip, "secret.txt");
    struct Case {
        std::vector<std::string> patterns;
        bool complete;
    };
    // A pattern that matches nothing makes the listing return false: "none" names no entry here,
    // though "*.txt" does. The entries that did match are still handed over, so false does not
    // mean an empty list.
    const Case cases[] = {{{}, true}, {{"sub/*"}, true}, {{"*.txt", "none"}, false}};
    for (const Case& c : cases) {
        // The cases have 0, 1 and 2 patterns, so the count tells them apart in a failure message.
        SCOPED_TRACE(c.patterns.size());
        ZorArchOptions options;
        options.patterns = c.patterns;
        Capture capture;
        ZorArchListing whole;
        EXPECT_EQ(listZipArchive(zip.string().c_str(), options, whole), c.complete);
        std::vector<ZorArchEntry> handed;
        // Starts with a value the archive does not have, so that a call which left the comment
        // untouched would fail the comparison with whole.comment.
        std::string comment = "stale";
        EXPECT_EQ(listZipArchive(zip.string().c_str(), options, comment,
                                 [&handed](const ZorArchEntry& entry) { handed.push_back(entry); }),
                  c.complete);
        EXPECT_EQ(comment, whole.comment);
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(handed.size(), whole.entries.size());
        ASSERT_FALSE(handed.empty());
        for (std::size_t i = 0; i < handed.size(); ++i) {
            const ZorArchEntry& a = handed[i];
            const ZorArchEntry& b = whole.entries[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.type, b.type) << a.name;
            EXPECT_EQ(a.size, b.size) << a.name;
            EXPECT_EQ(a.modified, b.modified) << a.name;
            EXPECT_EQ(a.linkTarget, b.linkTarget) << a.name;
            EXPECT_EQ(a.refusal, b.refusal) << a.name;
            EXPECT_EQ(a.crc, b.crc) << a.name;
        }
        const auto secret = std::find_if(handed.begin(), handed.end(), [](const ZorArchEntry& e) {
            return e.name == "secret.txt";
        });
        if (c.patterns.empty()) {
            ASSERT_NE(secret, handed.end());
            EXPECT_EQ(secret->refusal, "it is encrypted and no key was given");
        }
    }
}

// One archive in which exactly one entry must be refused. The test writes the entries, then runs
// tamper, then applies the patches, and looks for reason as a part of the refusal text. The last
// two members have defaults, so most rows leave them out.
struct RefusalCase {
    const char* label;
    std::vector<ZipEntry> entries;
    std::vector<std::pair<std::string, unsigned>> patches;      // modes the writer cannot write
    std::string refused;                                        // the one refused entry
    std::string reason;                                         // part of the reason
    bool windowsOnly = false;                                   // refused by Windows' rules
    std::function<void(const fs::path& zip)> tamper = nullptr;  // after writing
};

// GoogleTest prints the parameter with this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.label; }

class ListingRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The listing's reason must be the one extraction reports for the same entry.
TEST_P(ListingRefusal, MarksWhatExtractionRefusesWithTheSameReason)
{
    const RefusalCase& c = GetParam();
    // Where Windows' naming rules do not apply, these names are acceptable and the refusal the
    // case demands would not come.
    if (c.windowsOnly && !windowsNames())
        GTEST_SKIP() << "names follow POSIX rules here";
    // Masking with the type bits leaves the permissions out of the comparison.
    const bool links = std::any_of(c.entries.begin(), c.entries.end(), [](const ZipEntry& e) {
        return (e.mode & kTypeBits) == kSymbolicLinkType;
    });
    // On a system that refuses every link, the reason would be that rule and not the one the case
    // expects, such as "leaves the destination". Cases marked windowsOnly still run, since one of
    // them expects that very rule.
    if (!c.windowsOnly && links && !extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are refused whatever their target here";
    TempFolder tmp;
    const fs::path zip = tmp / "hostile.zip";
    std::vector<ZipEntry> entries = c.entries;
    // A harmless entry placed last shows that a refusal neither spreads to later entries nor cuts
    // the listing short.
    entries.push_back(file("fine.txt", "fine"));
    writeZip(zip, entries);
    // An empty std::function converts to false, so cases without a tamper step skip the call.
    if (c.tamper)
        c.tamper(zip);
    // These entries are written as plain files and changed afterwards: "dev" gets mode 020644,
    // which is the character device type 020000 with permissions 0644.
    for (const auto& [name, mode] : c.patches)
        patchCentralMode(zip, name, mode);

    Capture capture;
    const std::vector<ZorArchEntry> list = listed(zip);
    EXPECT_EQ(capture.allErrors(), "");
    // Stays empty both when the entry is missing from the list and when it is listed without a
    // refusal, so the one assertion after the loop catches either.
    std::string refusal;
    for (const ZorArchEntry& entry : list) {
        if (entry.name == c.refused)
            refusal = entry.refusal;
        else
            EXPECT_EQ(entry.refusal, "") << entry.name;
    }
    ASSERT_FALSE(refusal.empty()) << c.refused;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    EXPECT_EQ(list.back().name, "fine.txt");

    // Extraction's line about the entry says the same reason whole: "entry 'x' refused: it
    // ..." for what a rule refuses, "entry 'x' is ..." for what cannot be extracted.
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    const std::string entry = "entry '" + c.refused + "' ";
    // Either wording is accepted. For "it is encrypted and no key was given", substr(3) drops "it
    // " and the line searched for is "entry 'secret.txt' is encrypted and no key was given". The
    // rfind from position 0 matches only at the start of the text.
    const bool same =
        capture.allErrors().find(entry + "refused: " + refusal) != std::string::npos ||
        (refusal.rfind("it ", 0) == 0 &&
         capture.allErrors().find(entry + refusal.substr(3)) != std::string::npos);
    EXPECT_TRUE(same) << "listing: " << refusal << "\nextraction: " << capture.allErrors();
}

// Entries other than the refused one must be accepted, which gives some rows a second purpose: the
// link 'l' to "." is fine by itself and only the file beneath it is refused, and of README and
// ReadMe only the later one is. The encrypted row spells out false merely to reach the tamper
// member after it.
const RefusalCase kRefusals[] = {
    {"parent component", {file("../evil.txt", "x")}, {}, "../evil.txt", "'..'"},
    {"absolute name", {file("/tmp/evil.txt", "x")}, {}, "/tmp/evil.txt", "absolute"},
    {"link leaving", {symbolicLink("out", "../../etc")}, {}, "out", "leaves the destination"},
    {"absolute link", {symbolicLink("abs", "/etc/passwd")}, {}, "abs", "absolute"},
    {"through a link",
     {symbolicLink("l", "."), file("l/x.txt", "x")},
     {},
     "l/x.txt",
     "passes through the symbolic link 'l'"},
    {"character device", {file("dev", "")}, {{"dev", 020644}}, "dev", "character device"},
    {"block device", {file("blk", "")}, {{"blk", 060644}}, "blk", "block device"},
    {"socket", {file("sock", "")}, {{"sock", 0140644}}, "sock", "socket"},
    {"device name", {file("sub/Nul.txt", "x")}, {}, "sub/Nul.txt", "a device name", true},
    {"colon", {file("notes.txt:hidden", "x")}, {}, "notes.txt:hidden", "the character ':'", true},
    {"trailing dot", {file("dir./x", "x")}, {}, "dir./x", "ends in a dot", true},
    {"case clash",
     {file("README", "first"), file("ReadMe", "second")},
     {},
     "ReadMe",
     "differs only in case from the entry 'README'",
     true},
    {"symbolic link", {symbolicLink("l", "x")}, {}, "l", "not extracted on Windows", true},
    {"encrypted",
     {file("secret.txt", "hidden")},
     {},
     "secret.txt",
     "it is encrypted and no key was given",
     false,
     [](const fs::path& zip) { markEncrypted(zip, "secret.txt"); }},
};

// No name generator is given, so the tests are numbered by their position in the table, and
// inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Entries, ListingRefusal, ::testing::ValuesIn(kRefusals));

TEST(Listing, OverlappingEntriesMarkTheWholeArchiveAsExtractionRefusesIt)
{
    TempFolder tmp;
    const fs::path zip = tmp / "overlap.zip";
    writeOverlappingZip(zip, tmp.path());

    Capture capture;
    std::vector<ZorArchEntry> entries;
    // The return value is left unchecked; what counts here is that entries come back and each
    // carries the refusal.
    listZipEntries(zip.string().c_str(), entries);
    ASSERT_FALSE(entries.empty());
    for (const ZorArchEntry& entry : entries)
        EXPECT_EQ(entry.refusal.rfind("the whole archive is refused: its entries overlap", 0), 0u)
            << entry.name << ": " << entry.refusal;
    // Takes what follows the first ": ", so "the whole archive is refused: its entries overlap"
    // becomes "its entries overlap" plus whatever detail comes after. Extraction has to report
    // that same text.
    const std::string reason = entries[0].refusal.substr(entries[0].refusal.find(": ") + 2);
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    EXPECT_NE(capture.allErrors().find(reason), std::string::npos) << capture.allErrors();
}

// An entry the listing accepts is one that extraction writes, in archives where an earlier entry
// changes what a later one means.
TEST(Listing, AcceptsWhatExtractionWrites)
{
    if (!extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are refused whatever their target here";
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
    };
    // Order decides these cases. A file below the link 'l' would be refused, but here the folder
    // "l/" has taken the link's place before "l/f.txt" comes. In the last case the target holds a
    // single backslash.
    const Case cases[] = {
        {"a folder replaces a link", {symbolicLink("l", "."), folder("l/"), file("l/f.txt", "f")}},
        {"a file replaces a link", {symbolicLink("l", "."), file("l", "plain")}},
        {"a link through a backslash",
         {folder("d/"), file("d/t.txt", "t"), symbolicLink("s", "d\\t.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case keeps one extraction's files from satisfying the checks of
        // the next.
        TempFolder tmp;
        const fs::path zip = tmp / "order.zip";
        writeZip(zip, c.entries);
        Capture capture;
        const std::vector<ZorArchEntry> list = listed(zip);
        for (const ZorArchEntry& entry : list)
            EXPECT_EQ(entry.refusal, "") << entry.name;
        EXPECT_EQ(extractTo(zip, tmp / "dest"), 0) << capture.allErrors();
        for (const ZorArchEntry& entry : list) {
            // symlink_status does not follow a final link, so a link counts as written even if its
            // target does not exist.
            EXPECT_TRUE(fs::exists(fs::symlink_status(tmp / "dest" / entry.name))) << entry.name;
            // A link that stays is listed with the target it is written with.
            if (entry.type == ZorArchEntry::Type::SymbolicLink &&
                fs::is_symlink(tmp / "dest" / entry.name)) {
                // In the first two cases 'l' is listed as a link but is a folder or file on disk
                // by the end, so the is_symlink test passes over it and only 's' is compared.
                EXPECT_EQ(entry.linkTarget, fs::read_symlink(tmp / "dest" / entry.name).string());
            }
        }
    }
}

// Listing judges the names extraction writes: stripped ones, when components are stripped.
TEST(Listing, JudgesTheStrippedNamesExtractionWrites)
{
    TempFolder tmp;
    writeZip(tmp / "a.zip", {file("../a/b.txt", "b"), file("top/c.txt", "c")});
    ZorArchOptions strip;
    // With one component removed, "../a/b.txt" becomes "a/b.txt" and "top/c.txt" becomes "c.txt",
    // so the ".." is gone before the names are judged.
    strip.stripComponents = 1;
    std::vector<ZorArchEntry> entries;
    ASSERT_TRUE(listZipEntries((tmp / "a.zip").string().c_str(), strip, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "../a/b.txt");  // shown as stored
    EXPECT_EQ(entries[0].refusal, "");
    EXPECT_EQ(entries[1].refusal, "");
    Capture capture;
    EXPECT_EQ(
        zorarchiverExtract((tmp / "a.zip").string().c_str(), (tmp / "out").string().c_str(), strip),
        0)
        << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "out/a/b.txt"), "b");

    // The same archive listed without stripping shows that it was the option that made the first
    // entry acceptable. The call still returns true, because a refused entry does not make the
    // listing fail.
    std::vector<ZorArchEntry> whole;
    ASSERT_TRUE(listZipEntries((tmp / "a.zip").string().c_str(), whole));
    EXPECT_NE(whole[0].refusal, "");  // unstripped, it leaves the destination
}

TEST(Listing, MarksEncryptedEntries)
{
    TempFolder tmp;
    const fs::path zip = tmp / "secret.zip";
    // Here the writer really encrypts the data, whereas markEncrypted only sets the flags. Listing
    // has to succeed without a key and mark the entry.
    writeZip(zip, {file("secret.txt", "hidden")}, "zip:encryption=zipcrypt", "password");
    Capture capture;
    const std::vector<ZorArchEntry> entries = listed(zip);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].refusal.find("encrypted"), std::string::npos) << entries[0].refusal;
}

TEST(Listing, AnArchiveThatCannotBeReadIsReportedWithItsName)
{
    TempFolder tmp;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"garbage.zip", std::string(300, 'g')}, {"empty.zip", ""}};
    for (const Case& c : cases) {
        const fs::path zip = tmp / c.name;
        writeAll(zip, c.bytes);
        Capture capture;
        // Begins with one element, so finding the vector empty afterwards proves that the failed
        // call cleared it.
        std::vector<ZorArchEntry> entries(1);
        EXPECT_FALSE(listZipEntries(zip.string().c_str(), entries)) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
        // Fatal, because errors[0] is read next. The Capture is made anew for each case, so the
        // count does not include lines from the one before.
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find(zip.string() + ": "), std::string::npos)
            << capture.errors[0];
    }
    Capture capture;
    std::vector<ZorArchEntry> entries;
    EXPECT_FALSE(listZipEntries((tmp / "missing.zip").string().c_str(), entries));
    EXPECT_EQ(capture.errors.size(), 1u);
}

TEST(Listing, NamesComeAsStoredWithoutEscapes)
{
    TempFolder tmp;
    const fs::path zip = tmp / "names.zip";
    writeZip(zip, {file("line\nbreak.txt", "x")});
    Capture capture;
    const std::vector<ZorArchEntry> entries = listed(zip);
    ASSERT_EQ(entries.size(), 1u);
    // The line break arrives as a raw character, so code that prints names has to do its own
    // escaping.
    EXPECT_EQ(entries[0].name, "line\nbreak.txt");
}

TEST(Listing, DecoderVersionsAreNamed)
{
    // One line per library, "name version", the deflate decoder first; no libarchive.
    std::istringstream in(zorarchiverDecoderVersions());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        const std::size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        // The length is tested first, so the character after the blank is read only if there is
        // one. The cast is needed because isdigit is undefined for negative values.
        EXPECT_TRUE(line.size() > blank + 1 &&
                    std::isdigit(static_cast<unsigned char>(line[blank + 1])))
            << line;
        names.push_back(line.substr(0, blank));
    }
    // Fatal, because the range below reaches up to begin() + 4.
    ASSERT_GE(names.size(), 4u);
    EXPECT_TRUE(names[0] == "isa-l" || names[0] == "zlib") << names[0];
    // Covers positions 1 to 3 only, so further libraries may follow these without failing the
    // test.
    const std::vector<std::string> rest(names.begin() + 1, names.begin() + 4);
    EXPECT_EQ(rest, (std::vector<std::string>{"libbz2", "liblzma", "libzstd"}));
    for (const std::string& name : names)
        EXPECT_NE(name, "libarchive");
}

}  // namespace
