// Encoded files written with zorrtcryptoEncode and read back through the real libzorrt.
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace zorrtcrypto_test;

namespace {

// Encodes known clear text, stores it in a temporary folder and reads it back through libzorrt,
// checking the bytes as well as the messages. The fixture installs its capture with zorrt's
// setter, so the messages of both libraries land in one record. A damaged file is expected to
// yield two of them: the crypto library's reason, then zorrt's report that nothing was read.
// Failed reads are given an array that already holds data and must come back unchanged. The last
// tests install handlers with state, to show that one handler object serves both libraries.
const char kNoHeader[] = "zorrtcrypto: not an encoded file (no version header)\n";
const char kTruncated[] = "zorrtcrypto: encoded data is truncated\n";
const char kAuthFailed[] = "zorrtcrypto: authentication failed: wrong key or damaged data\n";

// This is zorrt's own message, which says nothing of the cause; the crypto library's reason is
// checked separately.
std::string fileEmptyMessage(const std::string& path)
{
    return "Failed to read any information from file: '" + path +
           ".' File may be empty, corrupt, or invalid.";
}

// Installs a capturing handler through zorrt, which forwards it to the crypto library.
class ThroughZorrt : public ::testing::Test {
protected:
    ThroughZorrt() : messages(&set_zorrt_error_handler), key(testKey(21)), context(contextFor(key))
    {
    }

    void encodeFile(const std::string& path, const Bytes& clear)
    {
        Bytes stored = encodeWith(*context, clear);
        // Encoding adds 51 bytes whatever the size, so even empty clear text is stored as 51
        // bytes. A failed assert leaves this function but not the calling test, which then finds
        // no file.
        ASSERT_EQ(stored.size(), clear.size() + 51);
        writeFile(path, stored);
    }

    // Members are built in this order: the capture comes first, so it is in place while the
    // context is made, and key must precede context, which is made from it.
    CapturedMessages messages;
    TempDir dir;
    Bytes key;
    ContextPtr context;
};

// A caller's array that holds a known owned buffer, to show a failed read leaves it alone.
struct PrefilledArray {
    // Must be declared before data, which is initialised from its allocation. The array owns the
    // nine bytes; data just remembers their address.
    ZorByteArray array;
    unsigned char* data;
    PrefilledArray() : data(array.allocate(9)) { std::memcpy(data, "untouched", 9); }

