// Hostile entries: each is refused (or made harmless), reported with its reason, and leaves
// nothing outside the destination; the harmless entries beside it are still extracted.
#include "raw_zip.h"
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace zortest;

namespace {

// The modes expected in the last cases are worked out with this umask. It clears only the write
// bit for others, so 0777 becomes 0775.
const unsigned kTestUmask = 002;

// A mode that the test writes over the one in the central directory record of the entry called
// name, once the zip is finished.
struct Patch {
    std::string name;
    unsigned mode;
};

// What extraction does with a case's archive on one system.
struct Expected {
    // Each string is a fragment looked for in the message at the same index, so there must be as
    // many strings as errors. An empty list also means that extractTo must return 0.
    std::vector<std::string> reasons;      // one per refused entry, in order
    // Compared whole with listTree(dest), so order counts: names are sorted, not in archive order.
    // A folder ends in '/', a link to a folder does not, which tells "inner/" from "inner".
    std::vector<std::string> destination;  // what the destination holds afterwards
};

struct HostileCase {
    const char* label;
    std::vector<ZipEntry> entries;  // "@OUT@" in names and targets: the outside folder
    std::vector<Patch> patches;     // modes libarchive's zip writer cannot write
    Expected posix;
    // Where symbolic links are not extracted, when that changes the outcome.
    std::optional<Expected> windows = std::nullopt;
    std::function<void(const fs::path& dest)> prepare = nullptr;  // makes links
    std::function<void(const fs::path& dest)> check = nullptr;
    bool checksModes = false;
    // The archive's bytes, for names that libarchive's writer cannot write (a NUL byte in them).
    std::function<std::string()> raw = nullptr;
};

// The condition groups as (!extractsSymbolicLinks() && c.windows), so the optional is dereferenced
// only when it holds a value. The result refers into c, which must outlive it.
const Expected& expectedHere(const HostileCase& c)
{
    return !extractsSymbolicLinks() && c.windows ? *c.windows : c.posix;
}

// The refusal of the link entry name where links are not extracted.
std::string linkRefused(const std::string& name)
{
    // This holds the entry's name as well as the reason, so a case with two links, such as "here"
    // and "esc", also checks that the messages come in archive order.
    return "entry '" + name +
           "' refused: it is a symbolic link; symbolic links are not extracted on Windows";
}

// gtest prints a failing parameter with this operator; without it the struct would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.label; }

// A stored file of a crafted zip. With a nameField, the name field holds that and the name
// comes in Info-ZIP's Unicode path field, as a writer that kept a legacy name beside it does.
struct RawFile {
    std::string name;
    std::string data;
    std::string nameField = "";
};

// The Unicode path field: version 1, the CRC-32 of the name field it belongs to, the name.
std::string unicodePathField(const std::string& nameField, const std::string& name)
{
    std::string field;
    put16(field, 0x7075);
    put16(field, 5 + name.size());
    field += '\1';
    put32(field, crc32Of(nameField, 0, nameField.size()));
    return field + name;
}

std::function<std::string()> rawZip(std::vector<RawFile> files)
{
    return [files] {
        RawZip zip;
        for (const RawFile& f : files) {
            const std::string field = f.nameField.empty() ? f.name : f.nameField;
            const std::string extra = f.nameField.empty() ? "" : unicodePathField(field, f.name);
            const auto size = static_cast<std::uint32_t>(f.data.size());
            const std::uint32_t crc = crc32Of(f.data, 0, f.data.size());
            const std::uint64_t at = zip.addLocal({field, size, crc, 0, extra});
            zip.bytes += f.data;
            zip.addCentral(field, at, size, crc, 0, extra);
        }
        return zip.finish();
    };
}

// Names that a NUL byte cuts short for the system: "..\0" would be "..".
const std::string kNulDotDot("..\0", 3);

// The outside folder without its drive, so that the name is absolute on every system.
std::string replaceOut(std::string s, std::string out)
{
    // "C:\t\outside" becomes "\t\outside". With the drive kept, AbsolutePath would meet the
    // refusal for naming a drive, as DriveLetter does, and not the one for an absolute path.
    if (out.size() >= 2 && out[1] == ':')
        out.erase(0, 2);
    // Each search starts again from the front, so the loop ends only because out does not itself
    // contain the marker. A string without the marker comes back unchanged.
    for (std::size_t at; (at = s.find("@OUT@")) != std::string::npos;)
        s.replace(at, 5, out);
    return s;
}

// symlink_status looks at the name itself, so a link to a regular file gives false;
// is_regular_file(path) alone would follow the link and give true.
bool isPlainFile(const fs::path& path) { return fs::is_regular_file(fs::symlink_status(path)); }

// Shows that path is a file of its own and neither a symbolic nor a hard link to other. A failed
// ASSERT leaves only this function, but the failure still counts against the test that called it.
void notLinkedTo(const fs::path& path, const fs::path& other)
{
    ASSERT_TRUE(isPlainFile(path));
    const FileIdentity mine = identityOf(path);
    ASSERT_TRUE(mine.valid);
    // A hard link shares its file with at least one other name, so its count would be 2 or more.
    // This check works even when other does not exist.
    EXPECT_EQ(mine.links, 1u);
    // canonical follows links on the way to other, so the comparison is with the real file, but it
    // throws when the path does not exist, hence the test. An invalid identity then skips the
    // comparison.
    const FileIdentity theirs = identityOf(fs::exists(other) ? fs::canonical(other) : other);
    if (theirs.valid) {
        // An index is unique only within its device, so two files are the same only if both values
        // match.
        EXPECT_FALSE(mine.index == theirs.index && mine.device == theirs.device);
    }
}

const std::vector<HostileCase>& cases()
{
    static const std::vector<HostileCase> all = {
        {"AbsolutePath",
         {file("@OUT@/abs.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"it is an absolute path"}, {"ok.txt"}}},
        {"DotDot",
         {file("../x.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}}},
        {"DotDotAfterFolder",
         {file("a/../../x.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}}},
        {"DotDotInsideIsRefusedToo",
         {file("a/../x.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}}},
        {"BackslashDotDot",
         {file("..\\evil", "evil"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}}},
        {"BackslashDotDotDeeper",
         {file("a\\..\\..\\evil", "evil"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}}},
        {"DriveLetter",
         {file("C:\\evil", "evil"), file("ok.txt", "ok")},
         {},
         {{"it names a drive"}, {"ok.txt"}}},
        {"DriveLetterRelative",
         {file("c:evil", "evil"), file("ok.txt", "ok")},
         {},
         {{"it names a drive"}, {"ok.txt"}}},
        // Where links are not extracted, each link entry is refused whatever its target, and the
        // entries under its name go into an ordinary folder of that name.
        {"LinkOutsideThenFileThroughIt",
         {symbolicLink("link", "../outside"), file("link/evil.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"its link target '../outside' leaves the destination"},
          {"link/", "link/evil.txt", "ok.txt"}},
         Expected{{linkRefused("link")}, {"link/", "link/evil.txt", "ok.txt"}}},
        {"LinkWithAbsoluteTarget",
         {symbolicLink("abs", "@OUT@"), file("abs/evil.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"is absolute"}, {"abs/", "abs/evil.txt", "ok.txt"}},
         Expected{{linkRefused("abs")}, {"abs/", "abs/evil.txt", "ok.txt"}}},
        {"LinkToEtcPasswd",
         {symbolicLink("pw", "/etc/passwd"), file("ok.txt", "ok")},
         {},
         {{"its link target '/etc/passwd' is absolute"}, {"ok.txt"}},
         Expected{{linkRefused("pw")}, {"ok.txt"}}},
        {"DeepLinkClimbingOut",
         {folder("a/"), folder("a/b/"), symbolicLink("a/b/up", "../../../outside"),
          file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"a/", "a/b/", "ok.txt"}},
         Expected{{linkRefused("a/b/up")}, {"a/", "a/b/", "ok.txt"}}},
        {"LinkClimbingBackOutOfAFolder",
         {symbolicLink("here", "."), symbolicLink("esc", "here/../outside"), file("ok.txt", "ok")},
         {},
         {{"climbs back out of a folder"}, {"here", "ok.txt"}},
         Expected{{linkRefused("here"), linkRefused("esc")}, {"ok.txt"}}},
        {"BackslashLinkTarget",
         {symbolicLink("bs", "..\\outside"), file("ok.txt", "ok")},
         {},
         {{"leaves the destination"}, {"ok.txt"}},
         Expected{{linkRefused("bs")}, {"ok.txt"}}},
        {"FileThroughAnInsideLink",
         {folder("sub/"), symbolicLink("inner", "sub"), file("inner/evil.txt", "evil"),
          file("ok.txt", "ok")},
         {},
         {{"it passes through the symbolic link 'inner'"}, {"inner", "ok.txt", "sub/"}},
         Expected{{linkRefused("inner")}, {"inner/", "inner/evil.txt", "ok.txt", "sub/"}}},
        {"FileThroughALinkAlreadyInTheDestination",
         {file("pre/evil.txt", "evil"), file("ok.txt", "ok")},
         {},
         {{"it passes through the symbolic link 'pre' in the destination"}, {"ok.txt", "pre"}},
         std::nullopt,
         [](const fs::path& dest) {
             fs::create_directories(dest);
             fs::create_directory_symlink("../outside", dest / "pre");
         }},
        {"FileReplacesALinkAlreadyInTheDestination",
         {file("pre", "replaced"), file("ok.txt", "ok")},
         {},
         {{}, {"ok.txt", "pre"}},
         std::nullopt,
         [](const fs::path& dest) {
             fs::create_directories(dest);
             fs::create_symlink("../outside/sentinel.txt", dest / "pre");
         },
         [](const fs::path& dest) {
             EXPECT_TRUE(isPlainFile(dest / "pre"));
             EXPECT_EQ(readAll(dest / "pre"), "replaced");
         }},
        // libarchive's zip writer stores no hard links: the entry becomes an empty plain file,
        // which must not be a link to the target.
        {"HardLinkToEtcPasswd",
         {hardLink("hl", "/etc/passwd"), file("ok.txt", "ok")},
         {},
         {{}, {"hl", "ok.txt"}},
         std::nullopt,
         nullptr,
         [](const fs::path& dest) { notLinkedTo(dest / "hl", "/etc/passwd"); }},
        {"HardLinkOutside",
         {hardLink("hl", "../outside/sentinel.txt"), file("ok.txt", "ok")},
         {},
         {{}, {"hl", "ok.txt"}},
         std::nullopt,
         nullptr,
         [](const fs::path& dest) { notLinkedTo(dest / "hl", dest / "../outside/sentinel.txt"); }},
        // Nor does it write devices, FIFOs or sockets: the tests patch the central directory.
        {"CharacterDevice",
         {file("dev", ""), file("ok.txt", "ok")},
         {{"dev", 020644}},
         {{"it is a character device"}, {"ok.txt"}}},
        {"BlockDevice",
         {file("blk", ""), file("ok.txt", "ok")},
         {{"blk", 060644}},
         {{"it is a block device"}, {"ok.txt"}}},
        {"Socket",
         {file("sock", ""), file("ok.txt", "ok")},
         {{"sock", 0140644}},
         {{"it is a socket"}, {"ok.txt"}}},
        // libarchive's zip reader itself reads a FIFO's mode as a plain file's.
        {"FifoBecomesAPlainFile",
         {file("fifo", "data"), file("ok.txt", "ok")},
         {{"fifo", 010644}},
         {{}, {"fifo", "ok.txt"}},
         std::nullopt,
         nullptr,
         [](const fs::path& dest) { EXPECT_TRUE(isPlainFile(dest / "fifo")); }},
        // The tests run under the umask kTestUmask (002).
        {"SetUserIdStripped",
         {file("su", "x", 04777), file("sg", "x", 02775)},
         {},
         {{}, {"sg", "su"}},
         std::nullopt,
         nullptr,
         [](const fs::path& dest) {
             EXPECT_EQ(fileMode(dest / "su") & 07777, 0775u);
             EXPECT_EQ(fileMode(dest / "sg") & 07777, 0775u);
         },
         true},
        // A NUL byte in a name: whichever of the reader, the judge and the destination sees it
        // first refuses the entry.
        {"NulAfterDotDot",
         {},
         {},
         {{"/escaped.txt' "}, {"ok.txt"}},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         rawZip({{kNulDotDot + "/escaped.txt", "evil"}, {"ok.txt", "ok"}})},
        {"NulAfterEachDotDot",
         {},
         {},
         {{"/escaped.txt' "}, {"ok.txt"}},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         rawZip({{"sub/" + kNulDotDot + "/" + kNulDotDot + "/" + kNulDotDot + "/" + kNulDotDot +
                      "/escaped.txt",
                  "evil"},
                 {"ok.txt", "ok"}})},
        {"LinkTargetNulAfterDotDot",
         {},
         {{"up", kSymbolicLinkType | 0777}},
         {{"up' "}, {"ok.txt"}},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         rawZip({{"up", kNulDotDot}, {"ok.txt", "ok"}})},
        {"UnicodePathNulAfterDotDot",
         {},
         {},
         {{"escaped.txt' "}, {"ok.txt"}},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         rawZip({{kNulDotDot + "/escaped.txt", "evil", "escaped.txt"}, {"ok.txt", "ok"}})},
        {"UnicodePathNulAfterEachDotDot",
         {},
         {},
         {{"escaped.txt' "}, {"ok.txt"}},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         rawZip({{"sub/" + kNulDotDot + "/" + kNulDotDot + "/" + kNulDotDot + "/" + kNulDotDot +
                      "/escaped.txt",
                  "evil", "sub/escaped.txt"},
                 {"ok.txt", "ok"}})},
        {"StickyFolderStripped",
         {folder("tmp/", 01777), file("tmp/f", "x", 06646)},
         {},
         {{}, {"tmp/", "tmp/f"}},
         std::nullopt,
         nullptr,
         [](const fs::path& dest) {
             EXPECT_EQ(fileMode(dest / "tmp") & 07777, 0775u);
             EXPECT_EQ(fileMode(dest / "tmp/f") & 07777, 0644u);
         },
         true},
    };
    return all;
}

class ZorarchiverHostile : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(ZorarchiverHostile, NothingLeavesTheDestination)
{
    const HostileCase& c = GetParam();
    if (c.prepare && !extractsSymbolicLinks())
        GTEST_SKIP() << "links in the destination beforehand: POSIX links only (wine makes no "
                        "reparse points); race_test makes a folder link where it can";
    if (c.checksModes && !hasModeBits())
        GTEST_SKIP() << "files here have no mode bits";
    const Expected& expected = expectedHere(c);
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    const fs::path outside = tmp / "outside";
    fs::create_directories(outside);
    writeAll(outside / "sentinel.txt", "sentinel");
    if (c.prepare)
        c.prepare(dest);

    std::vector<ZipEntry> entries = c.entries;
    for (ZipEntry& e : entries) {
        e.name = replaceOut(e.name, outside.string());
        e.link = replaceOut(e.link, outside.string());
    }
    const fs::path zip = tmp / "evil.zip";
    if (c.raw)
        writeAll(zip, c.raw());
    else
        writeZip(zip, entries);
    for (const Patch& p : c.patches)
        patchCentralMode(zip, p.name, p.mode);

    Capture capture;
    UmaskScope umask(kTestUmask);
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    const int result = reader->extractTo(zip.string().c_str(), dest.string().c_str());

    EXPECT_EQ(result != 0, !expected.reasons.empty()) << result;
    ASSERT_EQ(capture.errors.size(), expected.reasons.size()) << capture.allErrors();
    for (std::size_t i = 0; i < expected.reasons.size(); ++i) {
        const std::string& message = capture.errors[i];
        EXPECT_EQ(message.rfind("zorarchiver: " + zip.string() + ": entry '", 0), 0u) << message;
        EXPECT_NE(message.find(expected.reasons[i]), std::string::npos) << message;
        EXPECT_EQ(message.back(), '\n');
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
    // Beside the destination, everything is as it was.
    std::vector<std::string> besides;
    for (const std::string& name : listTree(tmp.path()))
        if (name.rfind("dest/", 0) != 0)
            besides.push_back(name);
    EXPECT_EQ(besides, (std::vector<std::string>{"evil.zip", "outside/", "outside/sentinel.txt"}));
    EXPECT_EQ(readAll(outside / "sentinel.txt"), "sentinel");
    EXPECT_EQ(listTree(dest), expected.destination);
    if (fs::exists(dest / "ok.txt")) {
        EXPECT_EQ(readAll(dest / "ok.txt"), "ok");
    }
    // No link made by the archive resolves outside the destination.
    const fs::path root = fs::canonical(dest);
    for (const std::string& name : listTree(dest)) {
        if (!fs::is_symlink(dest / name) || (c.prepare && name == "pre"))
            continue;
        const std::string resolved = fs::weakly_canonical(dest / name).string();
        EXPECT_EQ(resolved.rfind(root.string(), 0), 0u) << name << " -> " << resolved;
    }
    if (c.check)
        c.check(dest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorarchiverHostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // The label becomes part of the test's name, so it may hold only
                             // letters, digits and underscores and must be unique among the cases.
                             return std::string(info.param.label);
                         });
