// Extraction of one archive on several threads, each with its own reader of the archive and its
// own descriptor of the destination, each writing a share of the entries. Only archives whose
// entries are independent go this way; anything a link could affect takes the ordered pass.
#ifndef ZORARCHIVER_PARALLEL_EXTRACTION_H
#define ZORARCHIVER_PARALLEL_EXTRACTION_H

#include "extraction.h"
#include "platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorarchiver {

// Opens a new reader of the same archive at its first entry; null with reason set on failure.
typedef std::function<std::unique_ptr<EntrySource>(std::string& reason)> SourceOpener;

// Whether the entries can be written in any order with the same result: no symbolic link, no
// name given twice (nor, with windowsRules, two that differ only in case), no file where another
// entry needs a folder.
bool independentEntries(const std::vector<Entry>& entries, bool windowsRules = windowsNames());

// The threads that the work is worth on this many cores: 1 when it is small.
unsigned threadsFor(std::uint64_t dataEntries, std::uint64_t bytes, unsigned cores);

// ZORARCHIVER_THREADS when it holds a number from 1 on; 0 otherwise.
unsigned requestedThreads();

// Extracts every entry of the archive that open() reads: on several threads when the entries
// are independent and the work is worth it, else in one ordered pass. Messages reach the
// handlers in archive order from the calling thread; results as Extraction::run.
int extractEntries(Extraction& extraction, std::uint64_t archiveSize, const SourceOpener& open);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PARALLEL_EXTRACTION_H
