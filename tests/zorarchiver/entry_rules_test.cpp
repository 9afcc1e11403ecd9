// The judge's rules on names, link targets and encrypted entries, the plan's handling of names
// that say nothing, and the same verdicts reached through a test, an extraction and a listing.
#include "listed_archive.h"
#include "raw_zip.h"
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/engine/entry_rules.h>
#include <zorarchiver/engine/password.h>
#include <zorarchiver/engine/plan.h>

#include <gtest/gtest.h>

#include <iterator>

using namespace zortest;
using zorarchiver::EntryType;
using zorarchiver::Verdict;

namespace {

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string withNul(const char* before, const char* after)
{
    // The NUL is added as a single char. Inside a literal it would end the text when the const
    // char* is turned into a string, so withNul("a", "b") gives three bytes where "a\0b" would
    // give one.
    return std::string(before) + '\0' + after;
}

// The refusal of a component too long for this system, as the judge words it.
std::string tooLong(const std::string& shown, std::size_t bytes, std::size_t units)
{
    // Callers pass the length in both measures and the system running the test picks one: 256
    // bytes and 128 units read as "256 bytes" on POSIX and "128 UTF-16 units" on Windows. The
    // limit is 255 in either.
    const bool windows = windowsNames();
    const std::string unit = windows ? " UTF-16 units" : " bytes";
    return "its component '" + shown + "' is " + std::to_string(windows ? units : bytes) + unit +
           " long; names here take at most 255" + unit;
}

struct NameCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* label;
    std::string raw;
    std::string written;  // empty when refused
    std::string reason;   // the whole reason; empty when accepted
};

// Lets GoogleTest show a case by its label; without it, a failure would print the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.label; }

// Names that both sets of rules must judge alike. "./a//b/./" falls into the components ".", "a",
// "", "b", "." and "", and losing the dots and empties leaves "a/b". The 255 limit is for one
// component, not the whole name: 20,000 times "a/" and an "f" make 40,001 bytes and pass, while
// one component of 256 does not.
std::vector<NameCase> nameCases()
{
    return {
        {"backslash_separates", "a\\b", "a/b", ""},
        {"empty_and_dot_components_go", "./a//b/./", "a/b", ""},
        {"empty", "", "", "it has no name"},
        {"only_dots_and_slashes", ".//./", "", "it has no name"},
        {"nul_byte", withNul("a", "b"), "", "it holds a NUL byte"},
        // The system would see the name cut at the NUL, so no other rule can judge it.
        {"nul_byte_before_other_rules", withNul("/etc/", "x"), "", "it holds a NUL byte"},
        {"nul_byte_alone", std::string(1, '\0'), "", "it holds a NUL byte"},
        {"absolute", "/etc/passwd", "", "it is an absolute path"},
        {"drive", "C:x", "", "it names a drive"},
        {"dot_dot", "a/../b", "", "it leaves the destination (a '..' component)"},
        {"longest_component", std::string(255, 'n'), std::string(255, 'n'), ""},
        {"component_one_too_long", "d/" + std::string(256, 'n') + "/f", "",
         tooLong(std::string(32, 'n') + "...", 256, 256)},
        // Refused whole, a 65,535-byte component shows only its first bytes.
        {"component_of_a_whole_header", std::string(65535, 'x'), "",
         tooLong(std::string(32, 'x') + "...", 65535, 65535)},
        {"short_name_of_long_parts", repeated("a/", 20000) + "f", repeated("a/", 20000) + "f", ""},
    };
}

class NameRules : public testing::TestWithParam<NameCase> {};

TEST_P(NameRules, RefuseOrWriteTheName)
{
    const NameCase& c = GetParam();
    // The rules are passed in, so both sets run on any system. The wording of a too long component
    // does not follow this flag, though: tooLong asks windowsNames(), and the same reason is
    // expected in both passes.
    for (const bool windowsRules : {false, true}) {
        SCOPED_TRACE(windowsRules ? "Windows rules" : "POSIX rules");
        const zorarchiver::NameCheck check = zorarchiver::checkEntryName(c.raw, windowsRules);
        EXPECT_EQ(check.reason, c.reason);
        EXPECT_EQ(check.name, c.written);
        // nameless is set for this one refusal only, so that other code can tell a name that says
        // nothing from one that is forbidden.
        EXPECT_EQ(check.nameless, c.reason == "it has no name");
    }
}

