// What the two system files of the write seam share, in destination.cpp: how failures are told,
// how a checked name splits and is walked, the cache of the last folder, and the sweep of what
// killed extractions left in the folders an extraction enters.
#ifndef ZORARCHIVER_DESTINATION_PARTS_H
#define ZORARCHIVER_DESTINATION_PARTS_H

#include "name_components.h"
#include "write_failure.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zorarchiver {

// The system refused a step, saying cause.
WriteFailure systemFailure(zorcommon::SystemError cause,
                           WriteFailure::Step step = WriteFailure::Step::Write);
// A component of the entry's folder is a link or not a folder: where names it.
WriteFailure failureAt(WriteFailure::Kind kind, const std::string& where);

// A descriptor or HANDLE as the hidden-name sweep takes it.
inline std::intptr_t nativeHandle(int descriptor) { return descriptor; }
inline std::intptr_t nativeHandle(void* handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Opens folder one component at a time beneath root, each beneath the last, so that the twins
// say only how one component is opened: open(at, part, prefix, last, next) opens part (the
// last one when last says so) in the open folder at into next; prefix names it for failures.
// Folder is the system's owner of an open folder, root one that holds the destination.
template <class Folder, class Open>
WriteFailure walkBeneath(const Folder& root, const std::string& folder, Folder& out, Open&& open)
{
    const std::vector<std::string> parts = componentsOf(folder);
    Folder current;
    std::string prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        prefix += (i == 0 ? "" : "/") + parts[i];
        Folder next;
        if (const WriteFailure failure = open(current.valid() ? current.get() : root.get(),
                                              parts[i], prefix, i + 1 == parts.size(), next))
            return failure;
        current = std::move(next);
    }
    out = std::move(current);
    return WriteFailure();
}

// The folders of one destination in which an extraction has looked for the hidden names that
// killed extractions of this user left, shared by its threads so that each folder is looked in
// once. A folder that the extraction made itself holds none.
class LeftoverSweep {
public:
    // folder (relative to the destination, "" for itself) was entered through the descriptor or
    // HANDLE open; made says that this extraction made it.
    void entered(const std::string& folder, std::intptr_t open, bool made);

private:
    std::mutex mutex_;
    std::set<std::string> seen_;
};

// The folder of the last entry, so that consecutive entries of one folder resolve it once.
// Folder is the system's owner of an open folder.
template <class Folder>
class FolderCache {
public:
    // The open folder that holds name, null for the destination itself: the cached one when it
    // is the same, else what open(folder, opened, made) opens (made says that it made the last
    // component), which is then cached. A folder opened anew is entered in sweep.
    template <class Open>
    WriteFailure parentOf(const std::string& name, std::shared_ptr<Folder>& out,
                          LeftoverSweep& sweep, Open&& open)
    {
        const std::string folder = folderOf(name);
        if (folder.empty()) {
            out.reset();
            return WriteFailure();
        }
        if (!cached_ || cachedName_ != folder) {
            Folder opened;
            bool made = false;
            if (const WriteFailure failure = open(folder, opened, made))
                return failure;
            sweep.entered(folder, nativeHandle(opened.get()), made);
            cached_ = std::make_shared<Folder>(std::move(opened));
            cachedName_ = folder;
        }
        out = cached_;
        return WriteFailure();
    }

private:
    std::string cachedName_;
    std::shared_ptr<Folder> cached_;
};

// The files and folders one extraction wrote or entered, by what the system knows them by (the
// volume and file index on Windows), shared by its threads: a later entry that opens one of them
// under another name (an 8.3 short name, say) would write into it, so it is told, not merged.
class WrittenObjects {
public:
    struct Identity {
        std::uint64_t volume = 0;
        std::uint64_t index = 0;
        bool operator<(const Identity& other) const
        {
            return volume != other.volume ? volume < other.volume : index < other.index;
        }
    };

    // Notes identity as name; when it was noted under another name (not merely another case of
    // the same), that earlier name is returned and nothing is noted.
    std::string noteOrEarlierName(const Identity& identity, const std::string& name);
    // identity was deleted (replaced by a new file): the system may give it to the next one.
    void forget(const Identity& identity);

private:
    std::mutex mutex_;
    std::map<Identity, std::string> names_;
};

// The failure of a name that reaches what this extraction already wrote as earlier.
WriteFailure anotherNameOf(const std::string& where, const std::string& earlier);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DESTINATION_PARTS_H
