/*
 * Checks zorrtExtractZor for an archive given by name and for one given as a stream, with a fake
 * archiver in place of the real reader. A stream is first copied to a temporary file, which is
 * then extracted by name. The fixture therefore points TMPDIR at a folder of its own and looks
 * there for leftovers, while the fake records the readers made, their calls and the bytes they
 * saw. RecordingBuffer shows how the stream was read and can make it fail midway.
 */
#include "fakes/fake_archiver.h"
#include "support.h"
#include "test_platform.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using testing_support::TemporaryFolder;

namespace {

// Serves a text and records the size of every read asked of it; can fail or throw on demand.
class RecordingBuffer : public std::streambuf {
public:
    explicit RecordingBuffer(std::string bytes) : bytes(std::move(bytes)) {}

    std::vector<std::streamsize> requests;
    bool failAfterFirstRead = false;

protected:
    // istream::read asks here for its whole block, so requests gets one entry per read. A count
    // below n makes the stream set eofbit and failbit.
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        requests.push_back(n);
        if (failAfterFirstRead && requests.size() > 1)
            throw std::runtime_error("device failed");
        const std::streamsize got = std::min<std::streamsize>(n, bytes.size() - position);
        bytes.copy(s, static_cast<std::size_t>(got), position);
        position += static_cast<std::size_t>(got);
        return got;
    }
    // Offers no bytes by this way, so a character-wise reader would find the stream empty.
    int_type underflow() override { return traits_type::eof(); }

private:
    std::string bytes;
    std::size_t position = 0;
};

class Extraction : public ::testing::Test {
protected:
    // The folder has to exist before the library is asked to put files there, and the fake is
    // cleared of what an earlier test recorded.
    void SetUp() override
    {
        fakes::resetArchiver();
        std::filesystem::create_directory(temporaries);
        testing_support::setEnvironment("TMPDIR", temporaries);
    }
    void TearDown() override { testing_support::unsetEnvironment("TMPDIR"); }

    bool noTemporaryLeft() const { return std::filesystem::is_empty(temporaries); }

    TemporaryFolder folder;
    // Built from folder, so it must be declared after it: members are initialised in the order of
    // declaration.
    const std::string temporaries = folder.path("tmp");
};

}  // namespace

TEST_F(Extraction, ResultOfTheReaderDecides)
{
    for (const int result : {0, -1, 1}) {
        fakes::resetArchiver();
        fakes::archiverBehaviour().result = result;
        std::istringstream stream("zip bytes");
        // Zero alone is success. The values on both sides of it show that neither the sign nor
        // mere truth decides.
        EXPECT_EQ(zorrtExtractZor("pack.zor"), result == 0);
        EXPECT_EQ(zorrtExtractZor("pack.zor", "dest"), result == 0);
        EXPECT_EQ(zorrtExtractZor(&stream, "dest"), result == 0);
        EXPECT_EQ(fakes::archiverRecord().made, 3);
        EXPECT_EQ(fakes::archiverRecord().destroyed, 3);
        EXPECT_TRUE(noTemporaryLeft());
    }
    // The record is reset on each pass, so these are the three calls of the last one.
    const auto& calls = fakes::archiverRecord().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "extract pack.zor");
    EXPECT_EQ(calls[1], "extractTo pack.zor dest");
    // Appending an empty path adds the trailing separator, so the prefix below matches only
    // something inside the folder, not a sibling whose name starts alike.
    const std::string inTemporaries = (std::filesystem::path(temporaries) / "").string();
    EXPECT_EQ(calls[2].rfind("extractTo " + inTemporaries, 0), 0u) << calls[2];
}

TEST_F(Extraction, WithoutReaderEveryOverloadFails)
{
    fakes::archiverBehaviour().noReader = true;
    std::istringstream stream("zip bytes");
    EXPECT_FALSE(zorrtExtractZor("pack.zor"));
    EXPECT_FALSE(zorrtExtractZor("pack.zor", "dest"));
    EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
    // The stream has been read to its end although no reader could be had, so the caller cannot
    // simply pass it again.
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(Extraction, TemporaryCopyHoldsExactlyTheStreamsBytes)
{
    // Blocks are 32767 bytes, and only a short read tells the end. So 32767 bytes need a second
    // read that gets nothing, 32768 leave one byte for the second, and 100000 take three full
    // blocks (98301) and a fourth read for the last 1699. The seven-byte case has line ends and a
    // zero byte, which a copy in text mode or by C string would spoil.
    const struct {
        std::string bytes;
        std::vector<std::streamsize> reads;
    } cases[] = {
        {"", {}},
        {std::string("PK\r\n\0\n\r", 7), {32767}},
        {std::string(32767, 'a'), {32767, 32767}},
        {std::string(32768, 'b'), {32767, 32767}},
        {std::string(100000, '\0'), {32767, 32767, 32767, 32767}},
    };
    for (const auto& c : cases) {
        fakes::resetArchiver();
        RecordingBuffer buffer(c.bytes);
        std::istream stream(&buffer);
        if (c.bytes.empty())
            stream.setstate(std::ios::eofbit);  // already at its end
        EXPECT_TRUE(zorrtExtractZor(&stream, "dest"));
        EXPECT_EQ(fakes::archiverRecord().archiveBytes, c.bytes);
        EXPECT_EQ(buffer.requests, c.reads);
        EXPECT_TRUE(stream.eof());
        // The copy must outlive the reader, so the reader is destroyed first and the file removed
        // after it.
        EXPECT_TRUE(fakes::archiverRecord().archiveExistedAtDestruction);
        EXPECT_TRUE(noTemporaryLeft());
    }
}

// The first block of the 70000 bytes is read and the second read throws. istream catches that and
// sets badbit, so the library sees a bad stream, not an exception, and must not hand the partial
// copy to a reader.
TEST_F(Extraction, FailingStreamIsNotExtracted)
{
    RecordingBuffer buffer(std::string(70000, 'x'));
    buffer.failAfterFirstRead = true;
    std::istream stream(&buffer);
    EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
    EXPECT_EQ(fakes::archiverRecord().made, 0);
    EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(Extraction, ExceptionFromTheStreamPassesAndRemovesTheCopy)
{
    RecordingBuffer buffer(std::string(70000, 'x'));
    buffer.failAfterFirstRead = true;
    std::istream stream(&buffer);
    // With badbit in the mask, istream rethrows the buffer's own exception, which is why
    // runtime_error is expected. The temporary copy has to go while that exception passes through.
    stream.exceptions(std::ios::badbit);
    EXPECT_THROW(zorrtExtractZor(&stream, "dest"), std::runtime_error);
    EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(Extraction, NoTemporaryFileMeansTheStreamIsNotRead)
{
    // This folder is never created, so no temporary file can be opened in it.
    testing_support::setEnvironment("TMPDIR", folder.path("missing"));
    RecordingBuffer buffer("zip bytes");
    std::istream stream(&buffer);
    EXPECT_FALSE(zorrtExtractZor(&stream, "dest"));
    // Not one byte was requested, so the caller's stream is still at its start after this failure.
    EXPECT_TRUE(buffer.requests.empty());
    EXPECT_EQ(fakes::archiverRecord().made, 0);
}

TEST_F(Extraction, NullStreamFails)
{
    EXPECT_FALSE(zorrtExtractZor(static_cast<std::istream*>(nullptr), "dest"));
    EXPECT_EQ(fakes::archiverRecord().made, 0);
}
