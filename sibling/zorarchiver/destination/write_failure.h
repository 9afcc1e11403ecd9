// Why a step on the destination did not happen: what every part of the write seam reports.
#ifndef ZORARCHIVER_WRITE_FAILURE_H
#define ZORARCHIVER_WRITE_FAILURE_H

#include <system_error.h>

#include <string>

namespace zorarchiver {

enum class WriteFailureKind {
    None,
    ThroughLink,  // a component of the entry's folder is a symbolic link: `where`
    NotAFolder,   // a component of the entry's folder is something else: `where`
    System,       // the system refused a step: `system` says what it said
    // `where` opens a file or folder that this extraction wrote or entered under the name
    // `earlier` (an 8.3 short name of it, say): writing on would merge the two entries.
    AnotherName,
    // `where` is no plain name beneath the destination (a '..' component, absolute, a NUL
    // byte...), or a link's target holds a NUL byte: `reason` says which, for people.
    UnsafeName,
    // A file placed without replacing found its final name taken; what has it stays as it was.
    NameTaken,
};

// Why a step on the destination did not happen. Names are relative to the destination.
struct WriteFailure : zorcommon::Failure<WriteFailureKind> {
    using Kind = WriteFailureKind;
    enum class Step { Write, Place };  // writing the entry, or giving it its final name

    using Failure::Failure;

    Step step = Step::Write;
    std::string where;
    std::string earlier;  // for Kind::AnotherName
    std::string reason;   // for Kind::UnsafeName: "its name holds a NUL byte"
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_WRITE_FAILURE_H
