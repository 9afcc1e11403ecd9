/*
 * Tests the three readers directly: files read as stored, files decoded by a transform, and
 * folders. The fixture can write a small file, open it on a stream it owns and hand the reader a
 * pointer to that stream, so the stream outlives the reader under test. Decoding runs against a
 * fake crypto library: a test sets the fake's behaviour first, then builds the transform and the
 * reader, and afterwards checks the fake's record of how often decoding ran and on which bytes.
 */
#include "content/directory_reader.h"
#include "content/file_reader_with_transform.h"
#include "content/file_reader_without_transform.h"
#include "fakes/fake_crypto.h"
#include "support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zorrt;
using testing_support::TemporaryFolder;

namespace {

// Null data gives an empty string; otherwise the stored size sets the length, so zero bytes inside
// the data survive.
std::string bytesOf(const ZorByteArray* array)
{
    return array->data ? std::string(reinterpret_cast<const char*>(array->data), array->size)
                       : std::string();
}

class Readers : public ::testing::Test {
protected:
    void SetUp() override { fakes::resetCrypto(); }

    std::ifstream& open(const std::string& bytes)
    {
        stream.open(folder.write("file", bytes), std::ios::binary);
        return stream;
    }

    // A transform from the fake crypto library, configured by the test beforehand.
    ZorTransform* transform()
    {
        // The fixture owns the transform and destroys the previous one here, so a reader from an
        // earlier call must be finished with before this runs again.
        owned.reset(getClearTransform(nullptr, 0));
        return owned.get();
    }

    // Collects only the return values, since each read overwrites the same buffer. A chunk may be
    // at most 64 bytes, and more reads than the data needs show what comes after the end.
    std::vector<int32_t> readInChunks(ZorFileReader& reader, uint32_t chunk, int times)
    {
        std::vector<int32_t> counts;
        char buffer[64];
        TransformNote note;
        for (int i = 0; i < times; ++i)
            counts.push_back(reader.read(buffer, chunk, &note));
        return counts;
    }

    TemporaryFolder folder;
    std::ifstream stream;
    std::unique_ptr<ZorTransform> owned;
};

// Claims a size by seeking that it cannot deliver, like a file that shrinks while it is read.
class ShrinkingBuffer : public std::streambuf {
protected:
    pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode) override
    {
        // A seek to the end lands on 100 whatever the offset, so measuring the size by seeking
        // yields 100, ten times what xsgetn supplies.
        position = way == std::ios::end ? 100 : way == std::ios::beg ? offset : position + offset;
        return position;
    }
    pos_type seekpos(pos_type target, std::ios::openmode) override { return position = target; }
    std::streamsize xsgetn(char* s, std::streamsize) override
    {
        // Ignores the requested count, so the caller's buffer must have room for ten bytes.
        std::fill(s, s + 10, 'z');
        return 10;
    }
    int_type underflow() override { return traits_type::eof(); }

private:
    off_type position = 0;
};

}  // namespace

TEST_F(Readers, PlainFileIsReadInChunksUntilItsEnd)
{
    ZorFileReaderWithoutTransform reader(&open("0123456789"));
    EXPECT_TRUE(reader.hasMoreData());
    EXPECT_EQ(readInChunks(reader, 4, 4), (std::vector<int32_t>{4, 4, 2, 0}));
    EXPECT_FALSE(reader.hasMoreData());
    EXPECT_STREQ(reader.getTransformName(), "");
}

