/*
 * Checks that vqTmpnam creates a new, empty, private file and returns its name in the caller's
 * buffer. The fixture points TMPDIR at a fresh folder, so a test can look there for what was or
 * was not created. Failure is a null result, with the buffer set to an empty string if it has any
 * room. The tests cover names, privacy, buffer size, unusable folders and an empty TMPDIR.
 */
#include "file_checks.h"
#include "libvq.h"
#include "temporary_folder.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory that TMPDIR names for the test; removed with what is in it afterwards.
class TemporaryName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is copied before TMPDIR changes, and an unset variable is remembered as
        // such.
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_)
            oldTmpdir_ = old;
        directory_ = folder_.path().string();
        libvq_test::setEnvironment("TMPDIR", directory_.c_str());
    }

    // Runs before folder_ is destroyed. A test may have taken away the right to create files, and
    // giving it back here lets the folder be removed normally.
    void TearDown() override
    {
        libvq_test::setEnvironment("TMPDIR", hadTmpdir_ ? oldTmpdir_.c_str() : nullptr);
        libvq_test::allowCreatingFiles(directory_);
    }

    // Names in no particular order; the tests compare only how many there are.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The name's part after the directory and its one separator.
    std::string leafOf(const std::string& name) const
    {
        // Returns an empty string when the name does not fit the pattern. With directory "/t/a",
        // the name "/t/a/x1" gives "x1", while "/t/a/" and "/t/ab/x1" give nothing. A second
        // separator would stay in the result, so callers search it for one.
        const std::string separators = libvq_test::separators();
        if (name.rfind(directory_, 0) != 0 || name.size() <= directory_.size() + 1 ||
            separators.find(name[directory_.size()]) == std::string::npos)
            return std::string();
        return name.substr(directory_.size() + 1);
    }

    testing_support::TemporaryFolder folder_;
    std::string directory_;

private:
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};

TEST_F(TemporaryName, CreatesEmptyPrivateFileInTmpdir)
{
    char name[VQ_TMPNAM_SIZE];
    char* result;
    {
        // The block limits the generous defaults to this one call.
        testing_support::GenerousDefaults generous(
            directory_);  // privacy must not come from defaults
        result = vqTmpnam(name, sizeof name);
    }
    ASSERT_EQ(result, name);

    const std::string leaf = leafOf(name);
    ASSERT_FALSE(leaf.empty()) << name;
    EXPECT_EQ(leaf.find_first_of(libvq_test::separators()), std::string::npos) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(fs::file_size(name), 0u);
    EXPECT_EQ(testing_support::privateFileProblem(name), "");

    // The same defaults leave a file made the ordinary way open to others, so the check bites.
    const std::string ordinary = folder_.path("ordinary");
    {
        testing_support::GenerousDefaults generous(directory_);
        // The temporary stream closes the file at the end of the statement, before it is checked.
        std::ofstream(ordinary).put('x');
    }
    EXPECT_NE(testing_support::privateFileProblem(ordinary), "");
}

TEST_F(TemporaryName, GivesDistinctNewFiles)
{
    constexpr int count = 50;
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[VQ_TMPNAM_SIZE];
        ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
        names.insert(name);
    }
    // A repeated name would make the set smaller than 50. The folder is counted as well, to show
    // that each name has its own file.
    EXPECT_EQ(names.size(), static_cast<size_t>(count));
    EXPECT_EQ(entries().size(), static_cast<size_t>(count));
}

TEST_F(TemporaryName, TrailingSeparatorInTmpdirIsNotDoubled)
{
    for (char separator : std::string(libvq_test::separators())) {
        SCOPED_TRACE(separator);
        libvq_test::setEnvironment("TMPDIR", (directory_ + separator).c_str());
        char name[VQ_TMPNAM_SIZE];
        ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
        const std::string leaf = leafOf(name);
        ASSERT_FALSE(leaf.empty()) << name;
        EXPECT_EQ(leaf.find_first_of(libvq_test::separators()), std::string::npos) << name;
        // The separator given in TMPDIR is kept as it was written, not exchanged for another one.
        EXPECT_EQ(name[directory_.size()], separator) << name;
        ASSERT_EQ(std::remove(name), 0);
    }
}

TEST_F(TemporaryName, TooSmallBufferCreatesNothing)
{
    char name[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
    // Includes the terminator: a name of 30 characters needs 31 bytes, so 30 must be refused. The
    // test relies on later names being as long as this one.
    size_t needed = std::strlen(name) + 1;
    // Removed so that the folder is empty and any file left by a refused call would show.
    ASSERT_EQ(std::remove(name), 0);

    std::strcpy(name, "junk");
    EXPECT_EQ(vqTmpnam(name, needed - 1), nullptr);
    EXPECT_STREQ(name, "");
    std::strcpy(name, "junk");
    EXPECT_EQ(vqTmpnam(name, 0), nullptr);
    EXPECT_STREQ(name, "junk") << "no room means nothing written";
    EXPECT_TRUE(entries().empty());

    EXPECT_EQ(vqTmpnam(name, needed), name) << "the exact size is enough";
    EXPECT_EQ(vqTmpnam(nullptr, 16), nullptr);
}

TEST_F(TemporaryName, FailsWhenDirectoryCannotTakeFiles)
{
    std::string plainFile = folder_.write("plain", "");
    // A folder that does not exist, and a path that names a file instead of a folder.
    for (const std::string& unusable : {folder_.path("missing"), plainFile}) {
        libvq_test::setEnvironment("TMPDIR", unusable.c_str());
        char name[VQ_TMPNAM_SIZE] = "junk";
        EXPECT_EQ(vqTmpnam(name, sizeof name), nullptr) << unusable;
        EXPECT_STREQ(name, "");
    }
}

TEST_F(TemporaryName, FailsInReadOnlyDirectory)
{
    ASSERT_TRUE(libvq_test::denyCreatingFiles(directory_));
    // Tries whether the denial has any effect on this user. If the probe can be created, the test
    // would prove nothing, so it cleans up and skips.
    if (std::ofstream(folder_.path("probe"))) {
        std::remove(folder_.path("probe").c_str());
        GTEST_SKIP() << "the folder's permissions do not bind this user (root, or wine as root)";
    }
    char name[VQ_TMPNAM_SIZE] = "junk";
    EXPECT_EQ(vqTmpnam(name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
}

TEST_F(TemporaryName, EmptyTmpdirMeansTheSystemFolder)
{
    libvq_test::setEnvironment("TMPDIR", "");
    const std::string system = libvq_test::systemTemporaryDirectory();
    ASSERT_FALSE(system.empty());
    char name[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
    // The name has to begin with the system's folder, since an empty TMPDIR counts as not given.
    EXPECT_EQ(std::string(name).rfind(system, 0), 0u) << name << " not in " << system;
    // This file lies outside the fixture's folder and would not be removed along with it.
    EXPECT_EQ(std::remove(name), 0);
}

}  // namespace
