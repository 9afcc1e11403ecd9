/*
 * Prints an archive's entries as plain text, verbose text or JSON. run sends the plain form to
 * runStreamed, where listZipArchive hands over entry after entry and StreamedListing gathers their
 * lines into pieces for standard output; the other forms collect a ZorArchListing, format it in
 * one go and write it through writeListing. Both ways print the entries that could be read from an
 * incomplete archive and still return kFailure, and both add a message of their own when the
 * library reported nothing.
 */
#include "command.h"

#include "../console.h"
#include "../listing_format.h"
#include "../platform/console_text.h"
#include "../shown_name.h"

#include <zorarchiver.h>

#include <cstdio>
#include <memory>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt list ARCHIVE [PATTERN...] [-v] [--json] [--charset CHARSET]\n"
    "       zorrt list - [PATTERN...] [-v] [--json] [--charset CHARSET]\n"
    "\n"
    "Lists the entries of a Zor archive (a zip archive) without extracting anything: one line\n"
    "per entry with its type (file, dir, link, other), size in bytes, modification time (local\n"
    "time) and name, then a total line. Control characters and bytes that are not UTF-8 are\n"
    "escaped in names. An entry that extraction would refuse (a name leaving the destination,\n"
    "a link pointing out of it, a device, an encrypted entry, overlapping data) is marked\n"
    "with the reason.\n"
    "ARCHIVE '-' reads the archive from standard input. PATTERNs and --exclude choose the\n"
    "entries listed, as 'zorrt extract' chooses them; a name may be given as it is listed\n"
    "(a\\x80 for the bytes a, 0x80). --charset CHARSET decodes names not marked as UTF-8;\n"
    "without it they are taken as stored. -v also shows the archive's comment and each\n"
    "entry's. With --json, a text that is not UTF-8 (name, target, comment) has its exact\n"
    "bytes in hexadecimal beside it (name_bytes, target_bytes, comment_bytes).\n"
    "\n"
    "The listing goes to standard output, errors to standard error. The status is 0 when the\n"
    "whole archive could be read, refused entries or not, and 1 when it could not or when a\n"
    "PATTERN matched no entry.\n";

bool writeListing(const std::string& text, Console& console)
{
    console.flush();
    // Names are UTF-8: a console shows them only when they are written as text.
    platform::writeText(stdout, text);
    // fflush brings out a failure of bytes that were still buffered, which the error flag alone
    // would not show yet.
    if (!std::ferror(stdout) && std::fflush(stdout) == 0)
        return true;
    console.error("cannot write to standard output");
    return false;
}

bool check(const ParsedArguments& arguments, Console&)
{
    expectOperands(arguments, 1, kAllOperands, "ARCHIVE");
    return true;
}

// The plain listing, written as the entries come: an archive of millions of entries is never
// held as text or as entries.
class StreamedListing {
public:
    explicit StreamedListing(Console& console) : console_(console) {}

    void add(const ZorArchEntry& entry)
    {
        pending_ += text_.lines(entry);
        ++entries_;
        // A piece is written whole once it reaches the limit, so it can run past it: 65500 bytes
        // pending plus an 80-byte line make 65580, over 65536, and all of them go out together.
        if (pending_.size() >= kPiece)
            write();
    }

    // The total after the entries (none when nothing could be listed); false after a message
    // when standard output took not all of it.
    bool finish(const std::string& comment, bool complete)
    {
        // A complete listing gets its total even with no entries; an incomplete one gets it when
        // at least one entry came. Incomplete with none adds nothing, so no total suggests an
        // empty archive.
        if (complete || entries_ != 0)
            pending_ += text_.total(comment);
        write();
        // write() checks nothing itself. The stream's error flag stays set once raised, so a
        // failed stdio write of an earlier piece is still found here.
        if (!std::ferror(stdout) && std::fflush(stdout) == 0)
            return true;
        console_.error("cannot write to standard output");
        return false;
    }

private:
    static constexpr std::size_t kPiece = 64 << 10;

    void write()
    {
        // Reached with nothing pending when finish follows a listing that failed before its first
        // entry.
        if (pending_.empty())
            return;
        // Console output goes first, to keep its order against the text written straight to
        // stdout.
        console_.flush();
        platform::writeText(stdout, pending_);
        pending_.clear();
    }

    Console& console_;
    TextListing text_;
    std::string pending_;
    std::uint64_t entries_ = 0;
};

int runStreamed(const std::string& archive, const char* path, const ZorArchOptions& choice,
                Console& console, bool fromInput)
{
    StreamedListing streamed(console);
    std::string comment;
    // A rise in this count shows that an error has already been reported during the listing; the
    // general message below is for a failure that passed in silence.
    const std::size_t errorsBefore = console.errorsShown();
    const bool complete = listZipArchive(
        path, choice, comment, [&streamed](const ZorArchEntry& entry) { streamed.add(entry); });
    if (!complete && console.errorsShown() == errorsBefore)
        console.error("cannot list " +
                      (fromInput ? std::string("standard input") : quotedName(archive)));
    // finish has to stand first: with complete in front, && would skip it for a partial listing,
    // and the lines still pending would be lost.
    return streamed.finish(comment, complete) && complete ? kSuccess : kFailure;
}

int run(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    // Stays '-' for standard input and is given to the JSON in that form, while the library opens
    // the path of the copy.
    const std::string archive = arguments.operands()[0];
    const std::unique_ptr<TemporaryFile>& copy = setup.input;
    const ZorArchOptions& choice = setup.choice;
    // Verbose lines align the method column to the widest, and JSON is one object: both are
    // made from the listing whole.
    if (!arguments.has("verbose") && !arguments.has("json"))
        return runStreamed(archive, copy ? copy->path().c_str() : archive.c_str(), choice, console,
                           copy != nullptr);
    ZorArchListing listing;
    const std::size_t errorsBefore = console.errorsShown();
    const bool complete =
        listZipArchive(copy ? copy->path().c_str() : archive.c_str(), choice, listing);
    if (!complete && console.errorsShown() == errorsBefore)
        console.error("cannot list " +
                      (copy ? std::string("standard input") : quotedName(archive)));
    // With no entries there is nothing to print, not even a JSON object. With some, the partial
    // listing is written below, and the status is still kFailure.
    if (!complete && listing.entries.empty())
        return kFailure;
    const bool verbose = arguments.has("verbose");
    const std::string text = arguments.has("json")
                                 ? listingAsJson(archive, listing, complete, verbose)
                                 : listingAsText(listing, verbose);
    // Written before complete is looked at, so that && cannot skip the output of a partial
    // listing.
    return writeListing(text, console) && complete ? kSuccess : kFailure;
}

}  // namespace

const Command& listCommand()
{
    // One name operand, the archive; PATTERNs pass as typed. The nullptr takes the place where
    // extract gives progressShown.
    static const Command command{
        "list",
        "list the entries of a Zor archive, marking what would be refused",
        kHelp,
        withCommonOptions({verboseOption("also the compression method, the compressed size, the "
                                         "CRC\nand the comments"),
                           excludeOption(),
                           {"json", '\0', false, "",
                            "one JSON object for scripts: the archive, its entries and the total"},
                           charsetOption()}),
        {KeyUse::None, nullptr, true, true},
        &check,
        &run,
        1};
    return command;
}

}  // namespace zorrt_tool
