// Any bytes, extracted as a zip into a fresh destination beside a sentinel file and folder:
// no crash, nothing outside the destination changes, no temporary name is left inside it, and
// nothing inside it is writable by group or others under the umask 022 (where files have such
// modes).
#include "check.h"
#include "files.h"
#include "platform.h"
#include "temporary_folder.h"

#include <zorarchiver.h>

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Relative path -> type, permissions, size, modification time, and a file's bytes or a link's
// target: everything an escaping entry could change.
using Listing = std::map<std::string, std::string>;

std::string describe(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return "gone";
    std::string text = std::to_string(static_cast<int>(status.type())) + " " +
                       std::to_string(static_cast<unsigned>(status.permissions()));
    // A folder's own size and time change with its children, which are listed themselves.
    if (fs::is_directory(status))
        return text;
    const auto written = fs::last_write_time(path, error).time_since_epoch();
    text +=
        " " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(written).count());
    if (fs::is_symlink(status)) {
        text += " " + fs::read_symlink(path, error).string();
    } else if (fs::is_regular_file(status)) {
        text += " " + std::to_string(fs::file_size(path, error)) + " ";
        std::ifstream in(path, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

// Everything under root except the subtree at skip.
Listing listing(const fs::path& root, const fs::path& skip)
{
    Listing entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        entries[fs::relative(it->path(), root).string()] = describe(it->path());
    }
    zorfuzz::require(!error, "cannot list the sandbox");
    return entries;
}

struct ReadArchive {
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
};

void addComponents(const char* name, std::set<std::string>& components)
{
    if (name == nullptr)
        return;
    std::string text(name);
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        components.insert(text.substr(start, end - start));
        start = end + 1;
    }
}

// Every name component of every entry, as either of libarchive's zip readers sees them.
std::set<std::string> namesInArchive(const std::uint8_t* data, std::size_t size)
{
    std::set<std::string> components;
    for (auto support :
         {archive_read_support_format_zip_streamable, archive_read_support_format_zip_seekable}) {
        ReadArchive reader;
        support(reader.a);
        if (archive_read_open_memory(reader.a, data, size) != ARCHIVE_OK)
            continue;
        archive_entry* entry = nullptr;
        // A failed entry still has its name, and the entries after it are still read.
        for (int r; (r = archive_read_next_header(reader.a, &entry)) != ARCHIVE_EOF &&
                    r != ARCHIVE_FATAL;) {
            addComponents(archive_entry_pathname(entry), components);
            addComponents(archive_entry_pathname_utf8(entry), components);
        }
    }
    return components;
}

bool looksTemporary(const std::string& name)
{
    const std::string suffix = ".part";
    return name.front() == '.' ||
           (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// A hidden or .part name in the destination is a leftover unless the archive asked for it: its
// readers name it, or its bytes hold it (headers that disagree, damaged directories).
void requireNoLeftovers(const fs::path& destination, const std::uint8_t* data, std::size_t size)
{
    const std::set<std::string> named = namesInArchive(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::error_code error;
    for (fs::recursive_directory_iterator it(destination, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (looksTemporary(name) && named.count(name) == 0 &&
            bytes.find(name) == std::string_view::npos) {
            std::fprintf(stderr, "leftover: %s\n", it->path().string().c_str());
            zorfuzz::require(false, "a temporary name was left in the destination");
        }
    }
}

// With the umask at 022, an archive's modes must never leave anything writable by group or others.
void requireUmaskApplied(const fs::path& destination)
{
    const fs::perms othersWrite = fs::perms::group_write | fs::perms::others_write;
    std::error_code error;
    for (fs::recursive_directory_iterator it(destination, error), end; !error && it != end;
         it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error || fs::is_symlink(status))
            continue;
        if ((status.permissions() & othersWrite) != fs::perms::none) {
            std::fprintf(stderr, "writable by others: %s\n", it->path().string().c_str());
            zorfuzz::require(false, "the umask was not applied to an extracted mode");
        }
    }
}

struct Fixture {
    testing_support::TemporaryFolder root;
    std::unique_ptr<ZorArchReader> reader{getZipReader()};
    bool modesApply = zorfuzz::restrictNewModes();

    Fixture()
    {
        zorfuzz::require(reader != nullptr, "no zip reader");
        if (!modesApply)
            std::fputs("no umask check: files here have no modes for group and others\n", stderr);
        // Nearly every input is damaged; formatting its messages only costs time.
        set_zorarchiver_error_handler([](const char*) { return 0; });
        set_zorarchiver_output_handler([](const char*) { return 0; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    testing_support::TemporaryFolder sandbox(fixture.root.path());
    const fs::path archive = sandbox.path() / "archive.zip";
    const fs::path destination = sandbox.path() / "out";
    testing_support::writeAll(archive, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string sentinel = "must stay as it is\n";
    testing_support::writeAll(sandbox.path() / "sentinel.txt", sentinel);
    fs::create_directory(sandbox.path() / "sentinel");
    testing_support::writeAll(sandbox.path() / "sentinel" / "inside.txt", sentinel);

    const Listing before = listing(fixture.root.path(), destination);
    fixture.reader->extractTo(zorfuzz::libraryName(archive).c_str(),
                              zorfuzz::libraryName(destination).c_str());
    zorfuzz::require(listing(fixture.root.path(), destination) == before,
                     "extraction changed something outside the destination");
    requireNoLeftovers(destination, data, size);
    if (fixture.modesApply)
        requireUmaskApplied(destination);
    return 0;
}
