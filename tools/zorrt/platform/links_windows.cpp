#include "links.h"

#include "file_names_windows.h"

#include <system_text_windows.h>
#include <unique_handle_windows.h>

#include <windows.h>

#include <winioctl.h>

#include <vector>

namespace zorrt_tool::platform {
namespace {

// The layout of a symbolic link's reparse data (the public headers keep it for drivers).
struct SymbolicLinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    ULONG flags;
    WCHAR names[1];
};

}  // namespace

zorcommon::SystemError readLink(const std::string& path, std::string& target)
{
    const zorcommon::UniqueHandle link(openForQuery(path, false));
    if (!link.valid())
        return zorcommon::lastWin32Error();
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        return zorcommon::lastWin32Error();
    const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer.data());
    if (data->tag != IO_REPARSE_TAG_SYMLINK)
        return zorcommon::win32Error(ERROR_NOT_A_REPARSE_POINT);
    std::wstring name(data->names + data->printOffset / sizeof(WCHAR),
                      data->printLength / sizeof(WCHAR));
    if (name.empty())  // some links carry only the substitute name (\??\C:\...)
        name.assign(data->names + data->substituteOffset / sizeof(WCHAR),
                    data->substituteLength / sizeof(WCHAR));
    if (name.rfind(L"\\??\\", 0) == 0)
        name.erase(0, 4);
    target = narrow(name);
    return {};
}

// As many as one lookup of the system follows.
int mostLinksFollowed() { return 63; }

zorcommon::SystemError linkLoopError()
{
    return zorcommon::win32Error(ERROR_CANT_RESOLVE_FILENAME);
}

}  // namespace zorrt_tool::platform