INSTANTIATE_TEST_SUITE_P(Zorarchiver, NameRules, testing::ValuesIn(nameCases()),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.label);
                         });

// What counts is what the system counts: bytes on POSIX, UTF-16 units of the name on Windows.
TEST(ZorarchiverNameLength, IsCountedAsTheSystemCountsIt)
{
    const std::string e = "\xC3\xA9";             // é: two bytes, one UTF-16 unit
    const std::string face = "\xF0\x9F\x98\x80";  // four bytes, two UTF-16 units
    struct Case {
        std::string component;
        std::size_t bytes;
        std::size_t units;
    };
    // The cases sit on both sides of 255 in each measure. The first, 127 * 2 + 1 = 255 bytes,
    // passes everywhere; 128 times é is 256 bytes but 128 units, so only POSIX refuses it; 127
    // faces and an "n" are 255 units, the most Windows takes; 128 faces are too long for both.
    const Case cases[] = {{repeated(e, 127) + "n", 255, 128},
                          {repeated(e, 128), 256, 128},
                          {repeated(face, 64), 256, 128},
                          {repeated(face, 127) + "n", 509, 255},
                          {repeated(face, 128), 512, 256}};
    for (const Case& c : cases) {
        const std::size_t counted = windowsNames() ? c.units : c.bytes;
        // The "d/" in front makes the name two bytes longer than its component, so a check that
        // counted the whole name would refuse the first case. No rules are passed here, leaving
        // the function's own default.
        const zorarchiver::NameCheck check = zorarchiver::checkEntryName("d/" + c.component);
        if (counted <= 255) {
            EXPECT_EQ(check.reason, "") << counted;
            EXPECT_EQ(check.name, "d/" + c.component);
        } else {
            // Every character here starts at a multiple of its size, so 32 bytes cut none.
            EXPECT_EQ(check.reason, tooLong(c.component.substr(0, 32) + "...", c.bytes, c.units));
        }
    }
    // "n" then é: byte 32 is inside an é, so 31 bytes are shown.
    const std::string odd = "n" + repeated(e, 300);
    // 1 + 300 * 2 = 601 bytes and 1 + 300 = 301 units, so the name is refused whichever way it is
    // counted.
    EXPECT_EQ(zorarchiver::checkEntryName(odd).reason,
              tooLong(odd.substr(0, 31) + "...", 601, 301));
}

struct TargetCase {
    const char* link;
    std::string target;
    std::string reason;   // empty: accepted
    std::string written;  // the target as written, when accepted
};

TEST(ZorarchiverLinkTargets, StayInsideAndHoldNoNul)
{
    // A target is followed from the link's own folder. From "d/e/l", two steps up reach the
    // destination itself, so "../../x" stays inside, while from "l" a single ".." is already out.
    // "x/../../y" on "d/l" would by its text end at "y" inside the destination, yet it is refused
    // because ".." comes after a named folder. A NUL is shown as the four characters \x00, and is
    // reported ahead of the path being absolute.
    const TargetCase cases[] = {
        {"l", "a\\b", "", "a/b"},
        {"d/e/l", "../../x", "", "../../x"},
        {"l", "../x", "its link target '../x' leaves the destination", ""},
        {"d/l", "x/../../y", "its link target 'x/../../y' climbs back out of a folder", ""},
        {"l", "/etc", "its link target '/etc' is absolute", ""},
        {"l", "", "its link target is empty", ""},
        {"l", withNul("a", "b"), "its link target 'a\\x00b' holds a NUL byte", ""},
        {"l", withNul("", "/etc"), "its link target '\\x00/etc' holds a NUL byte", ""},
    };
    for (const TargetCase& c : cases) {
        // A copy, because checkLinkTarget rewrites its argument: "a\b" comes back as "a/b". The
        // rewritten text is compared only for accepted targets, so nothing is promised about it
        // after a refusal.
        std::string target = c.target;
        EXPECT_EQ(zorarchiver::checkLinkTarget(c.link, target), c.reason) << c.link;
        if (c.reason.empty()) {
            EXPECT_EQ(target, c.written);
        }
    }
}

