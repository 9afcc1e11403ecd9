// The JSON listing of names of any bytes: always valid JSON (read back here by a strict reader
// of RFC 8259), and every name, target and comment recovered exactly from it, so that no two
// names read alike.
#include "listing_format.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using zorrt_tool::listingAsJson;

// A JSON value, as much of it as the test looks at.
struct Json {
    std::string text;  // a string's decoded bytes, or a number's or literal's spelling
    std::map<std::string, Json> members;
    std::vector<Json> items;
};

// Reads JSON strictly: fails the test on anything RFC 8259 does not allow, raw bytes that are
// not UTF-8 included.
class StrictReader {
public:
    // Keeps a reference and not a copy, so the text has to outlive the reader.
    explicit StrictReader(const std::string& text) : text_(text) {}

    Json document()
    {
        // The local variable hides the method of the same name, which is why the call needs
        // `this->`; `value` does the same where it calls itself.
        Json value = this->value();
        // Blanks may follow the value, but nothing else: any other text leaves `at_` short of the
        // end and fails the check.
        blanks();
        EXPECT_EQ(at_, text_.size()) << "text after the value";
        return value;
    }

private:
    void blanks()
    {
        while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos)
            ++at_;
    }

    bool take(char c)
    {
        // Blanks are skipped even when c is not found, so after a false return `at_` stands on the
        // next meaningful character.
        blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }

    void fail(const std::string& why)
    {
        ADD_FAILURE() << why << " at " << at_ << " of " << text_;
        // Moving to the end makes the loops in `value` and `string` stop, because they go on only
        // while text is left. One fault thus unwinds the whole reading without exceptions, though
        // the callers may add failures of their own.
        at_ = text_.size();
    }

    Json value()
    {
        blanks();
        Json value;
        if (at_ >= text_.size()) {
            fail("no value");
        } else if (take('{')) {
            // The empty object is tried first because the loop below demands at least one member.
            // After a comma a key has to follow, so {"a": 1,} fails in `string`.
            if (!take('}')) {
                do {
                    // `string` does not skip blanks and expects to stand on the opening quote, so
                    // they are skipped here first.
                    blanks();
                    const std::string key = string();
                    expect(':');
                    value.members[key] = this->value();
                } while (take(','));
                expect('}');
            }
        } else if (take('[')) {
            if (!take(']')) {
                do
                    value.items.push_back(this->value());
                while (take(','));
                expect(']');
            }
        } else if (text_[at_] == '"') {
            value.text = string();
        } else {
            // A number or literal runs up to the next delimiter, which is left for the caller: in
            // "null, " the value is null and `at_` stops on the comma that `take` looks for next.
            const std::size_t end = text_.find_first_of(",]} \n", at_);
            value.text = text_.substr(at_, end - at_);
            const bool number = value.text.find_first_not_of("-0123456789") == std::string::npos;
            if (!number && value.text != "true" && value.text != "false" && value.text != "null")
                fail("not a value: " + value.text);
            at_ = end;
        }
        return value;
    }

    std::string string()
    {
        std::string out;
        // The increment steps over the opening quote within the test itself, so the loop below
        // starts at the first character of the contents.
        if (at_ >= text_.size() || text_[at_++] != '"') {
            fail("expected a string");
            return out;
        }
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto c = static_cast<unsigned char>(text_[at_]);
            // JSON demands that characters below 0x20 are escaped. The byte 0x7F is allowed raw
            // and passes.
            if (c < 0x20) {
                fail("a raw control character");
                return out;
            }
            if (c == '\\') {
                // `escape` moves `at_` itself, past the escape or to the end on failure, so the
                // loop starts over without the step below.
                escape(out);
                continue;
            }
            const std::size_t length = utf8Length(at_);
            if (length == 0) {
                fail("a byte that is not UTF-8");
                return out;
            }
            // Whole characters are copied, so each round begins at a lead byte and a stray
            // continuation byte cannot slip through as part of something else.
            out.append(text_, at_, length);
            at_ += length;
        }
        if (at_ >= text_.size())
            fail("an unclosed string");
        ++at_;
        return out;
    }

    void escape(std::string& out)
    {
        // At the end of the text the NUL stands for "no character" and falls through to the bad
        // escape below.
        const char c = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        // The two strings run in parallel: the place of a letter in `simple` picks its meaning in
        // `meant`. For \n the letter is at index 5, where `meant` holds the line feed.
        const std::string simple = "\"\\/bfnrt";
        const std::string meant = "\"\\/\b\f\n\r\t";
        if (simple.find(c) != std::string::npos && c != '\0') {
            out += meant[simple.find(c)];
            at_ += 2;
            return;
        }
        // The escape takes six characters, the backslash, the u and four digits, and all of them
        // have to lie within the text.
        if (c != 'u' || at_ + 6 > text_.size()) {
            fail("a bad escape");
            return;
        }
        const unsigned long point = std::stoul(text_.substr(at_ + 2, 4), nullptr, 16);
        // JSON itself allows surrogate pairs. This reader does not, so it suits a listing that
        // leaves characters above U+FFFF as raw UTF-8.
        if (point >= 0xD800 && point <= 0xDFFF) {
            fail("a surrogate the listing never writes");
            return;
        }
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | point >> 6);
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | point >> 12);
            out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
        at_ += 6;
    }

    // The length of the well-formed UTF-8 character at text_[at]; 0 when there is none.
    std::size_t utf8Length(std::size_t at) const
    {
        // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the
        // end of the text is refused without a check of its own.
        const auto byte = [&](std::size_t i) {
            return at + i < text_.size() ? static_cast<unsigned char>(text_[at + i]) : 0u;
        };
        const unsigned lead = byte(0);
        if (lead < 0x80)
            return 1;
        // The lead is not checked yet: a stray continuation byte such as 0x80 gets length 2 here
        // and is refused just below.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const unsigned first = byte(1);
        // Leads below C2 are continuation bytes or overlong forms, and those above F4 lie past
        // U+10FFFF. The second byte rules out the rest: overlong forms after E0 and F0, surrogates
        // after ED, and values past U+10FFFF after F4. So F4 8F BF BF is a character, while F4 90
        // 80 80 and ED A0 80 are not.
        if (lead < 0xC2 || lead > 0xF4 || (lead == 0xE0 && first < 0xA0) ||
            (lead == 0xED && first > 0x9F) || (lead == 0xF0 && first < 0x90) ||
            (lead == 0xF4 && first > 0x8F))
            return 0;
        for (std::size_t i = 1; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return 0;
        return length;
    }

    const std::string& text_;
    // The position of the next unread byte. It can pass the size by one after an unclosed string,
    // so tests against the size use < or >= and not equality.
    std::size_t at_ = 0;
};

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // Two hex digits make one byte: "c0af" gives C0 AF.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The exact bytes of field in object: from FIELD_bytes where the listing gave them.
std::string exact(const Json& object, const std::string& field)
{
    // The bytes field comes first because the plain text beside it is only a readable form, in
    // which bytes that are not UTF-8 are spelled out.
    const auto bytes = object.members.find(field + "_bytes");
    if (bytes != object.members.end())
        return fromHex(bytes->second.text);
    const auto text = object.members.find(field);
    // EXPECT and not ASSERT, as the function returns a value; the next line therefore has to guard
    // against the missing field itself.
    EXPECT_NE(text, object.members.end()) << field;
    return text == object.members.end() ? std::string() : text->second.text;
}

