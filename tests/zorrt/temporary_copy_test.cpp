// The stream copy writes only into the empty file that libvq made, whatever another local user
// puts under its name in between.
#include "fakes/fake_archiver.h"
#include "fakes/fake_vq.h"
#include "file_checks.h"
#include "support.h"
#include "test_platform.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TemporaryFolder;

namespace {

// What stands under a name, without following a link.
std::string described(const std::string& path)
{
    // The error code keeps a missing name or a failing query from throwing; both give "nothing".
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return "nothing";
    if (fs::is_symlink(status))
        return "link to " + fs::read_symlink(path, error).string();
    if (fs::is_fifo(status))
        return "fifo";
    if (fs::is_directory(status))
        return "folder";
    // Reached only after links, FIFOs and folders are sorted out, as opening a FIFO to read it
    // would wait for a writer. An untouched victim reads "file with 1 links holding 'victim
    // bytes'", so a changed byte or an added hard link alters the text.
    return "file with " + std::to_string(fs::hard_link_count(path, error)) + " links holding '" +
           readFile(path) + "'";
}

bool hardLink(const std::string& existing, const std::string& link)
{
    std::error_code error;
    fs::create_hard_link(existing, link, error);
    return !error;
}

// A folder with the temporary name and two files another user would like to see overwritten.
class Attack {
public:
    // Sets the scene for one extraction. The fake hands out name as the temporary file and calls
    // the lambda, which runs the test's swap, if there is one, and records the state before zorrt
    // goes on with the file. The reset lets the tests compare the archiver's record with absolute
    // values.
    Attack()
    {
        folder.write("victim", "victim bytes");
        folder.write("empty-victim", "");
        fakes::resetArchiver();
        fakes::temporaryNameBehaviour() = {name, [this](const std::string&) {
                                               if (swap)
                                                   swap();
                                               // Taken with or without a swap. state() is never
                                               // empty, so an empty found means the fake never
                                               // called back.
                                               found = state();
                                           }};
    }
    // The lambda holds this, so it must be gone before the object is.
    ~Attack() { fakes::temporaryNameBehaviour() = {}; }

    // The name and everything that could be hurt through it.
    std::string state() const
    {
        // One string for all four names, so a single comparison catches a write, a removal, a new
        // link or a file created at absent.
        return described(name) + "; victim: " + described(victim) +
               "; empty victim: " + described(emptyVictim) + "; absent: " + described(absent);
    }

    // Declared before the names, because their initializers call folder.path and members are
    // initialized in declaration order.
    TemporaryFolder folder;
    const std::string name = folder.path("copy.tmp");
    const std::string victim = folder.path("victim");
    const std::string emptyVictim = folder.path("empty-victim");
    const std::string absent = folder.path("absent");
    std::function<void()> swap;
    std::string found;  // the state right after the swap
};

}  // namespace

TEST(TemporaryCopy, UntouchedFileReceivesTheStreamAndIsRemoved)
{
    Attack attack;
    std::istringstream stream("zip bytes");
    EXPECT_TRUE(zorrtExtractZor(&stream, "dest"));
    EXPECT_EQ(fakes::archiverRecord().archiveBytes, "zip bytes");
    EXPECT_EQ(fakes::archiverRecord().calls,
              std::vector<std::string>{"extractTo " + attack.name + " dest"});
    EXPECT_EQ(described(attack.name), "nothing");
}

