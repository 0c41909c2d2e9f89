/*
 * Answers the Win32 folder and volume queries from what Linux reports. Both folder calls go
 * through ProgramFolder, which drops the trailing slash from the program's folder and lets CopyOut
 * apply the Win32 length convention. The volume query turns root into a native path, examines it
 * with statfs and stat, and writes its two texts through PutText. The two copy helpers treat a
 * null buffer differently: CopyOut answers with the size needed, PutText takes it as a value
 * nobody wants.
 */
#include "platform/core/SystemFolders.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>

#include "platform/core/File.h"
#include "platform/core/Sync.h"

namespace
{
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size)
{
    // For "/opt/app" (8 characters) a buffer of 8 returns 9 and stays untouched, while a buffer of
    // 9 is filled and returns 8.
    if (!buffer || size < text.size() + 1)
        return (UINT)(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return (UINT)text.size();
}

UINT ProgramFolder(LPSTR buffer, UINT size)
{
    std::string folder = GetProgramFolder();
    if (folder.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // The length test keeps a bare "/" from becoming an empty text.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return CopyOut(folder, buffer, size);
}

bool PutText(const char* text, LPSTR buffer, DWORD size)
{
    if (!buffer)
        return true;
    size_t n = strlen(text);
    if (size < n + 1)
        return false;
    memcpy(buffer, text, n + 1);
    return true;
}

const char* FileSystemName(unsigned long type)
{
    switch (type)
    {
    case 0xEF53:
        return "ext4";
    case 0x9123683E:
        return "btrfs";
    case 0x58465342:
        return "xfs";
    case 0x01021994:
        return "tmpfs";
    case 0x794C7630:
        return "overlay";
    case 0x4d44:
        return "vfat";
    case 0x5346544e:
        return "ntfs";
    case 0x2FC12FC1:
        return "zfs";
    case 0x6969:
        return "nfs";
    default:
        return "unknown";
    }
}
} // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return ProgramFolder(buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return ProgramFolder(buffer, size);
}

BOOL GetVolumeInformation(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                          LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                          DWORD fileSystemNameSize)
{
    std::string path = root && *root ? NativePath(root) : std::string("/");
    struct statfs fs;
    struct stat st;
    if (::statfs(path.c_str(), &fs) != 0 || ::stat(path.c_str(), &st) != 0)
    {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // Both texts come before the numbers, so the numeric outputs stay untouched when one does not
    // fit. Even the empty volume name needs one byte for its terminator.
    if (!PutText("", volumeName, volumeNameSize) ||
        !PutText(FileSystemName((unsigned long)fs.f_type), fileSystemName, fileSystemNameSize))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (serialNumber)
    {
        unsigned a = (unsigned)fs.f_fsid.__val[0], b = (unsigned)fs.f_fsid.__val[1];
        DWORD serial = a ^ b;
        // Equal halves cancel to 0 just as an id of zero does, so the device number steps in for
        // both.
        if (serial == 0)
            serial = (DWORD)st.st_dev ^ (DWORD)((unsigned long long)st.st_dev >> 32);
        *serialNumber = serial;
    }
    if (maxComponentLength)
        *maxComponentLength = (DWORD)fs.f_namelen;
    if (fileSystemFlags)
        *fileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES;
    return TRUE;
}
