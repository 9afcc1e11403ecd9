// Reparse points (junctions, symbolic links, mount points) in the destination, shown through a
// fake of the destination's system calls: wine makes none, so the real-system tests of them
// skip there. The fake says that chosen objects are reparse points and records every name
// opened beneath one, or opened to be written while being one: nothing may be.
#include "test_platform.h"
#include "zip_fixture.h"

#include <destination_calls_windows.h>
#include <unique_handle_windows.h>
#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>

using namespace zortest;

namespace {

class FakeReparsePoints : public zorarchiver::DestinationCalls {
public:
    FakeReparsePoints() : previous_(zorarchiver::useDestinationCalls(this)) {}
    ~FakeReparsePoints() override { zorarchiver::useDestinationCalls(previous_); }
    FakeReparsePoints(const FakeReparsePoints&) = delete;
    FakeReparsePoints& operator=(const FakeReparsePoints&) = delete;

    // What stands at path is a reparse point from now on, until it is deleted.
    void mark(const fs::path& path)
    {
        const zorcommon::UniqueHandle object(::CreateFileW(
            path.wstring().c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        ASSERT_TRUE(object.valid()) << path;
        const std::uint64_t index = DestinationCalls::fileIndex(object.get());
        ASSERT_NE(index, 0u) << path;
        const std::lock_guard<std::mutex> lock(mutex_);
        marked_.insert(index);
    }

    // The names opened beneath a reparse point, or opened for writing while being one.
    std::vector<std::string> through() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return through_;
    }

    NTSTATUS openBeneath(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                         ULONG disposition, ULONG options, HANDLE& out, bool& created) override
    {
        const bool beneath = isMarked(folder);
        const NTSTATUS status =
            DestinationCalls::openBeneath(folder, name, access, disposition, options, out, created);
        const ACCESS_MASK writing = GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA;
        if (NT_SUCCESS(status) && (beneath || ((access & writing) && isMarked(out))))
            note(name);
        return status;
    }

    bool information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& out) override
    {
        if (!DestinationCalls::information(handle, out))
            return false;
        if (isMarked(handle))
            out.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        return true;
    }

    // Deleting a reparse point deletes the point itself: what is made in its place is not one.
    NTSTATUS setDeleted(HANDLE handle, bool deleted) override
    {
        const std::uint64_t index = DestinationCalls::fileIndex(handle);
        const NTSTATUS status = DestinationCalls::setDeleted(handle, deleted);
        if (NT_SUCCESS(status) && deleted) {
            const std::lock_guard<std::mutex> lock(mutex_);
            marked_.erase(index);
        }
        return status;
    }

    NTSTATUS rename(HANDLE file, HANDLE folder, const std::wstring& leaf, bool replace) override
    {
        if (isMarked(folder))
            note(leaf);
        return DestinationCalls::rename(file, folder, leaf, replace);
    }

private:
    bool isMarked(HANDLE handle)
    {
        const std::uint64_t index = DestinationCalls::fileIndex(handle);
        const std::lock_guard<std::mutex> lock(mutex_);
        return marked_.count(index) != 0;
    }
    void note(const std::wstring& name)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        through_.push_back(fs::path(name).string());
    }

    zorarchiver::DestinationCalls* previous_;
    mutable std::mutex mutex_;
    std::set<std::uint64_t> marked_;
    std::vector<std::string> through_;
};

int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

std::string refusal(const fs::path& zip, const std::string& entry, const std::string& link)
{
    return "zorarchiver: " + zip.string() + ": entry '" + entry +
           "' refused: it passes through the symbolic link '" + link + "' in the destination\n";
}

struct OnTheWay {
    const char* label;
    const char* folders;  // made in the destination beforehand
    const char* point;    // made there (a folder, or a file when it ends in ".txt"), then marked
    const char* entry;
};

}  // namespace

// A reparse point on the way to an entry is refused, whatever it leads to and however deep.
TEST(ZorarchiverReparsePoints, OnTheWayToAnEntryIsRefused)
{
    const OnTheWay cases[] = {
        {"first folder", "", "a", "a/b/c.txt"},
        {"inner folder", "a", "a/b", "a/b/c.txt"},
        {"last folder", "a/b", "a/b/c", "a/b/c/d.txt"},
        {"a file link as a folder", "", "a.txt", "a.txt/b.txt"},
    };
    for (const OnTheWay& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder tmp;
        const fs::path dest = tmp / "dest";
        fs::create_directories(dest / c.folders);
        const fs::path point = dest / c.point;
        if (point.extension() == ".txt")
            writeAll(point, "the link's own content");
        else
            fs::create_directory(point);
        const fs::path zip = tmp / "through.zip";
        writeZip(zip, {file(c.entry, "through"), file("ok.txt", "ok")});
        FakeReparsePoints fake;
        fake.mark(point);
        Capture capture;
        EXPECT_NE(extractTo(zip, dest), 0);
        EXPECT_EQ(capture.errors, (std::vector<std::string>{refusal(zip, c.entry, c.point)}));
        EXPECT_EQ(fake.through(), std::vector<std::string>());
        EXPECT_EQ(readAll(dest / "ok.txt"), "ok");
        if (fs::is_directory(point))
            EXPECT_TRUE(fs::is_empty(point));
        else
            EXPECT_EQ(readAll(point), "the link's own content");
    }
}

