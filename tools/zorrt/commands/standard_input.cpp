#include "standard_input.h"

#include "../console.h"
#include "../platform/help_text.h"
#include "../platform/path_names.h"
#include "../private_folder.h"
#include "../progress_line.h"
#include "../shown_name.h"

#include <printable_name.h>

#include <cstdio>

namespace zorrt_tool {
namespace {

const char kShownName[] = "standard input";

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// line with every occurrence of name, as given or as the libraries escape it, replaced.
std::string renamed(const std::string& line, const std::string& name, const std::string& shown)
{
    return replaceAll(replaceAll(line, name, shown), zorcommon::printableName(name), shown);
}

// The temporary folder as the user chose it: the tool's private folder is made inside it.
std::string chosenTemporaryFolder()
{
    const std::string folder = temporaryFolder();
    return privateFolderProcess(platform::fileNameOf(folder)) != 0 ? platform::folderOf(folder)
                                                                   : folder;
}

// A copy that cannot be written has most likely filled its folder: the user may choose another.
void reportFailedCopy(const TemporaryFile& copy, Console& console)
{
    if (copy.inputFailed()) {
        console.error(copy.error());
        return;
    }
    console.error("cannot copy standard input into the temporary folder " +
                  quotedName(chosenTemporaryFolder()) + ": " + copy.cause().text + "; " +
                  help_text::temporaryFolderChoice());
}

}  // namespace

std::unique_ptr<TemporaryFile> copyStandardInput(const std::string& suffix, Console& console)
{
    auto copy = std::make_unique<TemporaryFile>(temporaryFolder() + "/zorrt-stdin-", suffix);
    if (copy->isOpen()) {
        const auto rewrite = [name = copy->path()](const std::string& line) {
            return renamed(line, name, kShownName);
        };
        console.errors().setRewrite(rewrite);
        console.output().setRewrite(rewrite);
    }
    // The copy lives only as long as the command, so it needs no flush to disk.
    ProgressLine* progress = console.progress();
    if (progress != nullptr)
        progress->startPhase("copying standard input", 0, true);
    const auto copied = [progress](std::size_t bytes) {
        if (progress != nullptr)
            progress->addBytes(bytes);
    };
    if (!copy->isOpen()) {
        console.error(copy->error());
        return nullptr;
    }
    if (!copy->copyFrom(stdin, copied) ||
        !copy->finish(0600, TemporaryFile::Durability::Unsynced)) {
        reportFailedCopy(*copy, console);
        return nullptr;
    }
    return copy;
}

}  // namespace zorrt_tool
