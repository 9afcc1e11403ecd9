// An archive cut short at any length is damaged: extraction, test, listing and libzorrt's
// extraction all fail, and nothing is written under a type the archive may not give it (a link
// written as a file, an executable without its mode). Bytes after the end record, as writers
// and tools leave them, are no damage at all.
#include "zip_fixture.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>

using namespace zortest;

namespace {

// Windows refuses symbolic link entries; elsewhere they are extracted.
#ifdef _WIN32
const bool kLinksExtract = false;
#else
const bool kLinksExtract = true;
#endif

std::vector<ZipEntry> withLink(std::vector<ZipEntry> entries, const std::string& name,
                               const std::string& target)
{
    if (kLinksExtract)
        entries.push_back(symbolicLink(name, target));
    return entries;
}

int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

int testArchive(const fs::path& zip)
{
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::Test;
    return zorarchiverExtract(zip.string().c_str(), nullptr, options);
}

bool listArchive(const fs::path& zip)
{
    std::vector<ZorArchEntry> entries;
    return listZipEntries(zip.string().c_str(), entries);
}

// What lies in dest is of the type (and, for run.sh, the mode) that the archive gives.
void expectNothingOfAWrongType(const fs::path& dest, const std::string& label)
{
    std::error_code error;
    const fs::file_status link = fs::symlink_status(dest / "tree/link", error);
    EXPECT_TRUE(!fs::exists(link) || fs::is_symlink(link)) << label;
    const fs::file_status folder = fs::symlink_status(dest / "tree/folder", error);
    EXPECT_TRUE(!fs::exists(folder) || fs::is_directory(folder)) << label;
    const fs::path run = dest / "tree/run.sh";
    const fs::file_status file = fs::symlink_status(run, error);
    if (fs::exists(file)) {
        EXPECT_TRUE(fs::is_regular_file(file)) << label;
#ifndef _WIN32
        struct stat about;
        ASSERT_EQ(::stat(run.c_str(), &about), 0);
        EXPECT_EQ(about.st_mode & 0777, 0755u) << label;
#endif
    }
}

}  // namespace

TEST(CutArchive, EveryCutLengthFailsAndWritesNothingOfAWrongType)
{
    UmaskScope umask(022);
    TempFolder tmp;
    const fs::path whole = tmp / "whole.zip";
    writeZip(whole,
             withLink({folder("tree/"), file("tree/run.sh", "#!/bin/sh\necho hi\n", 0755),
                       folder("tree/folder/"), file("tree/notes.txt", std::string(300, 'n'))},
                      "tree/link", "run.sh"));
    const std::string bytes = readAll(whole);
    ASSERT_EQ(extractTo(whole, tmp / "whole"), 0);
    expectNothingOfAWrongType(tmp / "whole", "whole");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(tmp / "whole/tree/link")), kLinksExtract);

    Capture quiet;
    const fs::path cut = tmp / "cut.zip";
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::string label = "cut at " + std::to_string(length);
        writeAll(cut, bytes.substr(0, length));
        const fs::path dest = tmp / ("dest" + std::to_string(length));
        EXPECT_NE(extractTo(cut, dest), 0) << label;
        expectNothingOfAWrongType(dest, label);
        EXPECT_NE(testArchive(cut), 0) << label;
        EXPECT_FALSE(listArchive(cut)) << label;
        if (length % 16 == 0) {  // libzorrt says the same, by path and from a stream
            EXPECT_FALSE(zorrtExtractZor(cut.string().c_str(), (tmp / "by-path").string().c_str()))
                << label;
            std::ifstream stream(cut, std::ios::binary);
            EXPECT_FALSE(zorrtExtractZor(&stream, (tmp / "by-stream").string().c_str())) << label;
        }
        fs::remove_all(dest);
    }
}

TEST(CutArchive, MessageSaysTheCentralDirectoryIsMissingAndWhatCanBeExtracted)
{
    TempFolder tmp;
    const fs::path zip = tmp / "cut.zip";
    writeZip(zip, {folder("a/"), file("a/one.txt", "one"), file("a/two.txt", "two")});
    const std::string bytes = readAll(zip);
    writeAll(zip, bytes.substr(0, bytes.find("PK\1\2")));  // the entries whole, nothing after
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_FALSE(capture.errors.empty());
    EXPECT_NE(capture.errors[0].find("it has no central directory"), std::string::npos)
        << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("1 of the 3 entries"), std::string::npos)
        << capture.allErrors();
    EXPECT_EQ(listTree(tmp / "dest"), std::vector<std::string>{"a/"});
}

TEST(CutArchive, BytesAfterTheEndRecordAreNoDamage)
{
    TempFolder tmp;
    const fs::path zip = tmp / "padded.zip";
    writeZip(zip, withLink({file("a.txt", "alpha")}, "b", "a.txt"));
    const std::string bytes = readAll(zip);
    // An end record with a comment, for the comment cut short.
    std::string commented = bytes;
    commented[commented.size() - 2] = 10;
    commented += "a comment";
    const std::pair<const char*, std::string> cases[] = {
        {"block padding of zeros", bytes + std::string(1781, '\0')},
        {"ten zero bytes", bytes + std::string(10, '\0')},
        {"an appended line", bytes + "appended\n"},
        {"a comment cut short", commented},
    };
    for (const auto& [label, archive] : cases) {
        writeAll(zip, archive);
        Capture capture;
        const fs::path dest = tmp / label;
        EXPECT_EQ(extractTo(zip, dest), 0) << label << "\n" << capture.allErrors();
        EXPECT_EQ(readAll(dest / "a.txt"), "alpha") << label;
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(dest / "b")), kLinksExtract) << label;
        EXPECT_EQ(testArchive(zip), 0) << label;
        EXPECT_TRUE(listArchive(zip)) << label;
    }
}
