/*
 * Turns a failed step on the destination into the sentence shown to the user. writeFailureMessage
 * quotes the entry's stored name and hands over to one of two wordings, for writing or for
 * finishing a folder. The failure's kind decides which of its other fields is read: a path, a
 * reason or the system's text.
 */
#include "write_failures.h"

#include <printable_name.h>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

std::string whenWriting(const std::string& entry, const WriteFailure& failure)
{
    switch (failure.kind) {
    case WriteFailure::Kind::ThroughLink:
        return entry + " refused: it passes through the symbolic link " +
               quotedName(failure.where) + " in the destination";
    case WriteFailure::Kind::NotAFolder:
        return entry + " cannot be written: " + quotedName(failure.where) + " is not a folder";
    case WriteFailure::Kind::UnsafeName:
        return entry + " refused by the destination: " + failure.reason;
    case WriteFailure::Kind::AnotherName:
        return entry + " refused: " + quotedName(failure.where) + " is another name of " +
               quotedName(failure.earlier) +
               ", where an earlier entry went, and Windows would write both to one file";
    // The remaining kinds carry the system's own text; the step only chooses whether placing or
    // writing is said to have failed.
    default:
        return entry +
               (failure.step == WriteFailure::Step::Place ? " cannot be put in place: "
                                                          : " cannot be written: ") +
               failure.system.text;
    }
}

// Takes raw beside the quoted entry because the link's path has to be compared with the unquoted
// stored name.
std::string whenFinishing(const std::string& entry, const std::string& raw,
                          const WriteFailure& failure)
{
    const std::string prefix = entry + " cannot be finished: ";
    switch (failure.kind) {
    case WriteFailure::Kind::ThroughLink:
        // Tells the folder itself from one on its way. A stored folder name may end in '/', so
        // both spellings are compared: for "a/d/", a link at "a/d" means the folder was replaced,
        // while a link at "a" means the path passes through it.
        if (failure.where + "/" == raw || failure.where == raw)
            return prefix + "it was replaced by a symbolic link";
        return prefix + "it passes through the symbolic link " + quotedName(failure.where) +
               " in the destination";
    case WriteFailure::Kind::UnsafeName: return prefix + failure.reason;
    case WriteFailure::Kind::NotAFolder:
        return prefix + quotedName(failure.where) + " is not a folder";
    default: return prefix + failure.system.text;
    }
}

}  // namespace

std::string writeFailureMessage(const std::string& raw, const WriteFailure& failure,
                                DestinationStep step)
{
    const std::string entry = "entry " + quotedName(raw);
    return step == DestinationStep::Write ? whenWriting(entry, failure)
                                          : whenFinishing(entry, raw, failure);
}

}  // namespace zorarchiver
