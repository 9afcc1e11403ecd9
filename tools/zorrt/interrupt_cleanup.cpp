#include "interrupt_cleanup.h"

#include "platform/password_prompt.h"
#include "platform/temporary_folder.h"
#include "private_folder.h"
#include "progress_line.h"
#include "temporary_file.h"
#include "temporary_registry.h"

#include <zorarchiver.h>

#include <new>

namespace zorrt_tool {
namespace {

void removeEverythingTemporary()
{
    silenceForInterrupt();
    platform::restoreEcho();  // a password prompt may have it off
    // The tool's own files first: from then on its lock is held, so the main thread can put no
    // output in place while the extraction's hidden names are being removed.
    temporaryRegistry().removeAllAndHold();
    zorarchiverRemoveTemporaries();  // an extraction's hidden names in its destination
    clearShownProgressLine();        // the shell's prompt then starts on a clean line
}

}  // namespace

InterruptCleanup::InterruptCleanup()
{
    // The folder is registered before any interrupt is let through, so none can leave it.
    const std::string parent = temporaryFolder();
    zorcommon::SystemError ignored;  // without one, TMPDIR stays as it was
    const std::string folder = newPrivateFolder(parent, ignored);
    if (!folder.empty()) {
        temporaryRegistry().setPrivateFolder(folder);
        platform::setTemporaryFolder(folder);
    }
    watcher_.start(&removeEverythingTemporary);
    // What killed runs left: interrupts are let through meanwhile, and what one cuts short the
    // next run finishes.
    removeAbandonedPrivateFolders(parent);
}

InterruptCleanup::~InterruptCleanup()
{
    try {
        temporaryRegistry().removeAll();
    } catch (const std::bad_alloc&) {
        // Removing a folder tree may allocate; what stays is what SIGKILL would leave.
    }
}

}  // namespace zorrt_tool
