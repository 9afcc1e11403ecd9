// The modes of extracted files and folders: the archive's permission bits, less the process's
// umask, as cp and tar without -p do; never set-user-ID, set-group-ID or sticky. Files are made
// with their final mode, so this holds for unnamed files and hidden names alike, for a new file
// and for one replacing an older one, and a read-only mode still takes the file's data.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace zortest;

TEST(ZorarchiverFileModes, PermissionsLessTheUmaskAndTimesAreRestored)
{
    if (!hasModeBits())
        GTEST_SKIP() << "files here have no mode bits (access lists instead)";
    struct ModeCase {
        ZipEntry entry;
        const char* path;
        unsigned underUmask027;
        unsigned underUmask0;
    };
    const std::string large = pseudoRandom(3 * 1024 * 1024 + 5, 11);
    const std::vector<ModeCase> cases = {
        {file("run.sh", "#!/bin/sh\n", 0750), "run.sh", 0750, 0750},
        {file("ro.txt", "r", 0444), "ro.txt", 0440, 0444},
        {file("ro-large.bin", large, 0400), "ro-large.bin", 0400, 0400},
        {file("open.txt", "w", 0666), "open.txt", 0640, 0666},
        {file("all.sh", "x", 0777), "all.sh", 0750, 0777},
        {file("su.sh", "u", 04755), "su.sh", 0750, 0755},
        {file("sg.sh", "g", 02775), "sg.sh", 0750, 0775},
        {file("sticky.txt", "t", 01666), "sticky.txt", 0640, 0666},
        {folder("wide/", 0777), "wide", 0750, 0777},
        // A read-only folder gets its mode once its entries are in.
        {folder("locked/", 0555), "locked", 0550, 0555},
        {file("locked/inside.txt", "in"), "locked/inside.txt", 0640, 0644},
    };
    std::vector<ZipEntry> entries;
    for (const ModeCase& c : cases)
        entries.push_back(c.entry);
    TempFolder tmp;
    writeZip(tmp / "p.zip", entries);
    const std::pair<const char*, zorarchiver::DestinationOptions> methods[] = {
        {"unnamed files", {}}, {"hidden names", {true, false}}};
    for (const auto& [method, options] : methods)
        for (const unsigned mask : {027u, 0u}) {
            SCOPED_TRACE(std::string(method) + ", umask " + std::to_string(mask));
            const fs::path out = tmp / (method + std::to_string(mask));
            std::unique_ptr<ZorArchReader> r(zorarchiver::makeZipReader(options));
            // The second time every file replaces the one the first made.
            for (const char* round : {"new", "replacing"}) {
                SCOPED_TRACE(round);
                if (fs::exists(out / "locked"))  // as a user would, to extract into it again
                    fs::permissions(out / "locked", fs::perms::owner_write, fs::perm_options::add);
                Capture capture;
                {
                    UmaskScope umask(mask);
                    ASSERT_EQ(r->extractTo((tmp / "p.zip").string().c_str(), out.string().c_str()),
                              0)
                        << capture.allErrors();
                }
                for (const ModeCase& c : cases) {
                    EXPECT_EQ(fileMode(out / c.path) & 07777,
                              mask == 0 ? c.underUmask0 : c.underUmask027)
                        << c.path;
                    EXPECT_EQ(modifiedSeconds(out / c.path), 1700000000) << c.path;
                    if (c.entry.name.back() != '/') {
                        EXPECT_EQ(readAll(out / c.path), c.entry.data) << c.path;
                    }
                }
                EXPECT_EQ(listTree(out).size(), cases.size());
            }
        }
}