TEST_F(Readers, WholeReadStartsAtTheFirstByteAndKeepsThePosition)
{
    ZorFileReaderWithoutTransform reader(&open("0123456789"));
    char buffer[4];
    ASSERT_EQ(reader.readImpl(buffer, 3), 3);
    EXPECT_EQ(bytesOf(reader.getContents()), "0123456789");
    // The first read left the position at 3, so after the whole read the next four bytes are 3456,
    // not 0123.
    ASSERT_EQ(reader.readImpl(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
}

TEST_F(Readers, WholeReadAfterTheEndDeliversNothing)
{
    ZorFileReaderWithoutTransform reader(&open("abc"));
    char buffer[8];
    EXPECT_EQ(reader.readImpl(buffer, 8), 3);
    // Asking for 8 of 3 bytes ran into the end; the whole read does not rewind from there and
    // stays empty without becoming an error.
    EXPECT_EQ(reader.getContents()->size, 0u);
    EXPECT_EQ(reader.getStatus(), STATUS_OK);
    EXPECT_EQ(reader.checkSource(), STATUS_END_OF_FILE);
}

TEST_F(Readers, UnopenedStreamGivesNoSourceAndNoContents)
{
    std::ifstream closed;
    ZorFileReaderWithoutTransform reader(&closed);
    EXPECT_FALSE(reader.hasMoreData());
    EXPECT_EQ(reader.checkSource(), STATUS_NO_SOURCE);
    EXPECT_EQ(reader.getContents()->data, nullptr);
    EXPECT_TRUE(reader.isOk());
}

TEST_F(Readers, WholeReadKeepsOnlyBytesTheFileReallyHeld)
{
    ShrinkingBuffer shrinking;
    std::ifstream& file = open("placeholder");
    // Qualified because ifstream's own rdbuf takes no argument and hides this one. The stream
    // still counts as open, as is_open asks its own file buffer.
    file.std::ios::rdbuf(&shrinking);
    ZorFileReaderWithoutTransform reader(&file);
    EXPECT_EQ(bytesOf(reader.getContents()), std::string(10, 'z'));
}

TEST_F(Readers, DecodedFileIsServedInChunksFromMemory)
{
    fakes::transformBehaviour().output = "0123456789";
    ZorFileReaderWithTransform reader(&open("stored"), transform());
    EXPECT_EQ(readInChunks(reader, 4, 5), (std::vector<int32_t>{4, 4, 2, 0, 0}));
    EXPECT_FALSE(reader.hasMoreData());
    EXPECT_EQ(fakes::cryptoRecord().applied, 1);
    EXPECT_EQ(fakes::cryptoRecord().lastInput, "stored");
    EXPECT_STREQ(reader.getTransformName(), "fake-cipher");
}

TEST_F(Readers, ContentsAndChunkedReadsShareOneCursor)
{
    fakes::transformBehaviour().output = "0123456789";
    ZorFileReaderWithTransform reader(&open("stored"), transform());
    char buffer[8];
    EXPECT_EQ(reader.read(buffer, 0, nullptr), 0);  // decodes, moves nothing
    const ZorByteArray* contents = reader.getContents();
    EXPECT_EQ(bytesOf(contents), "0123456789");
    ASSERT_EQ(reader.readImpl(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // The decoded bytes are kept, so the same pointer comes back, and the cursor stays put: the
    // next chunk is 345, not 012.
    EXPECT_EQ(reader.getContents(), contents);
    ASSERT_EQ(reader.readImpl(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "345");
    EXPECT_EQ(fakes::cryptoRecord().applied, 1);
}

TEST_F(Readers, EmptyStoredFileIsDecodedOnlyWhenAllowed)
{
    for (const bool allowed : {true, false}) {
        fakes::transformBehaviour().emptyInputAllowed = allowed;
        std::ifstream file(folder.write("empty", ""), std::ios::binary);
        ZorFileReaderWithTransform reader(&file, transform());
        char buffer[4];
        EXPECT_EQ(reader.getContents()->size, 0u);
        EXPECT_EQ(reader.getStatus(), allowed ? STATUS_OK : STATUS_EMPTY_INPUT);
        EXPECT_EQ(reader.readImpl(buffer, 4), allowed ? 0 : -1);
    }
    // Both passes ended without applying the transform: emptiness is judged before decoding,
    // giving 0 for an accepted empty file and -1 for a refused one.
    EXPECT_EQ(fakes::cryptoRecord().applied, 0);
}

TEST_F(Readers, EmptyDecodedOutputSucceedsOnlyWhenAllowed)
{
    fakes::transformBehaviour().output = "";
    for (const bool allowed : {true, false}) {
        fakes::transformBehaviour().emptyOutputAllowed = allowed;
        ZorFileReaderWithTransform reader(&open("stored"), transform());
        EXPECT_EQ(reader.getContents()->size, 0u);
        EXPECT_EQ(reader.getStatus(), allowed ? STATUS_OK : STATUS_TRANSFORM_FAILED);
        EXPECT_FALSE(reader.hasMoreData());
        // Opening a stream that is still open fails, so the next pass needs it closed.
        stream.close();
    }
}

TEST_F(Readers, FailedDecodingIsTriedAgainByEveryCall)
{
    fakes::transformBehaviour().applyResult = false;
    fakes::transformBehaviour().noteText = "why it failed";  // released by the reader's own note
    ZorFileReaderWithTransform reader(&open("stored"), transform());
    char buffer[4];
    TransformNote note;
    EXPECT_EQ(reader.read(buffer, 4, &note), -1);
    delete[] note.text;
    EXPECT_EQ(reader.readImpl(buffer, 4), -1);
    EXPECT_EQ(reader.getContents()->size, 0u);
    EXPECT_EQ(reader.getStatus(), STATUS_TRANSFORM_FAILED);
    // One attempt each for read, readImpl and getContents; getStatus reports the last outcome
    // without decoding.
    EXPECT_EQ(fakes::cryptoRecord().applied, 3);
}

TEST_F(Readers, TransformingReaderWithoutTransformDeliversNothing)
{
    ZorFileReaderWithTransform reader(&open("stored"), nullptr);
    char buffer[4];
    EXPECT_EQ(reader.readImpl(buffer, 4), -1);
    EXPECT_EQ(reader.getContents()->size, 0u);
    EXPECT_TRUE(reader.isOk());
    EXPECT_STREQ(reader.getTransformName(), "");
}

TEST_F(Readers, DirectoryReaderDeliversNothing)
{
    ZorDirectoryReader reader;
    char buffer[4];
    EXPECT_EQ(reader.read(buffer, 4, nullptr), 0);
    EXPECT_EQ(reader.getContents()->size, 0u);
    EXPECT_FALSE(reader.hasMoreData());
    EXPECT_EQ(reader.checkSource(), STATUS_OK);
    EXPECT_STREQ(reader.getTransformName(), "");
}
