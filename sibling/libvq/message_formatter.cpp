/*
 * Expands message templates in two passes over one small grammar: argumentsNeeded finds how many
 * texts a template reads, and expandTemplate then copies literal runs and arguments through a
 * BoundedWriter. Both must recognise the same placeholders, or expansion would index past the
 * arguments the caller supplied. The writer alone touches the buffer, so the size limit and the
 * cut between characters are kept in one place.
 */
#include "message_formatter.h"

#include <algorithm>
#include <cstring>

namespace vq {
namespace {

// Writes whole characters while they fit; after the first one that does not, writes nothing
// more, so a cut text is always a prefix of the full one.
class BoundedWriter {
public:
    BoundedWriter(char* out, size_t capacity, Encoding encoding)
        : out_(out), capacity_(capacity), encoding_(encoding)
    {
    }

    void write(const char* text, size_t size)
    {
        for (size_t at = 0; at < size && !full_;) {
            size_t width =
                characterWidth(reinterpret_cast<const unsigned char*>(text + at), size - at);
            // length_ never passes capacity_, so the subtraction cannot wrap. With capacity 4 and
            // "abc" written, a two-byte character finds 4 - 3 = 1 and sets full_; a later one-byte
            // text is then dropped too, although it would fit.
            if (capacity_ - length_ < width) {
                full_ = true;
                break;
            }
            std::memcpy(out_ + length_, text + at, width);
            length_ += width;
            at += width;
        }
    }

    void write(const char* text) { write(text, std::strlen(text)); }

    size_t finish()
    {
        // In bounds because capacity_ is one less than the buffer's room.
        out_[length_] = '\0';
        return length_;
    }

private:
    size_t characterWidth(const unsigned char* p, size_t left) const
    {
        return encoding_ == Encoding::ShiftJis ? shiftJisWidth(p, left) : utf8Width(p, left);
    }

    static size_t shiftJisWidth(const unsigned char* p, size_t left)
    {
        bool lead = (p[0] >= 0x81 && p[0] <= 0x9F) || (p[0] >= 0xE0 && p[0] <= 0xFC);
        // A lead byte that ends the text counts as one byte, so the copy never reads past it.
        return lead && left >= 2 ? 2 : 1;
    }

    // Malformed sequences count only as far as their continuation bytes reach.
    static size_t utf8Width(const unsigned char* p, size_t left)
    {
        size_t width = 1;
        if (p[0] >= 0xC0 && p[0] <= 0xDF)
            width = 2;
        else if (p[0] >= 0xE0 && p[0] <= 0xEF)
            width = 3;
        else if (p[0] >= 0xF0 && p[0] <= 0xF7)
            width = 4;
        width = std::min(width, left);
        // For E3 81 41 the third byte is no continuation, so the width is 2 and 41 starts the next
        // character.
        for (size_t i = 1; i < width; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return i;
        return width;
    }

    char* out_;
    size_t capacity_;
    Encoding encoding_;
    size_t length_ = 0;
    bool full_ = false;
};

bool isPosition(char c) { return c >= '1' && c <= '9'; }

}  // namespace

int argumentsNeeded(const char* text)
{
    int sequential = 0;
    int highest = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == 's') {
            ++sequential;
            ++p;
        } else if (isPosition(p[1])) {
            highest = std::max(highest, p[1] - '0');
            ++p;
        } else if (p[1] == '%') {
            // Skipping the second percent sign keeps "%%s" from being counted as a "%s".
            ++p;
        }
    }
    // Both kinds of placeholder index the same array, so the counts are not added: "%s %s %1"
    // needs 2 and "%3" alone needs 3.
    return std::max(sequential, highest);
}

size_t expandTemplate(const char* text, const char* const* args, char* buffer, size_t room,
                      Encoding encoding)
{
    // Keeps one byte for the terminator; a room of 0 would wrap to a huge capacity, hence the
    // precondition.
    BoundedWriter writer(buffer, room - 1, encoding);
    auto writeArgument = [&](int index) {
        writer.write(args[index] != nullptr ? args[index] : "(null)");
    };
    int next = 0;
    for (const char* p = text; *p != '\0';) {
        if (*p != '%') {
            size_t run = std::strcspn(p, "%");
            writer.write(p, run);
            p += run;
        } else if (p[1] == 's') {
            // Only "%s" advances next, so "%2 %s" writes args[1] and then args[0].
            writeArgument(next++);
            p += 2;
        } else if (isPosition(p[1])) {
            writeArgument(p[1] - '1');
            p += 2;
        } else {
            // "%%" is one percent sign; any other lone "%" stands for itself.
            writer.write("%", 1);
            p += p[1] == '%' ? 2 : 1;
        }
    }
    return writer.finish();
}

}  // namespace vq
