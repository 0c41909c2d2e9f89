/*
 * Takes the files on the server's update list through name check, download, signature check and
 * writing, one after another. RunAutomaticUpgrade drives the run and hands the checked bytes to
 * InstallUpgradeFile, which turns to SwapInTemporaryCopy when the plain replacement fails. A file
 * that fails a step is recorded as skipped and the run goes on with the next one.
 */
#include "app/AutoUpgrade.h"

#include <cstring>
#include <string>

#include "app/UpgradeFiles.h"
#include "platform/core/File.h"
#include "platform/core/Sync.h"

namespace
{
bool Exists(const char* path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }
} // namespace

BOOL IsBareUpgradeName(const char* name)
{
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return FALSE;
    // Only the exact names "." and ".." are refused above, so "LIB..SO" passes: without a
    // separator it cannot leave the folder.
    return strpbrk(name, "/\\:*?") == nullptr;
}

BOOL SwapInTemporaryCopy(const char* target, const char* tempCopy)
{
    CString aside;
    aside.Format("%s.%d", target, (int)GetCurrentProcessId());
    DeleteFile(aside);
    // A target that does not exist yet counts as moved, so a new file takes the same path as a
    // replaced one.
    BOOL moved = Exists(target) ? MoveFile(target, aside) : TRUE;
    BOOL copied = moved && CopyFile(tempCopy, target, FALSE);
    if (moved && !copied)
    {
        // The old file goes back where it was.
        DeleteFile(target);
        if (Exists(aside))
            MoveFileEx(aside, target, MOVEFILE_REPLACE_EXISTING);
    }
    DeleteFile(tempCopy);
    return copied;
}

int InstallUpgradeFile(const char* folder, const char* name, const std::vector<char>& data, const char* writeTime,
                       const char* tempFolder)
{
    if (!IsBareUpgradeName(name))
        return AUTOINSTALL_NOT_WRITTEN;
    CString target = ResolveProgramFile(folder, name);
    // Written beside the old file and renamed over it: a running program or
    // a loaded library keeps the file it has open.
    if (ReplaceFileContents((const char*)target, data.data(), data.size(), 0644))
    {
        ApplyFileWriteTime(target, writeTime);
        return AUTOINSTALL_WRITTEN;
    }
    if (!tempFolder || !*tempFolder)
        return AUTOINSTALL_NOT_WRITTEN;
    CString copy(tempFolder);
    if (copy.Right(1) != "/")
        copy += "/";
    // With the folder "/tmp/u" and the name LIB.SO the copy is "/tmp/u/tmp_LIB.SO".
    copy += "tmp_";
    copy += name;
    if (!ReplaceFileContents((const char*)copy, data.data(), data.size(), 0600))
        return AUTOINSTALL_NOT_WRITTEN;
    if (!SwapInTemporaryCopy(target, copy))
        return AUTOINSTALL_NOT_WRITTEN;
    ApplyFileWriteTime(target, writeTime);
    return AUTOINSTALL_THROUGH_COPY;
}

tagAUTOUPGRADE RunAutomaticUpgrade(OrloComm::CStdFixComm* comm, BOOL install, const char* folder,
                                   const char* tempFolder, const char* mainProgram, const std::atomic<bool>* stop)
{
    tagAUTOUPGRADE run;
    if (!comm)
        return run;
    CFixRecord list;
    QueryUpgradeList(comm, &list, folder);
    run.nOffered = list.GetCount();
    if (run.nOffered == 0)
        return run;
    if (!install)
    {
        run.bNoticeOnly = TRUE;
        return run;
    }
    // The stop flag is read between files only, so a file already begun is finished.
    for (int row = 0; row < run.nOffered && !(stop && stop->load()); ++row)
    {
        CString name = list.Get(1812, row);
        name.MakeUpper();
        CString word = list.Get(1509, row);
        if (!IsBareUpgradeName(name))
        {
            run.arrSkipped.Add(name);
            continue;
        }
        // The tests run left to right and end at the first failure, so the install step gets only
        // non-empty data with an accepted signature.
        tagUPGRADEDOWNLOAD d;
        // Nothing of a file is written before its signature has been checked.
        if (FetchUpgradeFile(comm, name, word, &d) != UPGRADE_OK || d.data.empty() ||
            CheckUpgradeSignature(comm, name, word, folder, d.data.data(), d.data.size()) != UPGRADE_SIGNED ||
            InstallUpgradeFile(folder, name, d.data, d.strWriteTime, tempFolder) == AUTOINSTALL_NOT_WRITTEN)
        {
            run.arrSkipped.Add(name);
            continue;
        }
        ++run.nInstalled;
        if (mainProgram && AsciiCompareNoCase(name, mainProgram) == 0)
            run.bMainReplaced = TRUE;
    }
    return run;
}
