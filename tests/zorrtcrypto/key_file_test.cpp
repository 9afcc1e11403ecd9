// Key files: reading good and bad ones, writing new ones, and never showing the key.
#include "file_checks.h"
#include "support.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

using namespace zorrtcrypto_test;

namespace {

// True when a context from the key file at path decodes what a context of key encoded.
bool decodesWith(ZorContext* fromFile, const Bytes& key)
{
    // Made straight from the key bytes, without a file, so a successful decode proves that the
    // file gave the same key.
    ContextPtr reference = contextFor(key);
    Bytes clear = clearText(33);
    Bytes stored = encodeWith(*reference, clear);
    TransformPtr transform(getClearTransform(fromFile, 0));
    ZorByteArray in, out;
    lend(stored, in);
    // The output is looked at only after apply has succeeded.
    return transform->apply(&in, &out, nullptr) && toBytes(out) == clear;
}

std::string upper(std::string text)
{
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct GoodKeyFile {
    const char* name;
    std::string lineEnd;
    bool upperCase;
};

void PrintTo(const GoodKeyFile& file, std::ostream* out) { *out << file.name; }

class GoodKeyFiles : public ::testing::TestWithParam<GoodKeyFile> {};

TEST_P(GoodKeyFiles, GiveAWorkingContext)
{
    CapturedMessages messages;
    TempDir dir;
    Bytes key = testKey(11);
    std::string hex = toHex(key);
    std::string path = dir.path("key");
    writeFile(path, (GetParam().upperCase ? upper(hex) : hex) + GetParam().lineEnd);
    ContextPtr context(zorrtcryptoContextFromKeyFile(path.c_str()));
    ASSERT_TRUE(context);
    EXPECT_TRUE(decodesWith(context.get(), key));
    EXPECT_EQ(messages.all(), "");
}

// A key may end bare, with a line feed, or with a carriage return and line feed. A carriage return
// alone is refused, as the malformed cases show.
INSTANTIATE_TEST_SUITE_P(
    Forms, GoodKeyFiles,
    ::testing::Values(GoodKeyFile{"bare", "", false}, GoodKeyFile{"lf", "\n", false},
                      GoodKeyFile{"crlf", "\r\n", false}, GoodKeyFile{"upper", "\n", true}),
    [](const ::testing::TestParamInfo<GoodKeyFile>& info) { return info.param.name; });

struct BadKeyFile {
    const char* name;
    std::string contents;  // "%KEY%" stands for the 64 hex digits of the test key
    const char* reason;
};

void PrintTo(const BadKeyFile& file, std::ostream* out) { *out << file.name; }

// The table is built before any test has a key, so the digits are filled in here. The first
// "%KEY%" is replaced, five characters by 64; contents without it are written as they are.
std::string expand(const std::string& contents, const std::string& hex)
{
    std::string text = contents;
    std::size_t at = text.find("%KEY%");
    if (at != std::string::npos)
        text.replace(at, 5, hex);
    return text;
}

class MalformedKeyFiles : public ::testing::TestWithParam<BadKeyFile> {};

TEST_P(MalformedKeyFiles, GiveNoContextAndSayWhy)
{
    CapturedMessages messages;
    TempDir dir;
    Bytes key = testKey(12);
    std::string hex = toHex(key);
    std::string path = dir.path("bad.key");
    writeFile(path, expand(GetParam().contents, hex));
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(path.c_str()), nullptr);
    // One failure gives exactly one message, and the assert guards the index below.
    ASSERT_EQ(messages.texts().size(), 1u);
    std::string message = messages.texts()[0];
    // rfind from position 0 can match only at the start, so this tests a prefix without searching
    // further.
    EXPECT_EQ(message.rfind("zorrtcrypto: malformed key file '" + path + "': ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(message.back(), '\n');
    // No run of the key's digits shows in the message, not even a short one.
    for (std::size_t i = 0; i + 8 <= hex.size(); ++i) {
        // Slides a window of 8 over the 64 digits, 57 positions in all. Both letter cases are
        // tried, since a message might show the digits converted.
        EXPECT_EQ(message.find(hex.substr(i, 8)), std::string::npos) << message;
        EXPECT_EQ(message.find(upper(hex.substr(i, 8))), std::string::npos) << message;
    }
}

// Characters are counted from 1: in "0x%KEY%" the 0 is a valid digit and the x is character 2. The
// nul case passes its length, 6, because a string built from the literal alone would end before
// the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedKeyFiles,
    ::testing::Values(
        BadKeyFile{"empty", "", "the file is empty"},
        BadKeyFile{"short",
                   std::string("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n"),
                   "holds 63 hexadecimal digits instead of 64"},
        BadKeyFile{"long", "%KEY%0\n", "extra text after the 64 hexadecimal digits"},
        BadKeyFile{"shortNoLineEnd", "0123", "holds 4 hexadecimal digits instead of 64"},
        BadKeyFile{"onlyLineEnd", "\n", "holds 0 hexadecimal digits instead of 64"},
        BadKeyFile{"nonHex", std::string(64, 'x') + "\n", "character 1 is not a hexadecimal digit"},
        BadKeyFile{"extraLine", "%KEY%\nsecond line\n", "extra text"},
        BadKeyFile{"twoLineEnds", "%KEY%\n\n", "extra text"},
        BadKeyFile{"loneCarriageReturn", "%KEY%\r", "extra text"},
        BadKeyFile{"trailingSpace", "%KEY% \n", "extra text"},
        BadKeyFile{"leadingSpace", " %KEY%", "character 1 is not a hexadecimal digit"},
        BadKeyFile{"prefix", "0x%KEY%", "character 2 is not a hexadecimal digit"},
        BadKeyFile{"nul", std::string("%KEY%\0", 6), "extra text"}),
    [](const ::testing::TestParamInfo<BadKeyFile>& info) { return info.param.name; });

TEST(MalformedKeyFile, BadDigitInsideTheKey)
{
    CapturedMessages messages;
    TempDir dir;
    std::string hex = toHex(testKey(13));
    // Index 40 is the 41st character, which the message must name; g is the first letter that is
    // not a hexadecimal digit.
    hex[40] = 'g';
    std::string path = dir.path("k");
    writeFile(path, hex + "\n");
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(path.c_str()), nullptr);
    EXPECT_TRUE(messages.contains("character 41 is not a hexadecimal digit")) << messages.all();
    // The sixteen good digits before the bad one must stay out of the message as well.
    EXPECT_FALSE(messages.contains(hex.substr(0, 16)));
}

TEST(MissingKeyFile, GivesNoContextAndNamesThePath)
{
    CapturedMessages messages;
    TempDir dir;
    std::string path = dir.path("absent.key");
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(path.c_str()), nullptr);
    EXPECT_EQ(messages.all(),
              "zorrtcrypto: cannot read key file '" + path + "': No such file or directory\n");
}

