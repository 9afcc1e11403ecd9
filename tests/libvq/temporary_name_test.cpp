#include "libvq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh directory that TMPDIR names for the test; removed with what is in it afterwards.
class TemporaryName : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_)
            oldTmpdir_ = old;
        char pattern[] = "/tmp/libvq-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        ::setenv("TMPDIR", directory_.c_str(), 1);
    }

    void TearDown() override
    {
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ::chmod(directory_.c_str(), 0700);
        for (const std::string& entry : entries())
            ::unlink((directory_ + "/" + entry).c_str());
        ::rmdir(directory_.c_str());
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(directory_.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

    std::string directory_;

private:
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};

TEST_F(TemporaryName, CreatesEmptyPrivateFileInTmpdir)
{
    char name[VQ_TMPNAM_SIZE];
    mode_t oldMask = ::umask(0);  // a too generous mode must not hide behind the umask
    char* result = vqTmpnam(name, sizeof name);
    ::umask(oldMask);
    ASSERT_EQ(result, name);

    std::string path = name;
    EXPECT_EQ(path.rfind(directory_ + "/", 0), 0u) << path;
    EXPECT_EQ(path.find('/', directory_.size() + 1), std::string::npos) << path;
    struct stat status {};
    ASSERT_EQ(::lstat(name, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
}

TEST_F(TemporaryName, GivesDistinctNames)
{
    char first[VQ_TMPNAM_SIZE];
    char second[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(first, sizeof first), nullptr);
    ASSERT_NE(vqTmpnam(second, sizeof second), nullptr);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(TemporaryName, TrailingSlashInTmpdirGivesNoDoubleSlash)
{
    ::setenv("TMPDIR", (directory_ + "/").c_str(), 1);
    char name[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
    EXPECT_EQ(std::string(name).find("//"), std::string::npos) << name;
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(TemporaryName, TooSmallBufferCreatesNothing)
{
    char name[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
    size_t needed = std::strlen(name) + 1;
    ASSERT_EQ(::unlink(name), 0);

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
    std::string plainFile = directory_ + "/plain";
    FILE* file = std::fopen(plainFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    for (const std::string& unusable : {directory_ + "/missing", plainFile}) {
        ::setenv("TMPDIR", unusable.c_str(), 1);
        char name[VQ_TMPNAM_SIZE] = "junk";
        EXPECT_EQ(vqTmpnam(name, sizeof name), nullptr) << unusable;
        EXPECT_STREQ(name, "");
    }
}

TEST_F(TemporaryName, FailsInReadOnlyDirectory)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ASSERT_EQ(::chmod(directory_.c_str(), 0500), 0);
    char name[VQ_TMPNAM_SIZE] = "junk";
    EXPECT_EQ(vqTmpnam(name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
}

TEST_F(TemporaryName, EmptyTmpdirMeansSlashTmp)
{
    ::setenv("TMPDIR", "", 1);
    char name[VQ_TMPNAM_SIZE];
    ASSERT_NE(vqTmpnam(name, sizeof name), nullptr);
    EXPECT_EQ(std::string(name).rfind("/tmp/", 0), 0u) << name;
    EXPECT_EQ(::unlink(name), 0);
}

}  // namespace
