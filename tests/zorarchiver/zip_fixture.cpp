#include "zip_fixture.h"

#include "test_platform.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zortest {

ZipEntry file(const std::string& name, const std::string& data, unsigned perm)
{
    return ZipEntry{name, kRegularFile | perm, data, "", ""};
}

ZipEntry folder(const std::string& name, unsigned perm)
{
    return ZipEntry{name, kFolderType | perm, "", "", ""};
}

ZipEntry symbolicLink(const std::string& name, const std::string& target)
{
    return ZipEntry{name, kSymbolicLinkType | 0777, "", target, ""};
}

ZipEntry hardLink(const std::string& name, const std::string& target)
{
    return ZipEntry{name, kRegularFile | 0644, "", "", target};
}

void writeZip(const fs::path& zip, const std::vector<ZipEntry>& entries, const std::string& options,
              const char* passphrase)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Names are UTF-8 and flagged as such, whatever the test's locale.
    archive_write_set_options(a, "zip:hdrcharset=UTF-8");
    if (!options.empty() && archive_write_set_options(a, options.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    if (passphrase != nullptr)
        archive_write_set_passphrase(a, passphrase);
    if (openForWriting(a, zip) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        setEntryText(entry, EntryText::Path, e.name);
        archive_entry_set_mode(entry, e.mode);
        archive_entry_set_mtime(entry, 1700000000, 0);
        if (!e.link.empty())
            setEntryText(entry, EntryText::SymbolicLink, e.link);
        if (!e.hardlink.empty())
            setEntryText(entry, EntryText::HardLink, e.hardlink);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        if (archive_write_header(a, entry) != ARCHIVE_OK)
            throw std::runtime_error(e.name + ": " + archive_error_string(a));
        if (!e.data.empty() && archive_write_data(a, e.data.data(), e.data.size()) !=
                                   static_cast<la_ssize_t>(e.data.size()))
            throw std::runtime_error(e.name + ": " + archive_error_string(a));
        archive_entry_free(entry);
    }
    if (archive_write_close(a) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_write_free(a);
}

void patchCentral(const fs::path& zip, const std::string& name,
                  const std::function<void(std::string& bytes, std::size_t at)>& patch)
{
    std::string bytes = readAll(zip);
    bool found = false;
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x01\x02") != 0)
            continue;
        const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        const std::size_t nameLength = u8(at + 28) | (u8(at + 29) << 8);
        if (nameLength == name.size() && bytes.compare(at + 46, nameLength, name) == 0) {
            patch(bytes, at);
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error("no central entry " + name);
    writeAll(zip, bytes);
}

void patchCentralMode(const fs::path& zip, const std::string& name, unsigned mode)
{
    patchCentral(zip, name, [mode](std::string& bytes, std::size_t at) {
        bytes[at + 5] = 3;  // made by Unix: the upper external attributes are its mode
        bytes[at + 40] = static_cast<char>(mode & 0xff);
        bytes[at + 41] = static_cast<char>((mode >> 8) & 0xff);
    });
}

std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void writeOverlappingZip(const fs::path& zip, const fs::path& scratch)
{
    const fs::path alone = scratch / "alone.zip";
    writeZip(alone, {file("inner", "inner data")}, "zip:compression=store");
    const std::string aloneBytes = readAll(alone);
    const std::string record = aloneBytes.substr(0, aloneBytes.find("PK\x01\x02"));
    writeZip(zip, {file("outer", record), file("inner", "inner data")}, "zip:compression=store");
    const std::size_t inside = readAll(zip).find(record);
    if (inside == std::string::npos)
        throw std::runtime_error("the inner record is not stored whole in outer");
    patchCentral(zip, "inner", [inside](std::string& bytes, std::size_t at) {
        put32(bytes, at + 42, static_cast<std::uint32_t>(inside));
    });
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string pseudoRandom(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random() & 0xff);
    return data;
}

std::vector<std::string> listTree(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().lexically_relative(folder).generic_u8string();
        if (it->is_directory() && !it->is_symlink())
            name += '/';
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

UmaskScope::UmaskScope(unsigned mask) : previous_(setUmask(mask)) {}

UmaskScope::~UmaskScope() { setUmask(previous_); }

Capture::Capture()
{
    set_zorarchiver_error_handler([this](const char* text) {
        errors.emplace_back(text);
        return 0;
    });
    set_zorarchiver_output_handler([this](const char* text) {
        output.emplace_back(text);
        return 0;
    });
}

Capture::~Capture()
{
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
    set_zorarchiver_output_handler(boost::function1<int, const char*>());
}

std::string Capture::allErrors() const
{
    std::string all;
    for (const std::string& e : errors)
        all += e;
    return all;
}

}  // namespace zortest
