// The program's own version, from the version resource of its executable.
// Built once the platform layer reads version resources.
#if __has_include("platform/core/VersionInfo.h")
#include <mutex>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/VersionInfo.h"
#include "session/ProgramFolders.h"

CString GetOwnFileVersion()
{
    static std::once_flag once;
    static CString version;
    std::call_once(once, []
                   {
                       char path[1024] = {};
                       DWORD n = GetModuleFileName(nullptr, path, sizeof path);
                       // A return equal to the buffer size means the path was cut.
                       if (n == 0 || n >= sizeof path)
                           return;
                       DWORD size = GetFileVersionInfoSize(path, nullptr);
                       if (size == 0)
                           return;
                       std::vector<char> block(size);
                       if (!GetFileVersionInfo(path, 0, size, block.data()))
                           return;
                       // info will point into block, so it is read before block goes out of scope.
                       VS_FIXEDFILEINFO* info = nullptr;
                       UINT length = 0;
                       if (!VerQueryValue(block.data(), "\\", (LPVOID*)&info, &length) || !info ||
                           length < sizeof *info)
                           return;
                       version.Format("%d.%d.%d.%d", (int)HIWORD(info->dwProductVersionMS),
                                      (int)LOWORD(info->dwProductVersionMS), (int)HIWORD(info->dwProductVersionLS),
                                      (int)LOWORD(info->dwProductVersionLS));
                   });
    return version;
}
#endif
