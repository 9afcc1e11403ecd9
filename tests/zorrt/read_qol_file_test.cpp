/*
 * Checks zorrtReadQolFile from path to filled array: which files are decoded, what the array
 * receives, and what is reported on failure. The fixture supplies the context, a counting array
 * holding old bytes and an error log, while the fake crypto library sets the decoding result.
 * Successful reads are compared byte for byte. Failed ones must leave the array as it was and send
 * one message. Where transforms are counted, one must be made and deleted per call, even if
 * nothing was decoded.
 */
#include "counting_array.h"
#include "fakes/fake_crypto.h"
#include "file_checks.h"
#include "support.h"
#include "test_platform.h"

#include <libvq.h>
#include <zorrt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testing_support::capturedStandardError;
using testing_support::HandlerLog;
using testing_support::TemporaryFolder;

namespace {

std::string openFailed(const std::string& path) { return "Failed to open file '" + path + "'.\n"; }

// The full stop comes before the closing quote: for a.m the text reads 'a.m.' and not 'a.m'.
std::string empty(const std::string& path)
{
    return "Failed to read any information from file: '" + path +
           ".' File may be empty, corrupt, or invalid.\n";
}

class Reading : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes::resetCrypto();
        vqSetLanguage("en");
        set_zorrt_error_handler(errors.handler());
        // Known old bytes, so a failed read that clears or replaces them is noticed.
        array.fill("previous");
    }

    bool read(const std::string& path, int mode = 0)
    {
        return zorrtReadQolFile(path.c_str(), context, array, mode);
    }

    // Every call makes one transform and deletes it before returning.
    void expectTransformReleased()
    {
        EXPECT_EQ(fakes::cryptoRecord().made, 1);
        EXPECT_EQ(fakes::cryptoRecord().deleted, 1);
    }

    void expectArrayUntouched()
    {
        // The bytes alone would miss a reset to equal content, so the resets are checked as well.
        EXPECT_EQ(array.bytes(), "previous");
        EXPECT_EQ(array.resets, 0);
    }

    ZorContext context;
    CountingArray array;
    HandlerLog errors;
    TemporaryFolder folder;
};

}  // namespace

TEST_F(Reading, PlainFileIsDeliveredAsStored)
{
    const std::string bytes("0\r\n3\04567\n9", 10);
    // Mode 7 differs from the helper's default of 0, so finding it in the record proves that it
    // was passed on.
    EXPECT_TRUE(read(folder.write("notes.txt", bytes), 7));
    EXPECT_EQ(array.bytes(), bytes);
    EXPECT_TRUE(array.owns);
    EXPECT_EQ(array.resets, 1);
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_EQ(fakes::cryptoRecord().context, &context);
    EXPECT_EQ(fakes::cryptoRecord().mode, 7);
    // A transform is requested before the kind of file matters, so a plain file has one made and
    // deleted but never applied.
    EXPECT_EQ(fakes::cryptoRecord().applied, 0);
    expectTransformReleased();
}

TEST_F(Reading, EncodedKindsAreDecodedInAnyLetterCase)
{
    fakes::transformBehaviour().output = "clear";
    fakes::transformBehaviour().noteText = "a note the call must release";
    for (const char* name : {"data.m", "data.M", "lib.P", "key.Auth"}) {
        // Needed in each round, because the release check expects exactly one transform made and
        // one deleted. It also restores the default output, so the output is set again after it.
        fakes::resetCrypto();
        fakes::transformBehaviour().output = "clear";
        EXPECT_TRUE(read(folder.write(name, "stored"))) << name;
        EXPECT_EQ(array.bytes(), "clear") << name;
        EXPECT_EQ(fakes::cryptoRecord().lastInput, "stored");
        expectTransformReleased();
    }
}

// Binary mode throughout: no CR LF translation, no end at a zero byte or a Ctrl-Z.
TEST_F(Reading, LineEndsAndZeroBytesPassUnchangedInBothKinds)
{
    // The literal is split after \x1a because a hex escape takes every hex digit that follows, and
    // the e of "end" is one. The c of "clear" below needs the same split.
    const char storedBytes[] =
        "\r\n\n\r\0\x1a"
        "end\r\n";
    const char clearBytes[] =
        "\n\r\n\0\x1a"
        "clear\r";
    // The length is given explicitly because a string built from the pointer alone would end at
    // the inner zero byte. Subtracting 1 drops the literal's own terminator.
    const std::string stored(storedBytes, sizeof storedBytes - 1);
    const std::string clear(clearBytes, sizeof clearBytes - 1);
    fakes::transformBehaviour().output = clear;
    EXPECT_TRUE(read(folder.write("plain.txt", stored)));
    EXPECT_EQ(array.bytes(), stored);
    EXPECT_TRUE(read(folder.write("encoded.m", stored)));
    // Shows that the transform received the file's bytes unchanged, while the next check covers
    // the way out.
    EXPECT_EQ(fakes::cryptoRecord().lastInput, stored);
    EXPECT_EQ(array.bytes(), clear);
}

