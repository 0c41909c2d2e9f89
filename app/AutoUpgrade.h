// The automatic install of the background cycle: the files the server
// offers are downloaded, checked against the publisher's signature and
// written into the program folder without asking. Only bare file names are
// taken (no folder, no separator of either kind, no ".."). A file is
// written beside itself and renamed into place, so a library the program
// has loaded is never truncated under it; a file that cannot be replaced so
// goes through a copy in the private per-user temporary folder: the old
// file is renamed aside and the copy put in its place, and the old file is
// put back when the copy fails.
#pragma once

#include <atomic>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Collections.h"
#include "records/FixRecord.h"

namespace OrloComm
{
class CStdFixComm;
}

// TRUE for a name without any folder part: no '/', '\\' or ':', not "."
// or "..", no wildcard, not empty.
BOOL IsBareUpgradeName(const char* name);

// How a file of the automatic install ended.
enum AutoInstallResult
{
    AUTOINSTALL_WRITTEN = 0,     // replaced in place
    AUTOINSTALL_THROUGH_COPY,    // through the temporary copy
    AUTOINSTALL_NOT_WRITTEN,     // neither way; the old file is as it was
};

// Writes the bytes as folder/name (an existing file of that name matched
// with ASCII letters folded) and sets its write time from the
// "%Y%m%d-%H%M%S" text. When the file cannot be replaced in place, the
// bytes go to tempFolder/tmp_NAME first and are swapped in by
// SwapInTemporaryCopy. The name must be bare.
int InstallUpgradeFile(const char* folder, const char* name, const std::vector<char>& data,
                       const char* writeTime, const char* tempFolder);

// Swaps the temporary copy in for folder/name: the old file is renamed to
// folder/NAME.PID (any file there first removed), the copy is copied to
// folder/name and then deleted. When the copy fails, the old file is put
// back and the copy is deleted. TRUE when the new file is in place.
BOOL SwapInTemporaryCopy(const char* target, const char* tempCopy);

// What one automatic upgrade run did.
struct tagAUTOUPGRADE
{
    int nOffered = 0;     // files on the update list
    int nInstalled = 0;   // written in place or through a copy
    BOOL bNoticeOnly = FALSE;  // the install switch was off: only announced
    BOOL bMainReplaced = FALSE; // the main program's file was among them
    CStringArray arrSkipped; // names dropped: unsafe, failed download or signature, not writable
};

// The automatic upgrade: the update list (191004); with the install switch
// off it only reports that there is something (bNoticeOnly); otherwise
// every bare name on it is downloaded (191002), its signature checked and
// the file installed. mainProgram: the main program's file name, compared
// with ASCII letters folded. stop: checked between files (may be null).
tagAUTOUPGRADE RunAutomaticUpgrade(OrloComm::CStdFixComm* comm, BOOL install, const char* folder,
                                   const char* tempFolder, const char* mainProgram,
                                   const std::atomic<bool>* stop = nullptr);
