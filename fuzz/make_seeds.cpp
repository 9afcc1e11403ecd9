// Writes the seed corpora and the hand-made regression inputs into a fuzz folder:
//   fuzz_make_seeds <fuzz folder>
// Run once after changing it; its output is committed, so runs never depend on it.
#include "fixed_key.h"

#include <files.h>
#include <raw_zip.h>
#include <zip_builder.h>

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, so the writers can name files in corpus folders that do
// not exist yet. A folder that is already there is left as it is.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    testing_support::writeAll(path, bytes);
}

struct ContextDeleter {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};

// Encodes clear with the fixed key that the decode target also uses; under another key the
// authentication check would fail and the seeds would exercise only the refusal path. A missing
// context or a failed encoding throws, which main turns into exit status 1.
std::string encoded(const std::string& clear)
{
    std::unique_ptr<ZorContext, ContextDeleter> context(
        zorrtcryptoContextFromKey(zorfuzz::kFixedKey));
    ZorByteArray out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(clear.data());
    if (!context || !zorrtcryptoEncode(*context, bytes, clear.size(), out))
        throw std::runtime_error("cannot encode");
    // Copies by length, since encoded bytes may contain zeros, and before out goes away at the
    // return.
    return std::string(reinterpret_cast<const char*>(out.getData()), out.getSize());
}

void writeDecodeSeeds(const fs::path& folder)
{
    const std::string text = "a short clear text\n";
    std::string pattern;
    // 37 is odd, so the first 256 steps give each byte value exactly once, zero included, and the
    // last 44 repeat the start. The cast keeps the low byte: i = 7 gives 270, stored as 14.
    for (int i = 0; i < 300; ++i)
        pattern += static_cast<char>(i * 37 + 11);
    writeFile(folder / "one-byte.m", encoded("x"));
    writeFile(folder / "text.m", encoded(text));
    writeFile(folder / "binary-300.m", encoded(pattern));
    // Header, nonce and tag with nothing between them: 23 + 12 + 16 = 51 bytes, the shortest input
    // the reference decoder does not refuse by size. The target lets the library refuse this one
    // although the key matches.
    writeFile(folder / "empty-clear.m", encoded(""));
    // The full encoding is 23 + 12 + 19 + 16 = 70 bytes. Cutting at 45 keeps the header, the nonce
    // and 10 bytes of ciphertext, so no whole tag can remain.
    writeFile(folder / "truncated.m", encoded(text).substr(0, 45));
    std::string flipped = encoded(text);
    // Skips the 23-byte header and the 12-byte nonce to reach the fourth ciphertext byte, index
    // 38. The header still matches, so the damage shows only when the tag is checked.
    flipped[23 + 12 + 3] ^= 0x10;
    writeFile(folder / "flipped-bit.m", flipped);
    writeFile(folder / "header-only.m", "V1KPB4000QOL1000TRX1000");
}

using testing_support::ZipEntry;

ZipEntry makeFile(const std::string& name, const std::string& data)
{
    return testing_support::file(name, data);
}
ZipEntry makeFolder(const std::string& name) { return testing_support::folder(name); }
ZipEntry makeLink(const std::string& name, const std::string& target)
{
    return testing_support::symbolicLink(name, target);
}

// Writes entries as a zip; with undeclared sizes, each file's data is followed by a data
// descriptor.
void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries,
              const std::string& options = "",
              testing_support::Sizes sizes = testing_support::Sizes::Declared)
{
    fs::create_directories(path.parent_path());
    testing_support::ZipWriter writer(path, options);
    for (const ZipEntry& entry : entries)
        writer.add(entry, sizes);
    writer.close();
}

