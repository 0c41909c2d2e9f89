/*
 * Names the user's temporary folder and, when asked for it, creates and checks it before handing
 * it out. Both public functions build the name afresh through FolderName, so they follow a changed
 * TMPDIR.
 */
#include "platform/core/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
std::string FolderName()
{
    const char* env = getenv("TMPDIR");
    std::string base = env && env[0] == '/' ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base != "/")
        base += '/';
    return base + "brindlecove-" + std::to_string((unsigned long)geteuid()) + "/";
}
} // namespace

std::string GetPrivateTempFolder()
{
    std::string folder = FolderName();
    // With a trailing slash, lstat would resolve a symbolic link instead of reporting the link
    // itself.
    std::string bare = folder.substr(0, folder.size() - 1);
    if (::mkdir(bare.c_str(), 0700) != 0 && errno != EEXIST)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return std::string();
    }
    struct stat st;
    // lstat: a symbolic link planted under the name is not followed.
    if (::lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::string();
    }
    if ((st.st_mode & 077) != 0 && ::chmod(bare.c_str(), 0700) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::string();
    }
    return folder;
}

bool IsInPrivateTempFolder(const std::string& nativePath)
{
    std::string folder = FolderName();
    // The folder itself does not count as inside. The closing slash in the prefix keeps user 100
    // from matching the folder of user 1000.
    return nativePath.size() > folder.size() && nativePath.compare(0, folder.size(), folder) == 0;
}