// Names reach the file system whole: on Windows through the ANSI code page, not as '?'.
TEST_F(Reading, NameOutsideAsciiIsReadAndShown)
{
    const std::filesystem::path plain = folder / u8"caf\u00e9-\u00fc.txt";
    const std::filesystem::path encoded = folder / u8"donn\u00e9es.m";
    // An empty result means that the name has no narrow spelling here, and the test is skipped.
    const std::string plainName = testing_support::narrowName(plain);
    const std::string encodedName = testing_support::narrowName(encoded);
    if (plainName.empty() || encodedName.empty())
        GTEST_SKIP() << "the ANSI code page cannot spell the names";
    std::ofstream(plain, std::ios::binary) << "plain";
    // A valid header, because the same file is printed further down. Reading does not depend on
    // it, as the fake transform returns its preset output.
    std::ofstream(encoded, std::ios::binary) << "V1KPB4000QOL1000TRX1000";
    fakes::transformBehaviour().output = "clear";

    EXPECT_TRUE(read(plainName));
    EXPECT_EQ(array.bytes(), "plain");
    EXPECT_TRUE(read(encodedName));
    EXPECT_EQ(array.bytes(), "clear");
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_TRUE(zorrtPrintQolFileInfo(encodedName.c_str()));
    // Stops the test here if no message came, since the next check uses the first one.
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find("FILENAME:    " + encodedName + " \n"), std::string::npos)
        << errors.texts[0];
}

TEST_F(Reading, OtherKindsAreDeliveredAsStored)
{
    fakes::transformBehaviour().output = "clear";
    // The .qol kind has version information to print but is not decoded when read.
    EXPECT_TRUE(read(folder.write("info.qol", "stored")));
    EXPECT_EQ(array.bytes(), "stored");
    EXPECT_EQ(fakes::cryptoRecord().applied, 0);
}

TEST_F(Reading, NoTransformMeansEncodedKindsAreDeliveredAsStored)
{
    // No transform is made in this case, so the release check, which expects one, is left out.
    fakes::transformBehaviour().returnNull = true;
    EXPECT_TRUE(read(folder.write("data.m", "stored")));
    EXPECT_EQ(array.bytes(), "stored");
}

TEST_F(Reading, MissingFileIsReportedAloneAndLeavesTheArray)
{
    const std::string path = folder.path("missing.m");
    // Starts as true, so the false expected below must come from the call.
    bool result = true;
    // A missing file goes to the error handler only; nothing may reach standard error.
    EXPECT_EQ(capturedStandardError([&] { result = read(path); }), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(errors.texts, std::vector<std::string>{openFailed(path)});
    expectArrayUntouched();
    expectTransformReleased();
}

TEST_F(Reading, NullPathIsReportedNotFollowed)
{
    // Called directly, because the fixture's helper takes a string and cannot pass a null path.
    EXPECT_FALSE(zorrtReadQolFile(nullptr, context, array, 0));
    EXPECT_EQ(errors.texts, std::vector<std::string>{openFailed("(null)")});
    expectArrayUntouched();
    expectTransformReleased();
}

// A FIFO is refused without waiting for a writer.
TEST_F(Reading, ExistingPathThatCannotBeOpenedIsReportedOnStandardErrorToo)
{
    std::vector<std::string> paths;
    if (testing_support::nullDevice() != nullptr)
        paths.push_back(testing_support::nullDevice());
    if (testing_support::makeFifo(folder.path("pipe.p")))
        paths.push_back(folder.path("pipe.p"));
    const testing_support::UnreadableFile locked(folder.write("locked.m", "stored"));
    if (locked.unreadable())
        paths.push_back(folder.path("locked.m"));
    // Without any such path the loop would check nothing, so the test is skipped instead of
    // passing.
    if (paths.empty())
        GTEST_SKIP() << "no FIFO, no device the status query finds, no file kept unreadable";
    for (const std::string& path : paths) {
        errors.texts.clear();
        bool result = true;
        EXPECT_EQ(capturedStandardError([&] { result = read(path); }),
                  "\nCOULD NOT OPEN FILE: " + path + "!\n");
        EXPECT_FALSE(result);
        EXPECT_EQ(errors.texts, std::vector<std::string>{openFailed(path)}) << path;
        // The array is filled only once, in SetUp, so this holds for all the paths tried so far.
        expectArrayUntouched();
    }
    EXPECT_EQ(fakes::cryptoRecord().applied, 0);
}

TEST_F(Reading, NothingToDeliverIsReportedAsEmpty)
{
    // A folder with an encoded kind's extension: it opens, but has no bytes to deliver.
    std::filesystem::create_directory(folder / "lib.p");
    const std::string emptyFile = folder.write("empty.txt", "");
    const std::string emptyEncoded = folder.write("empty.m", "");
    for (const std::string& path : {folder.path("lib.p"), emptyFile, emptyEncoded}) {
        errors.texts.clear();
        EXPECT_FALSE(read(path)) << path;
        EXPECT_EQ(errors.texts, std::vector<std::string>{empty(path)});
        expectArrayUntouched();
    }
    // Even the empty .m file must not reach the transform, which does not allow empty input by
    // default.
    EXPECT_EQ(fakes::cryptoRecord().applied, 0);
}

TEST_F(Reading, FailedOrEmptyDecodingIsReportedAsEmpty)
{
    const std::string path = folder.write("data.m", "stored");
    // In the first case the transform writes output and then fails, so those bytes must not reach
    // the array. The other two succeed with no output, which is reported as empty whether or not
    // the transform allows it.
    struct Case {
        bool applyResult;
        const char* output;
        bool emptyOutputAllowed;
    } const cases[] = {{false, "half-decoded", false}, {true, "", false}, {true, "", true}};
    for (const Case& c : cases) {
        // Sets the transform counts back to zero for the release check, and must precede the
        // settings below, which it would clear.
        fakes::resetCrypto();
        fakes::transformBehaviour().applyResult = c.applyResult;
        fakes::transformBehaviour().output = c.output;
        fakes::transformBehaviour().emptyOutputAllowed = c.emptyOutputAllowed;
        fakes::transformBehaviour().noteText = "released on failure too";
        errors.texts.clear();
        EXPECT_FALSE(read(path));
        EXPECT_EQ(errors.texts, std::vector<std::string>{empty(path)});
        expectArrayUntouched();
        expectTransformReleased();
    }
}
