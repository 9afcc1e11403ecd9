// The destination's own line against names that leave it: whatever the judge lets through, each
// operation of the write seam refuses a '..', an absolute name, an empty one or one holding a
// NUL byte before it touches anything, by one-call resolution, by the walk and without unnamed
// files alike.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/destination/destination.h>

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;
using zorarchiver::DestinationOptions;
using zorarchiver::DestinationRoot;
using zorarchiver::WriteFailure;

namespace {

struct Name {
    const char* label;
    std::string name;
};

// Names the judge refuses; the destination must refuse them again on its own.
std::vector<Name> unsafeNames()
{
    std::vector<Name> names = {
        {"DotDot", ".."},
        {"DotDotFirst", "../x"},
        {"DotDotDeeper", "a/../../x"},
        {"DotDotBeforeNul", std::string("..\0/x", 5)},
        {"NulLeaf", std::string("a/\0", 3)},
        {"NulInsideALeaf", std::string("x\0/../../y", 10)},
        {"Absolute", "/etc/x"},
        {"Empty", ""},
        {"Dot", "."},
        {"DotInside", "a/./x"},
        {"EmptyComponent", "a//x"},
    };
    if (windowsNames()) {
        const std::vector<Name> windows = {
            {"BackslashDotDot", "..\\x"}, {"BackslashDotDotDeeper", "a\\..\\..\\x"},
            {"Drive", "C:\\x"},           {"DriveRelative", "C:x"},
            {"LongPath", "\\\\?\\C:\\x"}, {"Unc", "\\\\server\\share\\x"},
            {"LeadingBackslash", "\\x"},  {"DotsAndBlanks", "a/.. /x"},
        };
        names.insert(names.end(), windows.begin(), windows.end());
    }
    return names;
}

struct Method {
    const char* label;
    DestinationOptions options;
};

std::ostream& operator<<(std::ostream& os, const Method& m) { return os << m.label; }

void expectUnsafe(const WriteFailure& failure, const std::string& name, const char* operation)
{
    EXPECT_EQ(failure.kind, WriteFailure::Kind::UnsafeName) << operation;
    EXPECT_EQ(failure.where, name) << operation;
    EXPECT_FALSE(failure.reason.empty()) << operation;
}

// The destination two levels down, so that "a/../../x" would still land in the temporary folder.
class DestinationNames : public ::testing::TestWithParam<Method> {
protected:
    void SetUp() override
    {
        fs::create_directories(dest_);
        writeAll(tmp_ / "sentinel.txt", "sentinel");
        zorarchiver::RootFailure failure;
        root_ = DestinationRoot::open(dest_.string(), failure, GetParam().options);
        ASSERT_TRUE(root_) << failure.describe(dest_.string());
    }

    TempFolder tmp_;
    const fs::path parent_ = tmp_ / "parent";
    const fs::path dest_ = parent_ / "dest";
    std::unique_ptr<DestinationRoot> root_;
};

}  // namespace

TEST_P(DestinationNames, EveryOperationRefusesANameThatLeaves)
{
    const std::vector<std::string> before = listTree(tmp_.path());
    const unsigned parentMode = fileMode(parent_);
    const std::int64_t parentModified = modifiedSeconds(parent_);
    zorarchiver::EntryTimes old;
    old.modifiedSet = true;
    old.modifiedSeconds = 86400;
    for (const Name& n : unsafeNames()) {
        SCOPED_TRACE(n.label);
        expectUnsafe(root_->makeFolder(n.name), n.name, "makeFolder");
        zorarchiver::NewFile file;
        expectUnsafe(root_->startFile(n.name, 0644, file), n.name, "startFile");
        expectUnsafe(root_->makeSymbolicLink(n.name, "target", old), n.name, "makeSymbolicLink");
        expectUnsafe(root_->finishFolder(n.name, 0700, old), n.name, "finishFolder");
        EXPECT_FALSE(root_->holdsOtherThanFolder(n.name));
    }
    // Refused before any system call: nothing made, inside or out, and the parent untouched.
    EXPECT_EQ(listTree(tmp_.path()), before);
    EXPECT_TRUE(listTree(dest_).empty());
    EXPECT_EQ(fileMode(parent_), parentMode);
    EXPECT_EQ(modifiedSeconds(parent_), parentModified);
    EXPECT_EQ(readAll(tmp_ / "sentinel.txt"), "sentinel");
}