void writeExtractSeeds(const fs::path& place)
{
    const std::string words = "words words words, and more words\n";
    writeZip(place / "deflated.zip", {makeFolder("docs/"), makeFile("docs/a.txt", words),
                                      makeFile("b.txt", words + words)});
    writeZip(place / "stored.zip",
             {makeFile("plain.bin", "\x01\x02\x03 stored"), makeFolder("empty/")},
             "zip:compression=store");
    writeZip(place / "symlinks.zip", {makeFile("target.txt", words), makeLink("here", "target.txt"),
                                      makeFolder("sub/"), makeLink("sub/up", "../target.txt")});
    writeZip(place / "data-descriptor.zip",
             {makeFile("streamed.txt", words), makeFile("dir/streamed2.txt", words)}, "",
             testing_support::Sizes::Undeclared);
    // The extract target takes a name with a leading dot for a leftover unless the archive holds
    // it, so these entries exercise that exemption.
    writeZip(place / "hidden-names.zip",
             {makeFile(".hidden", words), makeFile("dir/.config", words)});
    // The order matters: the link out, pointing at the parent, comes before out/through.txt, so a
    // reader that follows it would write beside the destination. The other two entries try the
    // same with a parent step and an absolute path.
    writeZip(place / "hostile.zip",
             {makeFile("../escape.txt", words), makeLink("out", ".."),
              makeFile("out/through.txt", words), makeFile("/absolute.txt", words)});
    // Modes are octal. Under the umask 022 they must come out as at most 0755 and 0644, which the
    // extract target checks.
    writeZip(place / "world-writable.zip", {testing_support::folder("open/", 0777),
                                            testing_support::file("open/file.txt", words, 0666)});
}

// Points the second central-directory entry at the first entry's local header: two names over
// one set of data, the shape of an overlapping zip bomb.
void pointSecondEntryAtFirst(const fs::path& zip)
{
    std::string bytes = testing_support::readAll(zip);
    const std::string central("PK\x01\x02", 4);
    const std::string::size_type first = bytes.find(central);
    // If no central entry exists, first is npos and first + 1 wraps to 0; this search then fails
    // too, so the one check below covers both cases.
    const std::string::size_type second = bytes.find(central, first + 1);
    if (second == std::string::npos)
        throw std::runtime_error("no second central entry in " + zip.string());
    // Bytes 42 to 45 of a central entry hold the offset of its local header. Zero is where the
    // first entry's local header starts, as nothing precedes it. Replacing four bytes with four
    // keeps the other offsets in the archive valid.
    bytes.replace(second + 42, 4, std::string(4, '\0'));
    writeFile(zip, bytes);
}

void writeLyingZips(const fs::path& place)
{
    const std::string zeros(4000, '\0');
    writeZip(place / "overlapping.zip", {makeFile("a.bin", zeros), makeFile("b.bin", zeros)});
    pointSecondEntryAtFirst(place / "overlapping.zip");
    // The trailing slash makes the name a folder's, while the entry still carries data.
    writeZip(place / "folder-with-data.zip", {makeFile("dir/", "data in a folder entry\n")});
    // Records that disagree with each other, crafted byte by byte.
    const std::pair<const char*, std::string (*)()> lies[] = {
        {"central-size-zero.zip", testing_support::centralSizeZero},
        {"local-size-all-ones.zip", testing_support::localSizeAllOnes},
        {"two-zip64-fields.zip", testing_support::twoZip64Fields},
        {"local-name-differs.zip", testing_support::localNameDiffers},
        {"prefixed.zip", testing_support::withPrefix},
        {"second-end-record.zip", testing_support::secondEndRecordInTheComment},
        {"zip64-narrow-descriptor.zip", testing_support::zip64LocalWithNarrowDescriptor},
        {"descriptor-disagrees.zip", testing_support::descriptorDisagrees},
        {"lying-zip64-locator.zip", testing_support::lyingZip64Locator},
        {"central-zero-bomb.zip", testing_support::centralZeroBomb},
    };
    // Each function builds its bytes only when called here, so an exception leaves the earlier
    // files written.
    for (const auto& [name, make] : lies)
        writeFile(place / name, make());
}

