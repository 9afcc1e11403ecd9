// Any template and arguments through libvq's formatter, in any room: no crash, the text always
// ends within the room, and a cut text is the start of the whole one, cut only where it must be.
//
// Input: two bytes of room, one byte of language (odd: Japanese), then the template and up to
// kArguments arguments, separated by zero bytes. Arguments not given are null.
#include "check.h"

#include <libvq.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kArguments = 16;
constexpr std::int32_t kFacility = 0x7A5;
constexpr std::int32_t kId = (kFacility << 16) | 1;
// The widest character either encoding writes, so the most a cut may leave unused.
constexpr std::size_t kWidestCharacter = 4;
constexpr unsigned char kCanary = 0xA5;

// One message whose template the input chooses, registered once for both languages.
struct Catalogue {
    const char* text = "";
    const std::int32_t ids[1] = {kId};
    const char* const names[1] = {"FUZZ_MESSAGE"};
    const std::int32_t facility = kFacility;
    const std::int32_t count = 1;
    const std::int32_t* idsPointer = ids;
    const char* const* textsPointer = &text;
    MessageTable primary{1, kFacility, ids, names, &text, ""};
    LanguageTable japanese{&facility, &idsPointer, &textsPointer, &count};

    Catalogue()
    {
        zorfuzz::require(vq_mem_add_primary_message_table(vqGetMemoryContext(), &primary) == 0 &&
                             vq_mem_add_language(vqGetMemoryContext(), "ja", &japanese) == 0,
                         "cannot register the message table");
    }
};

struct Input {
    std::size_t room = 1;
    bool japanese = false;
    std::string text;
    std::vector<std::string> given;

    std::array<const char*, kArguments> arguments() const
    {
        std::array<const char*, kArguments> pointers{};
        for (std::size_t i = 0; i < given.size(); ++i)
            pointers[i] = given[i].c_str();
        return pointers;
    }
};

// A template needs at most one argument per percent sign, and positions reach at most %9;
// percent signs past kArguments are dropped so that no call reads more than it passes.
std::string withinArguments(std::string text)
{
    int percents = 0;
    auto kept = std::remove_if(text.begin(), text.end(),
                               [&](char c) { return c == '%' && ++percents > kArguments; });
    text.erase(kept, text.end());
    return text;
}

Input split(const std::uint8_t* data, std::size_t size)
{
    Input input;
    if (size >= 2)
        input.room = 1 + (data[0] | (data[1] << 8)) % 600;
    if (size >= 3)
        input.japanese = (data[2] & 1) != 0;
    std::vector<std::string> pieces;
    const char* rest = reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 3);
    const char* end = reinterpret_cast<const char*>(data) + size;
    while (rest < end && pieces.size() < 1 + kArguments) {
        const char* stop = std::find(rest, end, '\0');
        pieces.emplace_back(rest, stop);
        rest = stop == end ? end : stop + 1;
    }
    input.text = withinArguments(pieces.empty() ? std::string() : pieces.front());
    input.given.assign(pieces.begin() + std::min<std::size_t>(pieces.size(), 1), pieces.end());
    return input;
}

int format(char* buffer, std::size_t room, ...)
{
    va_list args;
    va_start(args, room);
    int written = vq_vsprintm(vqGetMessageContext(), buffer, room, kId, args);
    va_end(args);
    return written;
}

// The formatted text in a buffer of exactly room bytes followed by canaries that must survive.
std::string formatInRoom(const Input& input, std::size_t room)
{
    std::vector<char> buffer(room + 64, static_cast<char>(kCanary));
    const auto a = input.arguments();
    int written = format(buffer.data(), room, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                         a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
    zorfuzz::require(written >= 0, "a registered message produced nothing");
    zorfuzz::require(static_cast<std::size_t>(written) < room, "more written than the room");
    zorfuzz::require(buffer[static_cast<std::size_t>(written)] == '\0' &&
                         std::strlen(buffer.data()) == static_cast<std::size_t>(written),
                     "the text is not terminated where the result says");
    for (std::size_t i = room; i < buffer.size(); ++i)
        zorfuzz::require(static_cast<unsigned char>(buffer[i]) == kCanary, "written past the room");
    return std::string(buffer.data(), static_cast<std::size_t>(written));
}

// Room for the whole text: the template's own bytes plus the longest argument (or "(null)")
// at every percent sign.
std::size_t roomForAll(const Input& input)
{
    std::size_t longest = std::strlen("(null)");
    for (const std::string& argument : input.given)
        longest = std::max(longest, argument.size());
    const auto percents =
        static_cast<std::size_t>(std::count(input.text.begin(), input.text.end(), '%'));
    return input.text.size() + percents * longest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Catalogue catalogue;
    Input input = split(data, size);
    catalogue.text = input.text.c_str();
    vqSetLanguage(input.japanese ? "ja" : "en");

    const std::string whole = formatInRoom(input, roomForAll(input));
    const std::string cut = formatInRoom(input, input.room);
    zorfuzz::require(whole.compare(0, cut.size(), cut) == 0,
                     "a cut text is not the start of the whole text");
    zorfuzz::require(cut.size() == whole.size() || cut.size() + kWidestCharacter >= input.room,
                     "the text was cut although more of it fitted");
    return 0;
}
