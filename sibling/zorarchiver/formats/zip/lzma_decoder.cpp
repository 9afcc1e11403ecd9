// LZMA (method 14) on liblzma. Zip's form: a 2-byte version of the writer, a 2-byte size of the
// properties (5), the 5 bytes of properties, then raw LZMA1, ended by a marker only when
// general purpose flag bit 1 says so. liblzma's .lzma decoder reads the same stream behind a
// 13-byte header (properties, then the clear size or all ones for "ends with a marker"), so
// that header is made from the zip's and given to it first.
#include "decoder.h"
#include "liblzma_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zorarchiver {
namespace {

const std::size_t kZipHeader = 9;
const std::size_t kPropertiesSize = 5;
const std::size_t kAloneHeader = 13;

class LzmaDecoder final : public Decoder {
public:
    void reset(const StreamFacts& facts) override
    {
        facts_ = facts;
        zipHeaderRead_ = 0;
        aloneHeaderFed_ = 0;
        stream_.end();
        started_ = stream_.started(lzma_alone_decoder(stream_.get(), kLzmaMemoryLimit));
        error_ = stream_.errorText();
    }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        inUsed = 0;
        outMade = 0;
        if (!started_)
            return Result::Damaged;
        if (zipHeaderRead_ < kZipHeader) {
            const std::size_t take = std::min(kZipHeader - zipHeaderRead_, inSize);
            std::memcpy(zipHeader_ + zipHeaderRead_, in, take);
            zipHeaderRead_ += take;
            inUsed = take;
            if (zipHeaderRead_ < kZipHeader)
                return Result::Progress;
            if (!makeAloneHeader()) {
                error_ = "its LZMA properties are not 5 bytes long";
                return Result::Damaged;
            }
        }
        while (aloneHeaderFed_ < kAloneHeader) {
            std::size_t used = 0;
            std::size_t made = 0;
            const Result result =
                stream_.code(aloneHeader_ + aloneHeaderFed_, kAloneHeader - aloneHeaderFed_, used,
                             out, outSize, made);
            aloneHeaderFed_ += used;
            if (result == Result::Damaged) {
                error_ = stream_.errorText();
                return result;
            }
            if (used == 0)
                return Result::Progress;
        }
        std::size_t used = 0;
        const Result result =
            stream_.code(in + inUsed, inSize - inUsed, used, out, outSize, outMade);
        inUsed += used;
        if (result == Result::Damaged)
            error_ = stream_.errorText();
        return result;
    }

    const char* errorText() const override { return error_; }

private:
    bool makeAloneHeader()
    {
        const std::size_t propertiesSize =
            static_cast<std::size_t>(zipHeader_[2] | zipHeader_[3] << 8);
        if (propertiesSize != kPropertiesSize)
            return false;
        std::memcpy(aloneHeader_, zipHeader_ + 4, kPropertiesSize);
        const std::uint64_t size = facts_.endMarker ? ~std::uint64_t(0) : facts_.size;
        for (std::size_t i = 0; i < 8; ++i)
            aloneHeader_[kPropertiesSize + i] = static_cast<unsigned char>(size >> (8 * i));
        return true;
    }

    LiblzmaStream stream_;
    bool started_ = false;
    StreamFacts facts_;
    unsigned char zipHeader_[kZipHeader] = {};
    std::size_t zipHeaderRead_ = 0;
    unsigned char aloneHeader_[kAloneHeader] = {};
    std::size_t aloneHeaderFed_ = 0;
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeLzmaDecoder() { return std::unique_ptr<Decoder>(new LzmaDecoder); }

}  // namespace zorarchiver