// A name cannot forge a line of its own or reach a terminal as a command.
TEST(MissingKeyFile, NameIsShownEscaped)
{
    CapturedMessages messages;
    TempDir dir;
    // Holds a line feed, an escape character that starts a terminal colour command, and the UTF-8
    // bytes E2 80 AE, which are U+202E, the right-to-left override.
    const std::string path = dir.path("evil\nzorrtcrypto: forged\x1b[31m\xe2\x80\xae.key");
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(path.c_str()), nullptr);
    const std::string shown = dir.path("evil\\nzorrtcrypto: forged\\x1b[31m\\u202e.key");
    ASSERT_EQ(messages.texts().size(), 1u);
    const std::string message = messages.texts()[0];
    EXPECT_EQ(message.rfind("zorrtcrypto: cannot read key file '" + shown + "': ", 0), 0u)
        << message;
    // The first line feed is also the last character, so the message remains a single line.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
}

TEST(MissingKeyFile, DirectoryDeviceAndNullPathAreRefused)
{
    CapturedMessages messages;
    TempDir dir;
    // Both paths exist, so the refusal rests on their kind and not on a failed lookup.
    for (const std::string& path : {dir.path(""), testing_support::nullDeviceName()}) {
        EXPECT_EQ(zorrtcryptoContextFromKeyFile(path.c_str()), nullptr);
        EXPECT_TRUE(messages.contains("cannot read key file '" + path + "': not a regular file"))
            << messages.all();
    }
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(nullptr), nullptr);
    EXPECT_EQ(zorrtcryptoContextFromKeyFile(""), nullptr);
    // Two from the loop, one for the null path and one for the empty path: even a call without a
    // name is reported.
    EXPECT_EQ(messages.texts().size(), 4u);
}