    bool untouched() const
    {
        // The address is compared as well as the contents, so a read that replaced the buffer with
        // an equal copy would be noticed.
        return array.getData() == data && array.getSize() == 9 && array.owns &&
               std::memcmp(array.getData(), "untouched", 9) == 0;
    }
};

struct ReadCase {
    const char* fileName;
    std::size_t size;
};

// GoogleTest finds this by its argument's type and prints the case readably instead of as raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.fileName << " " << c.size; }

// ThroughZorrt already derives from Test, so just the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ReadsEncodedFiles : public ThroughZorrt, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsEncodedFiles, GivesTheClearText)
{
    std::string path = dir.path(GetParam().fileName);
    Bytes clear = clearText(GetParam().size);
    encodeFile(path, clear);
    // Starts with nine old bytes, which a good read must replace even when the clear text is a
    // single byte.
    PrefilledArray out;
    ASSERT_TRUE(zorrtReadQolFile(path.c_str(), *context, out.array, 0)) << messages.all();
    EXPECT_TRUE(toBytes(out.array) == clear);
    EXPECT_TRUE(out.array.owns);
    EXPECT_EQ(messages.all(), "");
}

// The endings are ones zorrt decodes, in either letter case. The largest size is 3145733 bytes,
// five past a round 3 MiB, so the end does not fall on an even boundary.
INSTANTIATE_TEST_SUITE_P(Files, ReadsEncodedFiles,
                         ::testing::Values(ReadCase{"name.m", 1}, ReadCase{"NAME.P", 4096},
                                           ReadCase{"x.auth", 3 * 1024 * 1024 + 5},
                                           ReadCase{"name.m", 4096}, ReadCase{"NAME.P", 1},
                                           ReadCase{"x.auth", 1}));

// Line ends, zero bytes and Ctrl-Z (the end of a text file to Windows' C library) are bytes like
// any other, encoded or stored.
TEST_F(ThroughZorrt, TextControlBytesSurviveTheRoundTrip)
{
    const char text[] = "line\r\nlone lf\nlone cr\r\0zero\x1a after ctrl-z\r\n\r\n";
    // The length comes from sizeof because strlen would stop at the zero in the middle; the 1
    // taken off is the terminator.
    const Bytes clear(text, text + sizeof text - 1);
    const std::string encoded = dir.path("text.m");
    encodeFile(encoded, clear);
    const std::string plain = dir.path("text.txt");
    writeFile(plain, clear);
    // The .m file passes through decoding and the .txt file is taken as stored, yet both must give
    // the same bytes.
    for (const std::string& path : {encoded, plain}) {
        ZorByteArray out;
        ASSERT_TRUE(zorrtReadQolFile(path.c_str(), *context, out, 0)) << messages.all();
        EXPECT_TRUE(toBytes(out) == clear) << path;
    }
    EXPECT_EQ(messages.all(), "");
}

TEST_F(ThroughZorrt, EncodedEmptyFileIsReportedEmpty)
{
    for (const char* name : {"name.m", "NAME.P", "x.auth"}) {
        std::string path = dir.path(name);
        encodeFile(path, Bytes());
        PrefilledArray out;
        EXPECT_FALSE(zorrtReadQolFile(path.c_str(), *context, out.array, 0));
        EXPECT_TRUE(out.untouched());
        EXPECT_TRUE(messages.contains(fileEmptyMessage(path))) << messages.all();
        // The 51 stored bytes are intact and decode to nothing, so the crypto library has no
        // complaint and zorrt alone reports the file.
        EXPECT_FALSE(messages.contains("zorrtcrypto:")) << messages.all();
    }
}

struct Tampering {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*damage)(Bytes&);
    const char* reason;
};

void PrintTo(const Tampering& t, std::ostream* out) { *out << t.name; }

class TamperedFiles : public ThroughZorrt, public ::testing::WithParamInterface<Tampering> {};

TEST_P(TamperedFiles, FailWithBothMessagesAndLeaveTheArrayAlone)
{
    for (const char* name : {"name.m", "NAME.P", "x.auth"}) {
        std::string path = dir.path(name);
        // 1000 clear bytes give 1051 stored ones, and the offsets in the table count on that. The
        // damage falls between encoding and writing, so encodeFile cannot be used.
        Bytes stored = encodeWith(*context, clearText(1000));
        GetParam().damage(stored);
        writeFile(path, stored);
        PrefilledArray out;
        EXPECT_FALSE(zorrtReadQolFile(path.c_str(), *context, out.array, 0));
        EXPECT_TRUE(out.untouched());
        EXPECT_TRUE(messages.contains(GetParam().reason)) << messages.all();
        EXPECT_TRUE(messages.contains(fileEmptyMessage(path))) << messages.all();
    }
}

// Size decides between two of the reasons. 23 and 50 bytes are below the 51 that even empty text
// needs, so they count as truncated; 1050 bytes are enough to try, and fail authentication. A
// changed header byte makes the file look not encoded at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedFiles,
    ::testing::Values(Tampering{"header", [](Bytes& b) { b[3] ^= 1; }, kNoHeader},
                      Tampering{"nonce", [](Bytes& b) { b[30] ^= 1; }, kAuthFailed},
                      Tampering{"ciphertext", [](Bytes& b) { b[500] ^= 0x80; }, kAuthFailed},
                      Tampering{"tag", [](Bytes& b) { b.back() ^= 1; }, kAuthFailed},
                      Tampering{"truncatedToHeader", [](Bytes& b) { b.resize(23); }, kTruncated},
                      Tampering{"truncatedInTag", [](Bytes& b) { b.resize(50); }, kTruncated},
                      Tampering{"oneByteShort", [](Bytes& b) { b.pop_back(); }, kAuthFailed},
                      Tampering{"notEncoded", [](Bytes& b) { b = clearText(300); }, kNoHeader}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return info.param.name; });

