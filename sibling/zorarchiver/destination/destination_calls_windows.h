// The few system calls whose answers the Windows destination decides by: opening a name beneath
// an open folder, what an open object is, its delete disposition and its rename. The methods
// make the calls themselves; a test puts a subclass in their place to show the system answers
// that it cannot make happen (reparse points under wine, say).
#ifndef ZORARCHIVER_DESTINATION_CALLS_WINDOWS_H
#define ZORARCHIVER_DESTINATION_CALLS_WINDOWS_H

#define WIN32_NO_STATUS  // the NTSTATUS values come from ntstatus.h, whole
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <cstdint>
#include <string>

namespace zorarchiver {

class DestinationCalls {
public:
    virtual ~DestinationCalls() = default;

    // NtCreateFile of name relative to folder, never following a reparse point there. out is
    // the handle made, owned by the caller; created says whether the call made the object.
    virtual NTSTATUS openBeneath(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                 ULONG disposition, ULONG options, HANDLE& out, bool& created);
    // GetFileInformationByHandle: false when it cannot be read.
    virtual bool information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& out);
    // The file index alone; 0 when it cannot be read.
    virtual std::uint64_t fileIndex(HANDLE handle);
    // Deleted when the last handle closes, or no longer.
    virtual NTSTATUS setDeleted(HANDLE handle, bool deleted);
    // Gives the open file the name leaf in folder; replace takes the place of what is there.
    virtual NTSTATUS rename(HANDLE file, HANDLE folder, const std::wstring& leaf, bool replace);
};

// The calls in use: the system's unless a test put others in their place.
DestinationCalls& destinationCalls();
// Puts calls in place of the current ones (null: the system's again) and returns those; for
// tests, between extractions.
DestinationCalls* useDestinationCalls(DestinationCalls* calls);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DESTINATION_CALLS_WINDOWS_H