// One step of a sequence: the entry given to the judge and the verdict it must draw at that point.
struct Judged {
    zorarchiver::Entry entry;
    Verdict::Kind kind;
    Verdict::Rule rule;
    std::string reason;
};

// Entries judged in order, each verdict as expected.
void judgeInOrder(zorarchiver::EntryJudge& judge, const std::vector<Judged>& sequence)
{
    // The judge remembers what earlier entries were, so the order of the sequence is part of the
    // test: the same name can be refused at one step and accepted at a later one.
    for (const Judged& j : sequence) {
        const Verdict verdict = judge.judge(j.entry);
        EXPECT_EQ(verdict.kind, j.kind) << "'" << j.entry.name << "': " << verdict.reason;
        EXPECT_EQ(verdict.rule, j.rule) << j.entry.name;
        EXPECT_EQ(verdict.reason, j.reason) << j.entry.name;
    }
}

const Verdict::Kind kAccept = Verdict::Kind::Accept;
const Verdict::Kind kSkip = Verdict::Kind::Skip;
const Verdict::Kind kRefuse = Verdict::Kind::Refuse;
const Verdict::Kind kFail = Verdict::Kind::Fail;

// Only a folder may name the destination itself: any other entry without a name is refused.
TEST(ZorarchiverJudge, AnEntryWithoutANameIsRefusedUnlessItIsTheDestinationFolder)
{
    // The skipped folders carry Rule::Name like the refused files but no reason, as there is
    // nothing to report. "a" followed by a NUL is not nameless, and its refusal names the NUL
    // instead.
    zorarchiver::EntryJudge judge;
    judgeInOrder(
        judge,
        {{listedEntry("", EntryType::Folder), kSkip, Verdict::Rule::Name, ""},
         {listedEntry("./", EntryType::Folder), kSkip, Verdict::Rule::Name, ""},
         {listedEntry("", EntryType::File), kRefuse, Verdict::Rule::Name, "it has no name"},
         {listedEntry("./", EntryType::File), kRefuse, Verdict::Rule::Name, "it has no name"},
         {listedEntry(withNul("a", ""), EntryType::File), kRefuse, Verdict::Rule::Name,
          "it holds a NUL byte"}});
}