TEST_F(ThroughZorrt, WrongKeyFailsAuthentication)
{
    std::string path = dir.path("name.m");
    encodeFile(path, clearText(77));
    // A valid key, but not the fixture's testKey(21): the file itself is undamaged.
    ContextPtr other = contextFor(testKey(22));
    PrefilledArray out;
    EXPECT_FALSE(zorrtReadQolFile(path.c_str(), *other, out.array, 0));
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(messages.contains(kAuthFailed));
    EXPECT_TRUE(messages.contains(fileEmptyMessage(path)));
}

TEST_F(ThroughZorrt, KeylessContextAndUnknownModeFail)
{
    std::string path = dir.path("name.m");
    encodeFile(path, clearText(77));
    ContextPtr keyless(zorrtcryptoContextWithoutKey());
    PrefilledArray out;
    EXPECT_FALSE(zorrtReadQolFile(path.c_str(), *keyless, out.array, 0));
    EXPECT_TRUE(messages.contains("zorrtcrypto: cannot decode: no key was given"))
        << messages.all();
    // The context has the right key here, so the mode alone causes the failure. The same array
    // serves both calls, and one check at the end covers them.
    EXPECT_FALSE(zorrtReadQolFile(path.c_str(), *context, out.array, 3));
    EXPECT_TRUE(messages.contains("zorrtcrypto: cannot decode: unknown mode 3")) << messages.all();
    EXPECT_TRUE(out.untouched());
}

TEST_F(ThroughZorrt, PlainFilesAreReadAsStored)
{
    std::string path = dir.path("notes.txt");
    // Encoded bytes under a .txt name must come back still encoded: the name, not the contents,
    // decides whether zorrt decodes.
    Bytes stored = encodeWith(*context, clearText(40));
    writeFile(path, stored);
    ZorByteArray out;
    ASSERT_TRUE(zorrtReadQolFile(path.c_str(), *context, out, 0)) << messages.all();
    EXPECT_TRUE(toBytes(out) == stored);
}

TEST_F(ThroughZorrt, VersionBannerOfAnEncodedFile)
{
    std::string path = dir.path("name.m");
    encodeFile(path, clearText(10));
    EXPECT_TRUE(zorrtPrintQolFileInfo(path.c_str()));
    EXPECT_TRUE(messages.contains("KPB VERSION: 4.0.0.0")) << messages.all();
    EXPECT_TRUE(messages.contains(path));
}

// The handler installed through zorrt is the one object every message reaches, not a copy per
// message: a handler that keeps state keeps it.
TEST(StatefulHandlerThroughZorrt, KeepsItsState)
{
    // Both libraries must reach the same object. With a copy in each, own would get to 3 in either
    // copy and total would end at 3 instead of 6.
    struct Counter {
        std::shared_ptr<int> total = std::make_shared<int>(0);
        int own = 0;
        int operator()(const char*)
        {
            *total = ++own;
            return 0;
        }
    };
    Counter counter;
    const std::shared_ptr<int> total = counter.total;
    set_zorrt_error_handler(counter);
    // The messages of both libraries, in turn.
    for (int i = 0; i < 3; ++i) {
        // One message from the crypto library and one from zorrt per round, so three rounds make
        // six.
        EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
        EXPECT_FALSE(zorrtPrintQolFileInfo(""));
    }
    set_zorrt_error_handler(ZorHandler());
    EXPECT_EQ(*total, 6);
}

TEST(StatefulHandlerThroughZorrt, RefusesAfterItsFirstText)
{
    struct RefusingAfterOne {
        std::shared_ptr<std::vector<int>> results = std::make_shared<std::vector<int>>();
        int calls = 0;
        int operator()(const char*)
        {
            // Records its own answers: 0 for the first text and -1 after that. A fresh copy per
            // message would record 0 three times.
            results->push_back(++calls == 1 ? 0 : -1);
            return results->back();
        }
    };
    RefusingAfterOne handler;
    const auto results = handler.results;
    set_zorrt_error_handler(handler);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
    set_zorrt_error_handler(ZorHandler());
    // Three entries show that the crypto library goes on calling a handler that has refused.
    EXPECT_EQ(*results, (std::vector<int>{0, -1, -1}));
}

}  // namespace
