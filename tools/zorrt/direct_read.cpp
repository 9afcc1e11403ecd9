/*
 * Reads an open file out to a DirectOutput, either as it is in one pass or decoded in two.
 * decodeToDirect first decodes into a sink that discards, then opens the output, compares the
 * file's identity, rewinds, and decodes again through VerifiedInputSink, which repeats the
 * comparison before each piece. Both functions expect an output nothing was written to yet, and
 * close it only once everything went out.
 */
#include "direct_read.h"

#include "console.h"
#include "direct_output.h"
#include "platform/file_status.h"

#include <cstdint>
#include <vector>

namespace zorrt_tool {
namespace {

// As the staged copies: large enough that the calls cost nothing beside the work.
constexpr std::size_t kPieceSize = 1u << 20;

std::string nothingWritten(const DirectOutput& output)
{
    return "nothing was written to " + output.shown();
}

// Passes pieces on to output only while input is the file the first pass verified: a piece
// read after a change is never released.
class VerifiedInputSink final : public ByteSink {
public:
    // Only the identity is copied; output, input and shown must outlive the sink.
    VerifiedInputSink(DirectOutput& output, std::FILE* input,
                      const platform::FileIdentity& verified, const std::string& shown)
        : output_(output), input_(input), verified_(verified), shown_(shown)
    {
    }

    bool write(const void* data, std::size_t size) override
    {
        platform::FileIdentity now;
        // The piece was read before this test, so a change noticed now withholds it too. An
        // identity that cannot be read counts as changed.
        if (!platform::identityOf(input_, now) || now != verified_) {
            error_ = changedMessage();
            return false;
        }
        if (output_.write(data, size))
            return true;
        error_ = output_.error();
        return false;
    }
    const std::string& error() const override { return error_; }

    std::string changedMessage() const
    {
        // The count picks the wording: after two pieces of 65536 bytes the message speaks of
        // 131072 bytes, and at 0 it says that nothing was written.
        const std::uint64_t written = output_.written();
        return "cannot decode " + shown_ + ": it changed while it was written out; " +
               (written == 0
                    ? nothingWritten(output_)
                    : "the " + std::to_string(written) + " bytes already written to " +
                          output_.shown() + " are verified ones, and no more were written");
    }

private:
    DirectOutput& output_;
    std::FILE* input_;
    const platform::FileIdentity verified_;
    const std::string& shown_;
    std::string error_;
};

}  // namespace

DirectEnd copyToDirect(std::FILE* input, const std::string& shown, DirectOutput& output,
                       const PieceCallback& read, Console& console)
{
    std::vector<unsigned char> piece(kPieceSize);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), input);
        // fread gives 0 both at the end and on an error, and ferror tells them apart. A short
        // piece before an error is still written; the error shows at the next read that gives
        // nothing.
        if (got == 0 && std::ferror(input)) {
            console.error("cannot read " + shown);
            return DirectEnd::Failed;
        }
        if (got == 0)
            break;
        // The first write opens the output, so an empty input never makes a FIFO wait for its
        // reader.
        if (!output.write(piece.data(), got)) {
            console.error(output.error());
            return DirectEnd::Failed;
        }
        if (read)
            read(got);
    }
    if (output.written() == 0)
        return DirectEnd::Empty;
    if (output.close())
        return DirectEnd::Done;
    console.error(output.error());
    return DirectEnd::Failed;
}

DirectEnd decodeToDirect(ZorContext& context, std::FILE* input, const std::string& shown,
                         DirectOutput& output, const PieceCallback& checked, Console& console)
{
    // Taken before the first pass, so that a change during that pass shows in the comparison after
    // it.
    platform::FileIdentity verified;
    platform::FileIdentity afterCheck;
    if (!platform::identityOf(input, verified)) {
        console.error("cannot read " + shown);
        return DirectEnd::Failed;
    }
    DiscardingSink nowhere;
    std::uint64_t clearBytes = 0;
    const CodingEnd check =
        decodeStreamed(context, input, shown.c_str(), nowhere, checked, clearBytes, console);
    if (check == CodingEnd::Refused)
        console.error("cannot decode " + shown + "; " + nothingWritten(output));
    if (check != CodingEnd::Done)
        return DirectEnd::Failed;
    // Decided before the output is opened: a file without clear bytes returns without waiting on a
    // FIFO.
    if (clearBytes == 0)
        return DirectEnd::Empty;
    // A FIFO waits here for its reader, however long: the file is held against the verified
    // one only once the output is ready.
    if (!output.open()) {
        console.error(output.error());
        return DirectEnd::Failed;
    }
    if (!platform::identityOf(input, afterCheck) || afterCheck != verified) {
        console.error("cannot decode " + shown + ": it changed while it was checked; " +
                      nothingWritten(output));
        return DirectEnd::Failed;
    }
    // The first pass moved the position through the file; the second has to begin at the first
    // byte again.
    if (std::fseek(input, 0, SEEK_SET) != 0) {
        console.error("cannot read " + shown);
        return DirectEnd::Failed;
    }

    VerifiedInputSink released(output, input, verified, shown);
    // The empty callback keeps the second pass from reporting progress; the first has already
    // reported its pieces to checked.
    const CodingEnd end =
        decodeStreamed(context, input, shown.c_str(), released, {}, clearBytes, console);
    // A tag that fails now, after one that held, means bytes changed unseen by the checks.
    if (end == CodingEnd::Refused)
        console.error(released.changedMessage());
    if (end != CodingEnd::Done)
        return DirectEnd::Failed;
    if (output.close())
        return DirectEnd::Done;
    console.error(output.error());
    return DirectEnd::Failed;
}

}  // namespace zorrt_tool