TEST(TemporaryCopy, AnythingButTheFreshFileFailsLikeNoFileAndStaysAsFound)
{
    // Links and FIFOs only where the system and the account can make them.
    const TemporaryFolder probe;
    // Tries each kind once in a folder of its own; the result decides whether the cases that need
    // it run or are only reported.
    const bool symlinks =
        testing_support::makeSymbolicLink(probe.write("target", ""), probe.path("link"));
    const bool fifos = testing_support::makeFifo(probe.path("fifo"));
    std::filesystem::create_directory(probe / "folder");
    const bool folderLinks =
        testing_support::makeFolderLink(probe.path("folder"), probe.path("folder-link"));
    const struct {
        const char* what;
        bool possible;
        // True where make puts something new under the name, so the fresh file has to go first;
        // false where make alters the fresh file itself.
        bool replacesTheFile;
        std::function<bool(const Attack&)> make;
    } cases[] = {
        {"a link to a file with data", symlinks, true,
         [](const Attack& a) { return testing_support::makeSymbolicLink(a.victim, a.name); }},
        {"a link to a missing file", symlinks, true,
         [](const Attack& a) { return testing_support::makeSymbolicLink(a.absent, a.name); }},
        {"a hard link to an empty file", true, true,
         [](const Attack& a) { return hardLink(a.emptyVictim, a.name); }},
        {"a hard link to a file with data", true, true,
         [](const Attack& a) { return hardLink(a.victim, a.name); }},
        {"the fresh file with a second link", true, false,
         [](const Attack& a) { return hardLink(a.name, a.absent); }},
        {"the fresh file with data in it", true, false,
         [](const Attack& a) {
             // Appends to the empty file without replacing it, and the temporary stream closes
             // before the lambda returns, so the bytes are in the file when found is taken.
             return static_cast<bool>(std::ofstream(a.name, std::ios::binary | std::ios::app)
                                      << "planted");
         }},
        {"a FIFO", fifos, true, [](const Attack& a) { return testing_support::makeFifo(a.name); }},
        {"a folder", true, true, [](const Attack& a) { return fs::create_directory(a.name); }},
        {"a link to a folder", folderLinks, true,
         [](const Attack& a) {
             // The link needs a real folder to point at; it is made beside the victims.
             return fs::create_directory(a.folder / "victim-folder") &&
                    testing_support::makeFolderLink(a.folder.path("victim-folder"), a.name);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.possible) {
            std::cout << "not made on this system: " << c.what << "\n";
            continue;
        }
        Attack attack;
        attack.swap = [&] {
            if (c.replacesTheFile) {
                ASSERT_TRUE(fs::remove(attack.name));
            }
            ASSERT_TRUE(c.make(attack));
        };
        std::istringstream stream("zip bytes");
        EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
        // Position 0 shows that the refusal came before the first byte was taken, so a caller
        // still has the whole stream.
        EXPECT_EQ(stream.tellg(), 0) << "the stream was read";
        EXPECT_EQ(fakes::archiverRecord().made, 0);
        ASSERT_FALSE(attack.found.empty()) << "the swap did not run";
        // Equal states mean that nothing was written through the name and that whatever stands
        // there was not removed as if it were zorrt's own copy.
        EXPECT_EQ(attack.state(), attack.found);
    }
}

TEST(TemporaryCopy, FifoWithAReaderReceivesNothing)
{
    Attack attack;
    if (!testing_support::makeFifo(attack.folder.path("probe")))
        GTEST_SKIP() << "the file system has no FIFOs";
    // Outside the lambda, so that the FIFO keeps its reader until the extraction is over.
    std::unique_ptr<testing_support::FifoReader> reader;
    attack.swap = [&] {
        ASSERT_TRUE(fs::remove(attack.name));
        ASSERT_TRUE(testing_support::makeFifo(attack.name));
        // A non-blocking open for writing fails on a FIFO without a reader; with one it can
        // succeed, so here a failing open cannot be what keeps the bytes out.
        reader = std::make_unique<testing_support::FifoReader>(attack.name);
    };
    std::istringstream stream("zip bytes");
    EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
    ASSERT_TRUE(reader && reader->opened());
    EXPECT_EQ(reader->available(), "") << "bytes went into the FIFO";
    reader.reset();
    EXPECT_EQ(described(attack.name), "fifo");
}

TEST(TemporaryCopy, FileOfAnotherOwnerIsNotWritten)
{
    Attack attack;
    bool handedOver = false;
    attack.swap = [&] { handedOver = testing_support::giveToAnotherOwner(attack.name); };
    std::istringstream stream("zip bytes");
    const bool extracted = zorrtExtractZor(&stream, "dest");
    // Known only after the extraction, as the swap runs inside it; without the handover the file
    // was the ordinary fresh one and the expectations below do not apply.
    if (!handedOver)
        GTEST_SKIP() << "giving a file to another user needs a privilege this process lacks";
    EXPECT_FALSE(extracted);
    EXPECT_EQ(stream.tellg(), 0);
    EXPECT_EQ(attack.state(), attack.found);
}

// A libvq may name a file without making it: zorrt then makes it, for its owner alone, and
// still writes through nothing that someone put under the name instead.
TEST(TemporaryCopy, NamedButUnmadeFileIsCreatedPrivately)
{
    Attack attack;
    // After the constructor, which assigns the whole behaviour and would overwrite this.
    fakes::temporaryNameBehaviour().creates = false;
    const testing_support::GenerousDefaults generous(attack.folder.path().string());
    // A callback that never runs leaves this text and fails the test; an empty string means no
    // problem was found.
    std::string problem = "not extracted";
    // Checked during extraction, because the copy is gone once zorrtExtractZor returns.
    fakes::archiverBehaviour().onExtract = [&problem](const std::string& archive) {
        problem = testing_support::privateFileProblem(archive);
    };
    std::istringstream stream("zip bytes");
    EXPECT_TRUE(zorrtExtractZor(&stream, "dest"));
    EXPECT_EQ(fakes::archiverRecord().archiveBytes, "zip bytes");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(described(attack.name), "nothing");
}

TEST(TemporaryCopy, WhatComesUnderAnUnmadeNameIsLeftAsFound)
{
    const TemporaryFolder probe;
    const bool symlinks =
        testing_support::makeSymbolicLink(probe.write("target", ""), probe.path("link"));
    const bool fifos = testing_support::makeFifo(probe.path("fifo"));
    // No flag for replacing here: with creates off the name is still free when make runs.
    const struct {
        const char* what;
        bool possible;
        std::function<bool(const Attack&)> make;
    } cases[] = {
        {"a link to a missing file", symlinks,
         [](const Attack& a) { return testing_support::makeSymbolicLink(a.absent, a.name); }},
        {"a link to a file with data", symlinks,
         [](const Attack& a) { return testing_support::makeSymbolicLink(a.victim, a.name); }},
        {"a hard link to an empty file", true,
         [](const Attack& a) { return hardLink(a.emptyVictim, a.name); }},
        {"a FIFO", fifos, [](const Attack& a) { return testing_support::makeFifo(a.name); }},
        {"a folder", true, [](const Attack& a) { return fs::create_directory(a.name); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.possible) {
            std::cout << "not made on this system: " << c.what << "\n";
            continue;
        }
        Attack attack;
        fakes::temporaryNameBehaviour().creates = false;
        attack.swap = [&] { ASSERT_TRUE(c.make(attack)); };
        std::istringstream stream("zip bytes");
        EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
        EXPECT_EQ(stream.tellg(), 0) << "the stream was read";
        EXPECT_EQ(fakes::archiverRecord().made, 0);
        ASSERT_FALSE(attack.found.empty()) << "the swap did not run";
        EXPECT_EQ(attack.state(), attack.found);
    }
}
