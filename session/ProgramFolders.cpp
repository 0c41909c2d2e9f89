/*
 * Works out where the program keeps its settings and handles the temporary profile file. The
 * module folder is the fallback for the working folder, which in turn carries the per-user INI
 * path. File names for users and for the temporary profile are made by EncodeFileName from the
 * customer number or the process id. The working folder and the temporary path are computed on
 * first use and then fixed for the life of the process.
 */
#include "session/ProgramFolders.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/AppInfo.h"
#include "platform/core/File.h"
#include "platform/core/FileFind.h"
#include "platform/core/LocalMemory.h"
#include "platform/core/SecurityDescriptor.h"
#include "platform/core/Sync.h"
#include "platform/ui/Afx.h"
#include "records/Configure.h"
#include "records/StringFunc.h"
#include "session/PasswordTransport.h"

CString GetModuleDir()
{
    char path[1024] = {};
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    // A return equal to the buffer size means the path was cut, so it is treated like a failure
    // and gives an empty folder.
    if (n == 0 || n >= sizeof path)
        return CString();
    CString text(path);
    int cut = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
    return cut >= 0 ? text.Left(cut) : CString();
}

CString GetWorkingDir()
{
    static std::once_flag once;
    static CString folder;
    // Later changes to the setting have no effect until the program restarts.
    std::call_once(once, []
                   {
                       CString dir = ReadConfigure("SYSTEM", "WorkingDirectory", "");
                       folder = dir.IsEmpty() ? GetModuleDir() : dir.Left(259);
                   });
    return folder;
}

// The padded number is split in two: the last eight characters are the block to encode, the first
// eight the key. "1234567890" becomes "0000001234567890", giving key "00000012" and block
// "34567890". Numbers that agree in their first 16 characters share a name, and null counts as an
// empty number.
CString GetUserProfileBaseName(const char* customerNo)
{
    char number[32] = {};
    snprintf(number, sizeof number, "%s", customerNo ? customerNo : "");
    number[16] = 0;
    strpadl(number, 16, '0');
    char block[17] = {};
    memcpy(block, number + 8, 8);
    char key[9] = {};
    memcpy(key, number, 8);
    // Encodes in place, which is why block has room for 16 letters and a zero although only eight
    // bytes go in.
    EncodeFileName(key, block);
    return CString(block);
}

CString GetUserProfilePath(const char* customerNo)
{
    CString path;
    path.Format("%s/%s.ini", (const char*)GetWorkingDir(),
                (const char*)GetUserProfileBaseName(customerNo));
    return path;
}

CString GetTempProfilePath()
{
    static std::once_flag once;
    static CString path;
    std::call_once(once, []
                   {
                       char id[16] = {};
                       // Padding guarantees the eight characters copied below: process 4321 gives
                       // "00004321", used as both key text and block.
                       snprintf(id, sizeof id, "%08d", (int)GetCurrentProcessId());
                       char block[17] = {};
                       memcpy(block, id, 8);
                       EncodeFileName(id, block);
                       char folder[1024] = {};
                       DWORD n = GetTempPath(sizeof folder, folder);
                       // The path then stays empty for good, as call_once does not run again, and
                       // WriteTempProfile returns FALSE.
                       if (n == 0 || n >= sizeof folder)
                           return;
                       path = CString(folder) + block + ".tmp";
                   });
    return path;
}

BOOL WriteTempProfile(const char* text, int length)
{
    CString path = GetTempProfilePath();
    if (path.IsEmpty() || !text || length < 0)
        return FALSE;
    // A new file every time: whatever stands at the name goes first, and the
    // new one is made exclusively, never through a link planted there.
    DeleteFile(path);
    // Only its owner may read it: it holds the user's settings.
    PSECURITY_DESCRIPTOR ownerOnly = nullptr;
    // The list is protected from inherited entries and grants full access to the owner alone.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptor("D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                             &ownerOnly, nullptr))
        return FALSE;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), ownerOnly, FALSE};
    // CREATE_NEW fails if a file has reappeared at the name since the deletion. Share mode 0 keeps
    // others from opening it while it is written.
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, &security, CREATE_NEW, 0, nullptr);
    LocalFree(ownerOnly);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // A short write counts as a failure, so a partial profile is not left behind.
    BOOL ok = WriteFile(file, text, (DWORD)length, &written, nullptr) && written == (DWORD)length;
    // Closed before the deletion below, since the open handle does not share delete access.
    CloseHandle(file);
    if (!ok)
        DeleteFile(path);
    return ok;
}

// Empty when neither the setting nor the string resource supplies a title.
CString GetProgramTitle()
{
    CString title = ReadConfigure("SYSTEM", "TITLE", "");
    if (title.IsEmpty())
    {
        char text[256] = {};
        if (LoadString(AfxGetResourceHandle(), 128, text, sizeof text) > 0)
            title = text;
    }
    return title;
}

// With ';' as separator, "a;b;" gives "a", "b" and an empty last piece.
void SplitAtChar(const char* text, char separator, CStringArray& pieces)
{
    pieces.RemoveAll();
    if (!text || !*text || strcmp(text, "(null)") == 0)
        return;
    CString rest(text);
    // CString::Find steps over double-byte characters, so a trail byte that
    // equals the separator never splits.
    for (;;)
    {
        int at = rest.Find(separator);
        if (at < 0)
            break;
        pieces.Add(rest.Left(at));
        rest = rest.Mid(at + 1);
    }
    pieces.Add(rest);
}

BOOL FileExists(const char* pattern)
{
    if (!pattern || !*pattern)
        return FALSE;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL found = FALSE;
    // Folders that match are passed over until a file turns up, so "*" in a folder holding only
    // subfolders gives FALSE.
    do
        found = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    while (!found && FindNextFile(search, &data));
    FindClose(search);
    return found;
}