// No two names may be equal: the test counts the distinct names it reads back and expects as many
// as there are here, 14 + 256 + 640 = 910.
std::vector<std::string> trickyNames()
{
    // The first three test for look-alikes. The byte 80 after "a" is shown as \x80, which is
    // exactly the text of the second name, so only the bytes field tells the two apart.
    std::vector<std::string> names{"a\x80",
                                   "a\\x80",
                                   "a\\\\x80",
                                   std::string("nul\0byte", 8),
                                   "\xc0\xaf",
                                   "\xed\xa0\x80",
                                   "\xf4\x8f\xbf\xbf",
                                   "\xf4\x90\x80\x80",
                                   "cut\xe6\x97",
                                   "\xe2\x80\xae"
                                   "evil",
                                   "q\"uote",
                                   "\x83\x5c\x81\x5b\x83\x58",
                                   "\xc3\xbc"
                                   "ber",
                                   ""};
    for (int byte = 0; byte < 256; ++byte)
        names.push_back(std::string(1, static_cast<char>(byte)));
    // Every high byte is followed by the lowest and highest continuation byte and by a backslash,
    // a quote and a letter, which must not be swallowed or left unescaped after a broken sequence.
    for (int lead = 0x80; lead < 256; ++lead)
        for (const char trail : {'\x80', '\xbf', '\x5c', '"', 'a'})
            names.push_back(std::string(1, static_cast<char>(lead)) + trail);
    return names;
}

