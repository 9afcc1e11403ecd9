// The plan of an extraction: the verdict on every entry, and whether and how the entries are
// shared out among threads. One plan, so that one thread and many give the same tree, the same
// messages in the same order, and the same result.
#ifndef ZORARCHIVER_PLAN_H
#define ZORARCHIVER_PLAN_H

#include "archive_entries.h"
#include "entry_rules.h"
#include "entry_writer.h"
#include "selection.h"
#include "system_names.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zorarchiver {

// Whether the entries can be written in any order with the same result: no symbolic link, no
// name given twice (nor, with windowsRules, two that differ only in case), no file where another
// entry needs a folder.
bool independentEntries(const std::vector<Entry>& entries, bool windowsRules = windowsNames());

// The threads that the work is worth on this many cores: 1 when it is small. bytes are the
// archive's bytes that the entries' data take, not the sizes they declare.
unsigned threadsFor(std::uint64_t dataEntries, std::uint64_t bytes, unsigned cores);

// ZORARCHIVER_THREADS when it holds a number from 1 on; 0 otherwise.
unsigned requestedThreads();

struct Plan {
    Verdicts verdicts;                 // one per entry, in archive order
    bool independent = true;           // entries may be written in any order
    std::uint64_t dataEntries = 0;     // accepted entries that are not folders
    std::uint64_t storedBytes = 0;     // the archive's bytes they take
    std::vector<std::size_t> folders;  // the accepted folder entries
    std::uint64_t acceptedEntries = 0;
    std::uint64_t declaredBytes = 0;  // what the accepted entries say they hold
};

// Told of every entry the selection chooses, as it is judged: the entry under its stored name,
// and the verdict on the name the selection gives it (a skip when that is nothing).
typedef std::function<void(std::size_t index, const Entry& entry, const Verdict& verdict)>
    PlanVisitor;

// Judges every entry of archive in order, each under the name selection gives it; an entry it
// does not choose, or strips to nothing, is skipped. password: as EntryJudge takes it. The
// listing reads the plan through visit, so it judges as extraction does.
Plan planOf(const ArchiveEntries& archive, Selection& selection, const Password* password,
            const PlanVisitor& visit = PlanVisitor());

// Writes every entry as planned (or, for a writer that only reads, reads and checks it), on
// threads when the plan and the destination allow it: the first writer's root is the
// destination. Messages reach the
// handlers in archive order from the calling thread; the totals and the folders to finish are those
// of all writers.
void writeEntries(const ArchiveEntries& archive, const Plan& plan, EntryWriter& first,
                  const std::string& archivePath, WriteTotals& totals,
                  std::vector<FolderToFinish>& folders);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PLAN_H