TEST(ZorarchiverJudge, ALinkOnTheWayIsFoundAtAnyDepthUntilSomethingReplacesIt)
{
    // Where links are refused outright, the first step would already get another verdict and the
    // rest would mean nothing.
    if (!extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are refused here, wherever they lead";
    // 5,000 folders deep, 10,000 bytes, ending in a slash so that names can be added directly.
    const std::string deep = repeated("d/", 5000);
    // One judge sees all the steps. The link at "l" blocks "l/f" but not "l2/f", which shows that
    // whole components are matched and not just leading characters. A file accepted at "l" takes
    // the link's place, and "l/f" then passes. For "a/b/c" the link lies two levels above the
    // entry, and it stops blocking once "a" comes again as a folder.
    zorarchiver::EntryJudge judge;
    judgeInOrder(
        judge,
        {{listedEntry(deep + "l", EntryType::SymbolicLink, "x"), kAccept, Verdict::Rule::None, ""},
         {listedEntry(deep + "l/f", EntryType::File), kRefuse, Verdict::Rule::Link,
          "it passes through the symbolic link '" + deep + "l'"},
         {listedEntry(deep + "l2/f", EntryType::File), kAccept, Verdict::Rule::None, ""},
         {listedEntry(deep + "l", EntryType::File), kAccept, Verdict::Rule::None, ""},
         {listedEntry(deep + "l/f", EntryType::File), kAccept, Verdict::Rule::None, ""},
         {listedEntry("a", EntryType::SymbolicLink, "x"), kAccept, Verdict::Rule::None, ""},
         {listedEntry("a/b/c", EntryType::Folder), kRefuse, Verdict::Rule::Link,
          "it passes through the symbolic link 'a'"},
         {listedEntry("a", EntryType::Folder), kAccept, Verdict::Rule::None, ""},
         {listedEntry("a/b/c", EntryType::Folder), kAccept, Verdict::Rule::None, ""}});
}

// The judge lets encrypted entries through only when the caller can give a password, and never
// asks for it itself: that is for the reader of their data, when the first one is read.
TEST(ZorarchiverJudge, EncryptedEntriesNeedAPasswordOffered)
{
    zorarchiver::Entry secret = listedEntry("secret.txt", EntryType::File);
    secret.encrypted = true;
    const std::string refusal = "is encrypted and no key was given";
    int asked = 0;
    // A Password built without a callback must count the same as no pointer at all.
    const zorarchiver::Password none;
    const zorarchiver::Password offered([&asked](std::string& password) {
        ++asked;
        password = "pass";
        return true;
    });
    struct Case {
        const char* label;
        const zorarchiver::Password* password;
        Verdict::Kind kind;
        std::string reason;
    };
    const Case cases[] = {{"no password", nullptr, kFail, refusal},
                          {"none offered", &none, kFail, refusal},
                          {"offered", &offered, kAccept, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new judge for each case, so nothing remembered from the last one can affect the
        // verdict.
        zorarchiver::EntryJudge judge(c.password);
        judgeInOrder(
            judge, {{secret, c.kind,
                     c.reason.empty() ? Verdict::Rule::None : Verdict::Rule::Encrypted, c.reason}});
        // The other rules still come first.
        zorarchiver::Entry outside = secret;
        // The copy is still encrypted, so in the first two cases both rules apply, and the name's
        // refusal must win over the missing password's failure.
        outside.name = "../secret.txt";
        judgeInOrder(judge, {{outside, kRefuse, Verdict::Rule::Name,
                              "it leaves the destination (a '..' component)"}});
    }
    // Checked after all three cases: even where the password was offered and the entry accepted,
    // the callback must not have run.
    EXPECT_EQ(asked, 0);
}

// The kinds alone, in the archive's order, so that a whole plan can be compared with a short list.
std::vector<Verdict::Kind> kindsOf(const zorarchiver::Plan& plan)
{
    std::vector<Verdict::Kind> kinds;
    for (std::size_t i = 0; i < plan.verdicts.size(); ++i)
        kinds.push_back(plan.verdicts.kind(i));
    return kinds;
}

// Stripping may leave an entry with nothing, and then it is skipped unsaid; a name stored
// empty is the judge's to refuse, stripped or not.
TEST(ZorarchiverPlan, OnlyStrippingSkipsAnEntryUnsaid)
{
    // With one component stripped, "top/", "top/./" and "lone" have nothing left and are skipped,
    // while "top/a.txt" becomes "a.txt". The first entry is refused and the second skipped in both
    // cases, because their names were empty before any stripping.
    const ListedArchive archive(
        {listedEntry("", EntryType::File), listedEntry("./", EntryType::Folder),
         listedEntry("top/", EntryType::Folder), listedEntry("top/./", EntryType::Folder),
         listedEntry("lone", EntryType::File), listedEntry("top/a.txt", EntryType::File)});
    struct Case {
        unsigned strip;
        std::vector<Verdict::Kind> kinds;
    };
    const Case cases[] = {{0, {kRefuse, kSkip, kAccept, kAccept, kAccept, kAccept}},
                          {1, {kRefuse, kSkip, kSkip, kSkip, kSkip, kAccept}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        ZorArchOptions options;
        options.stripComponents = c.strip;
        zorarchiver::Selection selection(options);
        const zorarchiver::Plan plan = zorarchiver::planOf(archive, selection, nullptr);
        EXPECT_EQ(kindsOf(plan), c.kinds);
        // A verdict is read back together with the archive, which supplies the entry's name that
        // the stored form may refer to.
        EXPECT_EQ(plan.verdicts.at(0, archive).reason, "it has no name");
        EXPECT_EQ(plan.verdicts.at(plan.verdicts.size() - 1, archive).name,
                  c.strip == 0 ? "top/a.txt" : "a.txt");
    }
}

// The plan keeps most verdicts as a stretch of the entry's own name; every verdict must come
// back whole, whether its name is such a stretch or not.
TEST(ZorarchiverPlan, VerdictsComeBackAsTheyWereGiven)
{
    // Builds a verdict field by field, so that each row of the table can state all five, even
    // pairs the judge itself might not give.
    const auto verdict = [](Verdict::Kind kind, Verdict::Rule rule, const char* name,
                            const char* target, const char* reason) {
        Verdict made;
        made.kind = kind;
        made.rule = rule;
        made.name = name;
        made.target = target;
        made.reason = reason;
        return made;
    };
    const Verdict::Rule kNone = Verdict::Rule::None;
    struct Case {
        const char* entryName;
        Verdict verdict;
    };
    // For "top/docs/a.txt" the name "docs/a.txt" is the ten characters from offset 4, and for
    // "top/docs/" the four from the same place. "a/b" appears nowhere in "./a//b", so that name
    // has to be kept in full. Targets and reasons must also come back, and so must a skip with
    // nothing in it.
    const Case cases[] = {
        {"docs/a.txt", verdict(kAccept, kNone, "docs/a.txt", "", "")},
        {"top/docs/a.txt", verdict(kAccept, kNone, "docs/a.txt", "", "")},  // stripped
        {"top/docs/", verdict(kAccept, kNone, "docs", "", "")},             // a folder
        {"a/", verdict(kAccept, kNone, "a", "", "")},
        {"./a//b", verdict(kAccept, kNone, "a/b", "", "")},  // not a stretch of the name
        {"a\\b", verdict(kAccept, kNone, "a/b", "", "")},
        {"b", verdict(kAccept, kNone, "ab", "", "")},  // longer than the entry's name
        {"l", verdict(kAccept, kNone, "l", "t/x", "")},
        {"../x", verdict(kRefuse, Verdict::Rule::Name, "", "", "it leaves the destination")},
        {"s", verdict(kFail, Verdict::Rule::Encrypted, "", "", "is encrypted")},
        {"skipped/", verdict(kSkip, kNone, "", "", "")},
        {"", verdict(kSkip, Verdict::Rule::Name, "", "", "")},
    };
    zorarchiver::Verdicts verdicts;
    // All verdicts are added before any is read, so one that disturbed its neighbours would be
    // noticed. The name given here must be given again to at(), because a stretch only makes sense
    // within the same text.
    for (const Case& c : cases)
        verdicts.add(c.verdict, c.entryName);
    // An ASSERT, because the loop below reads by index and must not go past what was stored.
    ASSERT_EQ(verdicts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entryName);
        const Verdict back = verdicts.at(i, c.entryName);
        EXPECT_EQ(verdicts.kind(i), c.verdict.kind);
        EXPECT_EQ(back.kind, c.verdict.kind);
        EXPECT_EQ(back.rule, c.verdict.rule);
        EXPECT_EQ(back.name, c.verdict.name);
        EXPECT_EQ(back.target, c.verdict.target);
        EXPECT_EQ(back.reason, c.verdict.reason);
    }
}

TEST(ZorarchiverPlan, EncryptedEntriesAreAcceptedWhenAPasswordIsOffered)
{
    zorarchiver::Entry secret = listedEntry("secret.txt", EntryType::File);
    secret.encrypted = true;
    const ListedArchive archive({secret});
    // The callback would give nothing if asked, and the plan still accepts the entry: what counts
    // at this stage is that a password is offered, not what the callback returns.
    const zorarchiver::Password offered([](std::string&) { return false; });
    zorarchiver::Selection selection;
    EXPECT_EQ(kindsOf(zorarchiver::planOf(archive, selection, nullptr)),
              std::vector<Verdict::Kind>{kFail});
    EXPECT_EQ(kindsOf(zorarchiver::planOf(archive, selection, &offered)),
              std::vector<Verdict::Kind>{kAccept});
}

// A zip whose entries are a name stored empty, the destination's own folder and a file.
std::string zipWithAnEmptyName()
{
    testing_support::RawZip zip;
    zip.file("", "data");
    // This entry is written in two steps, the data first and then its directory record, which
    // needs the offset that addFile returned.
    const std::uint64_t at = zip.addFile("./", "");
    zip.addCentral("./", at, 0);
    zip.file("ok.txt", "ok");
    return zip.finish();
}

// What the judge refuses, a test, an extraction and a listing refuse alike.
TEST(ZorarchiverJudge, TestExtractionAndListingRefuseTheSameNames)
{
    TempFolder tmp;
    writeAll(tmp / "empty.zip", zipWithAnEmptyName());
    writeZip(tmp / "long.zip", {file(std::string(300, 'n'), "data"), file("ok.txt", "ok")});
    struct Case {
        const char* zip;
        std::string error;
        std::string listed;
    };
    // The message names the entry whole, all 300 characters, while the reason inside it shows only
    // the component's first 32. A listing gives the reason alone, without the "entry ... refused"
    // around it.
    const Case cases[] = {{"empty.zip", "entry '' refused: it has no name", "it has no name"},
                          {"long.zip",
                           "entry '" + std::string(300, 'n') +
                               "' refused: " + tooLong(std::string(32, 'n') + "...", 300, 300),
                           tooLong(std::string(32, 'n') + "...", 300, 300)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        const std::string zip = (tmp / c.zip).string();
        {
            // Each run has its own block and its own Capture, so the count of errors concerns that
            // run alone.
            ZorArchOptions options;
            options.mode = ZorArchOptions::Mode::Test;
            Capture capture;
            EXPECT_NE(zorarchiverExtract(zip.c_str(), nullptr, options), 0);
            ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
            EXPECT_NE(capture.errors[0].find(c.error), std::string::npos) << capture.errors[0];
            ASSERT_FALSE(capture.output.empty());
            // Only "ok.txt" is counted, with its two bytes. Neither the refused entry nor the
            // skipped "./" folder enters the total, so both archives end with the same line.
            EXPECT_EQ(capture.output.back(),
                      "1 entry, 2 bytes tested; 1 error: extraction would fail\n");
        }
        {
            Capture capture;
            EXPECT_NE(
                zorarchiverExtract(zip.c_str(), (tmp / "out").string().c_str(), ZorArchOptions()),
                0);
            ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
            EXPECT_NE(capture.errors[0].find(c.error), std::string::npos) << capture.errors[0];
            // A refusal does not stop the extraction: the good entry is still written, and the
            // call reports failure all the same.
            EXPECT_EQ(listTree(tmp / "out"), std::vector<std::string>{"ok.txt"});
            // Both archives extract to this folder, so it is removed to keep the first one's
            // "ok.txt" from passing for the second's.
            fs::remove_all(tmp / "out");
        }
        std::vector<ZorArchEntry> entries;
        Capture capture;
        // The listing itself succeeds; a refused entry stays in it and carries its reason, while
        // the last one, "ok.txt", has an empty refusal.
        ASSERT_TRUE(listZipEntries(zip.c_str(), ZorArchOptions(), entries)) << capture.allErrors();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front().refusal, c.listed);
        EXPECT_EQ(entries.back().refusal, "");
    }
}

TEST(ZorarchiverJudge, AListingMarksEncryptedEntriesOnlyWithoutAPassword)
{
    TempFolder tmp;
    const fs::path zip = tmp / "secret.zip";
    writeZip(zip, {file("secret.txt", "hidden")}, "zip:encryption=zipcrypt", "password");
    ZorArchOptions options;
    Capture capture;
    std::vector<ZorArchEntry> entries;
    // A zip's directory is not encrypted by this method, so the entry can be listed without the
    // password and is only marked.
    ASSERT_TRUE(listZipEntries(zip.string().c_str(), options, entries)) << capture.allErrors();
    ASSERT_EQ(entries.size(), 1u);
    // The judge's own reason begins at "is encrypted"; the listing puts "it" in front to make it
    // read as a sentence.
    EXPECT_EQ(entries[0].refusal, "it is encrypted and no key was given");
    options.password = [](std::string& password) {
        password = "password";
        return true;
    };
    ASSERT_TRUE(listZipEntries(zip.string().c_str(), options, entries)) << capture.allErrors();
    // The same vector is passed a second time, so a size of 1 also shows that a listing replaces
    // what it held and does not add to it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].refusal, "");
}

}  // namespace
