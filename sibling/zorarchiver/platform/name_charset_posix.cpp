#include "name_charset.h"

#include <cerrno>
#include <mutex>

#include <iconv.h>

namespace zorarchiver {

// One conversion descriptor, which iconv lets one thread use at a time.
struct NameCharset::State {
    explicit State(iconv_t descriptor) : descriptor(descriptor) {}
    ~State() { ::iconv_close(descriptor); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // False when bytes are no text of the charset.
    bool convert(const std::string& bytes, std::string& utf8)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        utf8.assign(bytes.size() * 3 + 16, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::size_t done = 0;
        for (bool flushing = false;;) {
            char* out = &utf8[done];
            std::size_t outLeft = utf8.size() - done;
            // The last call, without input, ends a charset's shift state.
            const std::size_t result = flushing
                                           ? ::iconv(descriptor, nullptr, nullptr, &out, &outLeft)
                                           : ::iconv(descriptor, &in, &inLeft, &out, &outLeft);
            done = utf8.size() - outLeft;
            if (result == static_cast<std::size_t>(-1) && errno == E2BIG) {
                utf8.resize(utf8.size() * 2);
                continue;
            }
            if (result == static_cast<std::size_t>(-1))
                return false;
            if (flushing)
                break;
            flushing = true;
        }
        utf8.resize(done);
        return true;
    }

    iconv_t descriptor;
    std::mutex mutex;
};

NameCharset::NameCharset(const std::string& given) : given_(given)
{
    if (given_.empty())
        return;
    const iconv_t descriptor = ::iconv_open("UTF-8", charsetNamed(given_).iconvName.c_str());
    if (descriptor != reinterpret_cast<iconv_t>(-1))
        state_.reset(new State(descriptor));
}

NameCharset::~NameCharset() = default;

std::string NameCharset::decoded(const std::string& bytes, bool utf8) const
{
    std::string text;
    if (utf8 || state_ == nullptr || !state_->convert(bytes, text))
        return decodedByDefault(bytes, utf8);
    return text;
}

// Names on disk are bytes: the archive's own, whatever it says of their encoding.
std::string decodedByDefault(const std::string& bytes, bool) { return bytes; }

}  // namespace zorarchiver