// At the final name a reparse point is replaced, never written through: a folder entry takes
// the place of a link, and a file's new content replaces the link itself in one step.
TEST(ZorarchiverReparsePoints, AtTheFinalNameTheLinkItselfIsReplaced)
{
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    fs::create_directories(dest / "d");
    writeAll(dest / "f.txt", "the link's own content");
    const fs::path zip = tmp / "final.zip";
    writeZip(zip, {folder("d/"), file("d/x.txt", "x"), file("f.txt", "new")});
    FakeReparsePoints fake;
    fake.mark(dest / "d");
    fake.mark(dest / "f.txt");
    Capture capture;
    EXPECT_EQ(extractTo(zip, dest), 0) << capture.allErrors();
    EXPECT_EQ(fake.through(), std::vector<std::string>());
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"d/", "d/x.txt", "f.txt"}));
    EXPECT_EQ(readAll(dest / "f.txt"), "new");
}

// A folder swapped for a link after the extraction entered it: its times are not set through
// the link. (The swap comes after the last file: wine names what a handle holds by its path,
// so it cannot rename into a folder renamed since it was opened, as Windows does.)
TEST(ZorarchiverReparsePoints, AFolderSwappedAfterItWasOpenedIsNotFollowed)
{
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    const fs::path zip = tmp / "swapped.zip";
    writeZip(zip, {folder("sub/"), file("sub/f1", "1"), file("last", "2")});
    FakeReparsePoints fake;
    Capture capture;
    set_zorarchiver_output_handler([&](const char* text) {
        capture.output.emplace_back(text);
        if (std::string(text) == "  inflating: last\n") {
            fs::rename(dest / "sub", dest / "sub.real");
            fs::create_directory(dest / "sub");
            fake.mark(dest / "sub");
        }
        return 0;
    });
    EXPECT_NE(extractTo(zip, dest), 0);
    EXPECT_EQ(capture.errors,
              (std::vector<std::string>{"zorarchiver: " + zip.string() +
                                        ": entry 'sub/' cannot be finished: it was replaced by "
                                        "a symbolic link\n"}));
    EXPECT_EQ(fake.through(), std::vector<std::string>());
    EXPECT_TRUE(fs::is_empty(dest / "sub"));
    EXPECT_EQ(listTree(dest / "sub.real"), (std::vector<std::string>{"f1"}));
}

namespace {

// The system refuses every rename.
class RefusedRenames : public zorarchiver::DestinationCalls {
public:
    RefusedRenames() : previous_(zorarchiver::useDestinationCalls(this)) {}
    ~RefusedRenames() override { zorarchiver::useDestinationCalls(previous_); }
    NTSTATUS rename(HANDLE, HANDLE, const std::wstring&, bool) override
    {
        return STATUS_ACCESS_DENIED;
    }

private:
    zorarchiver::DestinationCalls* previous_;
};

}  // namespace

// A file that cannot be given its name is reported, and its hidden name is not left behind.
TEST(ZorarchiverReparsePoints, AFileThatCannotBeNamedLeavesNothing)
{
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    const fs::path zip = tmp / "unnamed.zip";
    writeZip(zip, {file("d/f.txt", "f")});
    RefusedRenames refused;
    Capture capture;
    EXPECT_NE(extractTo(zip, dest), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'd/f.txt' cannot be put in place: "), std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"d/"}));
}

// The destination is the user's own path, links in it included, as on POSIX systems: a
// destination that is a reparse point is entered, and what is beneath it is checked as ever.
TEST(ZorarchiverReparsePoints, TheDestinationItselfIsUsedAsNamed)
{
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    fs::create_directories(dest / "a");
    const fs::path zip = tmp / "dest.zip";
    writeZip(zip, {file("x.txt", "x"), file("a/y.txt", "y")});
    FakeReparsePoints fake;
    fake.mark(dest / "a");
    Capture capture;
    fake.mark(dest);
    EXPECT_NE(extractTo(zip, dest), 0);
    EXPECT_EQ(capture.errors, (std::vector<std::string>{refusal(zip, "a/y.txt", "a")}));
    EXPECT_EQ(readAll(dest / "x.txt"), "x");
    EXPECT_TRUE(fs::is_empty(dest / "a"));
}
