/*
 * Makes the input files of the benchmarks and keeps, for each, the size and checksum that a
 * correct read or extraction must give. A single Fixtures object holds the temporary folder, a key
 * and the decoding context made from it. Each file is written on first request and served from
 * memory of that request afterwards. Free space is checked before a file is made, and a failure
 * throws before anything is stored, so a later request starts over.
 */
#include "fixtures.h"

#include "files.h"
#include "text.h"
#include "zip_writer.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zorbench {
namespace {

void writeFile(const std::string& path, const unsigned char* data, std::uint64_t size)
{
    testing_support::writeAll(path, std::string_view(reinterpret_cast<const char*>(data),
                                                     static_cast<std::size_t>(size)));
}

std::vector<unsigned char> makeText(std::uint64_t size, std::uint64_t seed)
{
    std::vector<unsigned char> text(static_cast<std::size_t>(size));
    fillText(text.data(), text.size(), seed);
    return text;
}

// Goes to stderr, which keeps these notes out of a report written to stdout.
void announce(const std::string& what) { std::cerr << "making " << what << "\n" << std::flush; }

}  // namespace

Fixtures& Fixtures::get()
{
    static Fixtures fixtures;
    return fixtures;
}

// folder_ is declared before root_ and so is constructed first; the folder must exist when its
// canonical path is taken.
Fixtures::Fixtures() : root_(std::filesystem::canonical(folder_.path()).string())
{
    // It holds over a GiB.
    folder_.removeWhenInterrupted();
    // The key is the same in every run: its bytes start 0x5A, 0x5B, 0x58.
    for (std::size_t i = 0; i < sizeof key_; ++i)
        key_[i] = static_cast<unsigned char>(0x5A ^ i);
    context_.reset(zorrtcryptoContextFromKey(key_));
    if (!context_)
        throw std::runtime_error("cannot make a decoding context");
}

void Fixtures::ensureRoom(std::uint64_t bytes) const
{
    constexpr std::uint64_t margin = 256 * kMiB;
    struct statvfs fs;
    if (::statvfs(root_.c_str(), &fs) != 0)
        throw std::runtime_error("cannot find the free space in " + root_);
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. A request for
    // 512 MiB passes only with at least 768 MiB free.
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (available < bytes + margin)
        throw std::runtime_error("not enough free space in " + root_ + ": need " +
                                 sizeName(bytes + margin) + ", have " + sizeName(available));
}

std::string Fixtures::scratchPath(const std::string& name) const { return root_ + "/" + name; }

const FileFixture& Fixtures::plainFile(std::uint64_t size)
{
    auto found = plainFiles_.find(size);
    if (found != plainFiles_.end())
        return found->second;
    announce("plain file of " + sizeName(size));
    ensureRoom(size);
    FileFixture file;
    file.path = scratchPath("plain-" + sizeName(size) + ".qol");
    const std::vector<unsigned char> text = makeText(size, size);
    writeFile(file.path, text.data(), size);
    file.clearSize = size;
    file.clearChecksum = checksum(text.data(), text.size());
    // Adding to a std::map leaves references to its other elements valid, so callers may hold this
    // one while more fixtures are made.
    return plainFiles_.emplace(size, file).first->second;
}

const FileFixture& Fixtures::encodedFile(std::uint64_t size)
{
    auto found = encodedFiles_.find(size);
    if (found != encodedFiles_.end())
        return found->second;
    announce("encoded file of " + sizeName(size));
    ensureRoom(size);
    FileFixture file;
    file.path = scratchPath("encoded-" + sizeName(size) + ".m");
    // The complement gives a seed other than the one plainFile uses for the same size.
    const std::vector<unsigned char> text = makeText(size, ~size);
    ZorByteArray encoded;
    if (!zorrtcryptoEncode(*context_, text.data(), text.size(), encoded))
        throw std::runtime_error("cannot encode the fixture " + file.path);
    writeFile(file.path, encoded.getData(), encoded.getSize());
    file.clearSize = size;
    file.clearChecksum = checksum(text.data(), text.size());
    return encodedFiles_.emplace(size, file).first->second;
}

const ZipFixture& Fixtures::zipArchive()
{
    if (zip_)
        return *zip_;
    announce("zip archive (takes a while: deflate at the default level)");
    // The archive, one extracted copy, and the library's temporary copy of a streamed archive.
    ensureRoom(3 * kZipContentBytes);
    zip_ = std::make_unique<ZipFixture>(writeZip(scratchPath("archive.zor")));
    return *zip_;
}

std::string sizeName(std::uint64_t bytes)
{
    // 67108864 gives "64MiB"; 1572864 is one and a half MiB, not a whole number, and gives
    // "1572864B".
    if (bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + "MiB";
    return std::to_string(bytes) + "B";
}

}  // namespace zorbench