TEST(WriteKeyFile, WritesLowerCaseHexOwnerOnly)
{
    CapturedMessages messages;
    TempDir dir;
    std::string path = dir.path("new.key");
    // Declared outside the block because the checks need it after the generous defaults object is
    // gone.
    bool written;
    {
        testing_support::GenerousDefaults generous(
            dir.path().string());  // privacy must not come from defaults
        written = zorrtcryptoWriteKeyFile(path.c_str());
    }
    ASSERT_TRUE(written) << messages.all();
    EXPECT_EQ(testing_support::privateFileProblem(path), "");
    std::string text = readText(path);
    // 64 digits and one line feed.
    ASSERT_EQ(text.size(), 65u);
    EXPECT_EQ(text.back(), '\n');
    // The first character outside the lower-case digits is at index 64, the line feed, so all 64
    // before it are lower-case hexadecimal.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 64u);
    // What the library writes it must also accept, without a message.
    ContextPtr context(zorrtcryptoContextFromKeyFile(path.c_str()));
    EXPECT_TRUE(context);
    EXPECT_EQ(messages.all(), "");
}

TEST(WriteKeyFile, EachKeyIsNew)
{
    TempDir dir;
    ASSERT_TRUE(zorrtcryptoWriteKeyFile(dir.path("a").c_str()));
    ASSERT_TRUE(zorrtcryptoWriteKeyFile(dir.path("b").c_str()));
    // Equal files would mean that the same key was handed out twice.
    EXPECT_NE(readText(dir.path("a")), readText(dir.path("b")));
}

TEST(WriteKeyFile, NeverOverwrites)
{
    CapturedMessages messages;
    TempDir dir;
    std::string path = dir.path("existing.key");
    ASSERT_TRUE(zorrtcryptoWriteKeyFile(path.c_str()));
    std::string before = readText(path);
    EXPECT_FALSE(zorrtcryptoWriteKeyFile(path.c_str()));
    EXPECT_EQ(readText(path), before);
    EXPECT_EQ(messages.all(), "zorrtcrypto: cannot write key file '" + path +
                                  "': the file already exists (key files are never overwritten)\n");
    // before holds the existing key, so its digits must not appear in the refusal.
    EXPECT_FALSE(messages.contains(before.substr(0, 16)));
}

TEST(WriteKeyFile, DoesNotFollowASymbolicLink)
{
    CapturedMessages messages;
    TempDir dir;
    std::string target = dir.path("target");
    std::string link = dir.path("link.key");
    // The target does not exist, so the link dangles. A writer that followed it would create the
    // target.
    if (!testing_support::makeSymbolicLink(target, link))
        GTEST_SKIP() << "this user cannot make symbolic links here";
    EXPECT_FALSE(zorrtcryptoWriteKeyFile(link.c_str()));
    // symlink_status looks at the name itself without following links, so whatever had been
    // created there would be found.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    // The link must also survive: a refusal may not remove it or put a key file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(messages.contains("cannot write key file '" + link + "'"));
}

TEST(WriteKeyFile, MissingFolderOrNullPathFails)
{
    CapturedMessages messages;
    TempDir dir;
    // Several levels are missing, and the library is expected to report that instead of creating
    // them.
    std::string path = dir.path("no/such/folder/key");
    EXPECT_FALSE(zorrtcryptoWriteKeyFile(path.c_str()));
    EXPECT_FALSE(zorrtcryptoWriteKeyFile(nullptr));
    // The null path is reported too, so each of the two failures has its own message.
    EXPECT_EQ(messages.texts().size(), 2u);
    EXPECT_TRUE(messages.contains("'" + path + "': No such file or directory"));
}

}  // namespace
