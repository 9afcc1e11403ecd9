// The plan's memory grows with the bytes of the names, whatever their shape: a name of many
// short components once cost each of its folders' names again (a gigabyte for one 64 KiB name).
// Every allocation of this program is counted, so the bound is checked, not timed.
#include "listed_archive.h"
#include "test_platform.h"

#include <zorarchiver/engine/plan.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting(false);
std::atomic<std::size_t> allocated(0);

}  // namespace

// GCC cannot see that these replace the operator new above, which takes from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (counting)
        allocated += size;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic pop
#endif

namespace {

using namespace zortest;
using zorarchiver::EntryType;

// The bytes allocated while the entries are planned.
std::size_t bytesToPlan(const std::vector<zorarchiver::Entry>& entries)
{
    const ListedArchive archive(entries);
    zorarchiver::Selection selection;
    allocated = 0;
    counting = true;
    const zorarchiver::Plan plan = zorarchiver::planOf(archive, selection, nullptr);
    counting = false;
    EXPECT_EQ(plan.verdicts.size(), entries.size());
    return allocated;
}

std::string deepName(std::size_t components, const std::string& last)
{
    std::string name;
    for (std::size_t i = 0; i < components; ++i)
        name += "d/";
    return name + last;
}

TEST(ZorarchiverPlanMemory, IsLinearInTheNamesBytes)
{
    // 30,000 components: each folder's own name would add up to 900 MB.
    const std::size_t components = 30000;
    std::vector<zorarchiver::Entry> entries;
    for (const char* last : {"f0", "f1", "f2"})
        entries.push_back(listedEntry(deepName(components, last), EntryType::File));
    // A folder beside them, and a link whose folders the judge walks for every later name.
    entries.push_back(listedEntry(deepName(components / 2, "sub/"), EntryType::Folder));
    if (extractsSymbolicLinks())
        entries.insert(entries.begin(),
                       listedEntry(deepName(components - 1, "l"), EntryType::SymbolicLink, "x"));
    std::size_t nameBytes = 0;
    for (const zorarchiver::Entry& entry : entries)
        nameBytes += entry.name.size();
    const std::size_t used = bytesToPlan(entries);
    // Reading the entries alone copies every name: less would mean nothing was counted.
    EXPECT_GT(used, nameBytes);
    // A component costs a node of the tree and a piece of the split name: about fifty times
    // its two bytes. Each folder's own name took some 15,000 times the names.
    EXPECT_LT(used, 400 * nameBytes) << used << " bytes for " << nameBytes << " bytes of names";
}

}  // namespace