// A target cut short at its NUL byte would be another target: "..\0" would be "..".
TEST_P(DestinationNames, ALinkTargetHoldingANulByteIsRefused)
{
    for (const std::string& target :
         {std::string("..\0", 3), std::string("in\0/../..", 9), std::string("\0", 1)}) {
        const WriteFailure failure = root_->makeSymbolicLink("link", target, {});
        EXPECT_EQ(failure.kind, WriteFailure::Kind::UnsafeName);
        EXPECT_EQ(failure.reason, "its link target holds a NUL byte");
    }
    EXPECT_TRUE(listTree(dest_).empty());
}

// Dots that are part of a name are no '..': the check refuses components, not characters.
TEST_P(DestinationNames, NamesThatOnlyLookLikeDotDotAreWritten)
{
    std::vector<std::string> names = {"..x", "x..y", ".hidden", "a/..b/c..d", "a/...b/f"};
    if (!windowsNames())
        names.push_back("..\\x");  // one plain name here, backslash and all
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        {
            // Closed before it is read: Windows keeps others out of a file open to be deleted.
            zorarchiver::NewFile file;
            ASSERT_FALSE(root_->startFile(name, 0644, file));
            ASSERT_FALSE(file.write("ok", 2, 0));
            ASSERT_FALSE(file.place({}));
        }
        EXPECT_EQ(readAll(dest_ / fs::u8path(name)), "ok");
    }
    EXPECT_FALSE(root_->makeFolder("...d"));
    EXPECT_FALSE(root_->finishFolder("...d", 0755, {}));
    EXPECT_TRUE(fs::is_directory(dest_ / "...d"));
    std::vector<std::string> besides;
    for (const std::string& name : listTree(tmp_.path()))
        if (name.rfind("parent/dest/", 0) != 0)
            besides.push_back(name);
    EXPECT_EQ(besides, (std::vector<std::string>{"parent/", "sentinel.txt"}));
}

// -k under a race: a name taken after the check and before the file is placed is never
// replaced, whichever way the file gets its name (linked unnamed, or renamed from a hidden one).
TEST_P(DestinationNames, APlaceThatMustNotReplaceLeavesANameTakenMeanwhile)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing" : "keeping");
        {
            zorarchiver::NewFile file;
            ASSERT_FALSE(root_->startFile("d/taken.txt", 0644, file));
            ASSERT_FALSE(file.write("new", 3, 0));
            writeAll(dest_ / "d" / "taken.txt", "old");  // made meanwhile by someone else
            const WriteFailure failure = file.place({}, replace);
            EXPECT_EQ(failure.kind,
                      replace ? WriteFailure::Kind::None : WriteFailure::Kind::NameTaken)
                << failure.system.text;
        }
        EXPECT_EQ(readAll(dest_ / "d" / "taken.txt"), replace ? "new" : "old");
        // No hidden name is left beside it either way.
        EXPECT_EQ(listTree(dest_), (std::vector<std::string>{"d/", "d/taken.txt"}));
        fs::remove(dest_ / "d" / "taken.txt");
    }
}

// A link already in the destination is told by its name on every path (the one-call refusal is
// answered by a walk that refuses links too, never by one that follows them), and nothing
// reaches its target.
TEST_P(DestinationNames, ALinkOnTheWayIsNamedAndNotFollowed)
{
    const fs::path outside = tmp_ / "outside";
    fs::create_directories(outside);
    std::string why;
    if (!makeFolderLink(dest_ / "sub", outside, why))
        GTEST_SKIP() << "no link to a folder can be made here: " << why;
    zorarchiver::NewFile file;
    const WriteFailure failures[] = {
        root_->makeFolder("sub/x"),
        root_->startFile("sub/x", 0644, file),
        root_->makeFolder("sub/a/b"),
        root_->finishFolder("sub", 0700, {}),
        root_->finishFolder("sub/a", 0700, {}),
    };
    for (const WriteFailure& failure : failures) {
        EXPECT_EQ(failure.kind, WriteFailure::Kind::ThroughLink) << failure.system.text;
        EXPECT_EQ(failure.where, "sub");
    }
    EXPECT_TRUE(root_->holdsOtherThanFolder("sub"));
    EXPECT_TRUE(listTree(outside).empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, DestinationNames,
                         ::testing::Values(Method{"Best", {}}, Method{"Walked", {false, true}},
                                           Method{"NoUnnamedFiles", {true, false}}),
                         [](const ::testing::TestParamInfo<Method>& info) {
                             return std::string(info.param.label);
                         });
