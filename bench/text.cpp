/*
 * Generates repeatable text from a seed and digests byte buffers. A table of 65536 words is built
 * once from a fixed seed; fillText then strings together words picked by a generator that starts
 * from the caller's seed, so equal seeds and sizes give equal bytes. checksum keeps no state
 * between calls.
 */
#include "text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace zorbench {
namespace {

std::uint64_t splitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::size_t kVocabularySize = 1 << 16;
constexpr std::size_t kLongestWord = 12;

// Letters in rough English proportions, so the text is not uniformly random.
constexpr char kLetters[] =
    "eeeeeeeeeeeetttttttttaaaaaaaaoooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddlllluuu"
    "cccmmmwwffggyyppbbvkjxqz";

struct Vocabulary {
    std::vector<std::array<char, kLongestWord + 1>> words;  // each ends in a separator
    std::vector<unsigned char> lengths;

    Vocabulary() : words(kVocabularySize), lengths(kVocabularySize)
    {
        std::uint64_t state = 20240611;
        for (std::size_t i = 0; i < kVocabularySize; ++i) {
            const std::uint64_t r = splitMix(state);
            // Lengths run from 1 to 10, so a word and its separator take at most 11 of the 13
            // bytes. The letter shifts below reach 8 + 5 * 9 = 53, still inside the 64 bits.
            const std::size_t length = 1 + r % 10;
            for (std::size_t j = 0; j < length; ++j)
                words[i][j] = kLetters[(r >> (8 + 5 * j)) % (sizeof kLetters - 1)];
            words[i][length] = (r >> 60) == 0 ? '\n' : ' ';
            lengths[i] = static_cast<unsigned char>(length + 1);
        }
    }
};

const Vocabulary& vocabulary()
{
    static const Vocabulary made;
    return made;
}

}  // namespace

void fillText(unsigned char* out, std::size_t size, std::uint64_t seed)
{
    const Vocabulary& v = vocabulary();
    std::uint64_t state = seed;
    std::size_t at = 0;
    while (at < size) {
        std::uint64_t r = splitMix(state);
        for (int k = 0; k < 4 && at < size; ++k, r >>= 16) {
            // Each draw serves four words, 16 bits apiece. The mask needs a power of two, and a
            // larger vocabulary would make neighbouring picks share bits.
            const std::size_t word = r & (kVocabularySize - 1);
            // The last word is cut to fit, so nothing is written past size.
            const std::size_t n = std::min<std::size_t>(v.lengths[word], size - at);
            std::memcpy(out + at, v.words[word].data(), n);
            at += n;
        }
    }
}

std::uint64_t checksum(const unsigned char* data, std::size_t size)
{
    std::uint64_t h = 0xCBF29CE484222325ULL ^ size;
    std::size_t i = 0;
    // Words are read in the machine's byte order, so sums compare only between machines of the
    // same endianness. For 13 bytes, one word is mixed here and five bytes below.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x100000001B3ULL;
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001B3ULL;
    return h;
}

}  // namespace zorbench