// Names a system would read short: a NUL byte after "..", in the name field and in Info-ZIP's
// Unicode path field; bytes after the end record; an archive that was never finished.
void writeReaderSeeds(const fs::path& place)
{
    using testing_support::crc32Of;
    using testing_support::put16;
    using testing_support::put32;
    const std::string nul("..\0/escaped.txt", 15);
    testing_support::RawZip plain;
    const std::uint64_t a = plain.addLocal({nul, 4, crc32Of("data", 0, 4), 0, ""});
    plain.bytes += "data";
    plain.addCentral(nul, a, 4, crc32Of("data", 0, 4));
    writeFile(place / "nul-name.zip", plain.finish());

    std::string unicode;
    put16(unicode, 0x7075);
    put16(unicode, 5 + nul.size());
    unicode += '\1';
    put32(unicode, crc32Of("x.txt", 0, 5));
    unicode += nul;
    testing_support::RawZip viaField;
    const std::uint64_t b = viaField.addLocal({"x.txt", 4, crc32Of("data", 0, 4), 0, unicode});
    viaField.bytes += "data";
    viaField.addCentral("x.txt", b, 4, crc32Of("data", 0, 4), 0, unicode);
    writeFile(place / "nul-unicode-path.zip", viaField.finish());

    const std::string words = "words words words\n";
    writeZip(place / "padded.zip", {makeFile("a.txt", words), makeLink("b", "a.txt")});
    writeFile(place / "padded.zip",
              testing_support::readAll(place / "padded.zip") + std::string(1781, '\0'));
    writeZip(place / "never-finished.zip", {makeFolder("d/"), makeFile("d/a.txt", words)}, "",
             testing_support::Sizes::Undeclared);
    const std::string whole = testing_support::readAll(place / "never-finished.zip");
    writeFile(place / "never-finished.zip", whole.substr(0, whole.find("PK\1\2")));
}

// A name longer than the file system allows fails only when the finished file is named.
void writeExtractRegressions(const fs::path& place)
{
    // 300 bytes exceeds the 255-byte limit for one name on common file systems. The second archive
    // repeats the case inside a folder and with a data descriptor.
    writeZip(place / "name-300-bytes.zip", {makeFile(std::string(300, 'n'), "data\n")});
    writeZip(place / "name-300-bytes-in-folder.zip",
             {makeFolder("d/"), makeFile("d/" + std::string(300, 'n'), "data\n")}, "",
             testing_support::Sizes::Undeclared);
}

void writeMessageSeeds(const fs::path& folder)
{
    using namespace std::string_literals;
    // Room (two bytes, little-endian), language (odd: Japanese), template, then arguments.
    writeFile(folder / "sequence", "\x40\x00\x00%s and %2, 100%%\0alpha\0beta"s);
    // Nine arguments are used in reverse order. The literal is split after each \0 because "\01"
    // would be read as a single octal escape; the s suffix keeps the zero bytes in the string.
    writeFile(folder / "positions",
              "\x40\x00\x00%9%8%7%6%5%4%3%2%1\0"
              "1\0"
              "2\0"
              "3\0"
              "4\0"
              "5\0"
              "6\0"
              "7\0"
              "8\0"
              "9"s);
    // Split so that the hexadecimal escape does not swallow the digits of 50. No argument follows,
    // and the last percent sign ends the input.
    writeFile(folder / "lone-percent",
              "\x10\x00\x00"
              "50% off %d %0 %"s);
    // No zero byte follows the template, so neither placeholder has an argument.
    writeFile(folder / "null-arguments", "\x20\x00\x00[%s] [%3]"s);
    // The template opens with two double-byte characters, which take four of the five bytes of
    // room.
    writeFile(folder / "shift-jis-cut", "\x05\x00\x01\x83\x74\x83\x40 %1\0a\x83\x74"s);
    // The bracket and the first two-byte character fill three of the four bytes, so a cut by bytes
    // alone would split the second character.
    writeFile(folder / "utf8-cut", "\x04\x00\x00<%s>\0\xC3\xA9\xC3\xA9"s);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <fuzz folder>\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        writeDecodeSeeds(root / "corpus" / "decode");
        writeExtractSeeds(root / "corpus" / "extract");
        writeLyingZips(root / "corpus" / "extract");
        writeReaderSeeds(root / "corpus" / "extract");
        writeExtractRegressions(root / "regressions" / "extract");
        writeMessageSeeds(root / "corpus" / "messages");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
