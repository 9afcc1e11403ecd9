// Raw deflate decoding, one stream after another, behind one small interface: zlib everywhere,
// and where the build finds it a faster decoder with the same results.
#ifndef ZORARCHIVER_INFLATER_H
#define ZORARCHIVER_INFLATER_H

#include <cstddef>
#include <memory>

namespace zorarchiver {

class Inflater {
public:
    virtual ~Inflater() = default;

    // Starts a new stream.
    virtual void reset() = 0;

    enum class Result { Progress, StreamEnd, Damaged };
    // Decodes from in (inSize bytes) into out (outSize bytes); inUsed and outMade say how
    // much of each was taken.
    virtual Result inflate(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                           unsigned char* out, std::size_t outSize, std::size_t& outMade) = 0;
    // Why the last call said Damaged.
    virtual const char* errorText() const = 0;
};

// The best inflater of this build; throws std::bad_alloc when none can be made.
std::unique_ptr<Inflater> makeInflater();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_INFLATER_H