TEST(JsonNames, EveryNameTargetAndCommentComesBackExactlyFromValidJson)
{
    const std::vector<std::string> names = trickyNames();
    ZorArchListing listing;
    listing.comment = "archive \xff comment";
    for (std::size_t i = 0; i < names.size(); ++i) {
        ZorArchEntry entry;
        entry.name = names[i];
        entry.type = ZorArchEntry::Type::SymbolicLink;
        // The targets run through the names backwards and the comments are shifted by seven, so
        // each field meets every name. Entry 0 has name 0, target 909 and comment 7, and fields
        // mixed up by the listing would show.
        entry.linkTarget = names[names.size() - 1 - i];
        entry.comment = names[(i + 7) % names.size()];
        listing.entries.push_back(entry);
    }
    const std::string archive = "pack\xfe.zip";
    // The last argument asks for the verbose form, without which the entries' comments would be
    // missing.
    const std::string text = listingAsJson(archive, listing, true, true);
    const Json json = StrictReader(text).document();
    EXPECT_EQ(exact(json, "archive"), archive);
    EXPECT_EQ(exact(json, "comment"), listing.comment);
    const std::vector<Json>& entries = json.members.at("entries").items;
    // ASSERT, because the loop below indexes both lists by the same i.
    ASSERT_EQ(entries.size(), names.size());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ZorArchEntry& entry = listing.entries[i];
        EXPECT_EQ(exact(entries[i], "name"), entry.name) << i;
        EXPECT_EQ(exact(entries[i], "target"), entry.linkTarget) << i;
        EXPECT_EQ(exact(entries[i], "comment"), entry.comment) << i;
        // Readers that ignore _bytes still see each name once, unless two differ in bytes alone.
        const bool hasBytes = entries[i].members.count("name_bytes") != 0;
        // The bytes field has to be there exactly when the shown text is not the name itself:
        // a\x80 written in plain characters has none, while the raw byte 80 needs one.
        EXPECT_EQ(hasBytes, entries[i].members.at("name").text != entry.name) << i;
        seen.insert(exact(entries[i], "name"));
    }
    // A set drops repeats, so two names that read back alike would make it smaller than the list.
    EXPECT_EQ(seen.size(), names.size());
}

TEST(JsonNames, ValidUtf8CarriesNoBytesField)
{
    ZorArchListing listing;
    ZorArchEntry entry;
    // The name mixes multibyte characters with a literal backslash and x80. That looks like a
    // spelled-out byte but is plain UTF-8, so its backslash is merely doubled.
    entry.name = "\xe6\x97\xa5\xe6\x9c\xac/a\\x80";
    listing.entries.push_back(entry);
    const std::string text = listingAsJson("pack.zip", listing, true, false);
    EXPECT_EQ(text.find("_bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("\"name\": \"\xe6\x97\xa5\xe6\x9c\xac/a\\\\x80\""), std::string::npos)
        << text;
    // Without -v an entry's comment stays out; the archive's is always there.
    EXPECT_EQ(text.find("\"comment\"", text.find("\"entries\"")), std::string::npos) << text;
    EXPECT_NE(text.find("\"comment\": \"\""), std::string::npos) << text;
}

}  // namespace
