/*
 * Takes the program from its settings files through the login to the main window and tidies up at
 * the end. InitInstance checks the profile and the alias file first, gathers their problems for
 * one message box, and then loads settings and creates the shared fonts. While the modal windows
 * run, PreTranslateMessage filters their messages. ExitInstance closes the session and removes the
 * fonts and the temporary profile.
 */
#include "app/TradeApp.h"

#include <cstring>
#include <vector>

#include "app/LoginDlg.h"
#include "app/MainTradeWnd.h"
#include "records/Configure.h"
#include "records/RandomMassFile.h"
#include "session/ExtendedProfile.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

std::atomic<LONG> g_nIdleMs{0};

namespace
{
// The conversion writes this block and the later step reads it back, so both must use the same
// number.
const DWORD kAliasBlock = 0xFFFF;

CString ProgramFile(const char* name)
{
    CString path;
    // No separator is added, so the folder must already end in one.
    path.Format("%s%s", AfxGetProgramFolder().c_str(), name);
    return path;
}

BOOL Exists(const char* path)
{
    DWORD a = GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the whole file when it is below limit bytes; FALSE otherwise.
BOOL ReadSmallFile(const char* path, DWORD limit, std::vector<char>& bytes)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD size = GetFileSize(file, nullptr);
    BOOL ok = FALSE;
    // The limit itself is refused: 0xFFFF admits at most 65,534 bytes. An empty file succeeds
    // without a read; a short read fails.
    if (size != INVALID_FILE_SIZE && size < limit)
    {
        bytes.resize(size);
        DWORD read = 0;
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

// The first two bytes of a container are its magic, "AR".
BOOL LooksLikeContainer(const std::vector<char>& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'A' && bytes[1] == 'R';
}
} // namespace

CTradeApp::CTradeApp() : CWinApp("Brindlecove") {}

CString CTradeApp::CheckProfileFile(const char* path)
{
    // A settings text holds no zero byte: a profile that does is damaged
    // and is kept aside, so that no setting written later overwrites it.
    CString problem;
    std::vector<char> bytes;
    if (!Exists(path))
        return problem;
    // A file of 16 MB or more is not read and is therefore treated like a damaged one.
    BOOL read = ReadSmallFile(path, 16 * 1024 * 1024, bytes);
    if (read && memchr(bytes.data(), 0, bytes.size()) == nullptr)
        return problem;
    CString aside = CString(path) + ".damaged";
    // Replaces a file put aside earlier. If the move fails, the profile stays in place and the
    // text says only that it cannot be read.
    if (MoveFileEx(path, aside, MOVEFILE_REPLACE_EXISTING))
        problem.Format("配置文件%s已损坏，无法读取，已另存为%s。", path, (const char*)aside);
    else
        problem.Format("配置文件%s无法读取。", path);
    return problem;
}

CString CTradeApp::ExtractAliasFile()
{
    CString problems;
    CString path = ProgramFile("tessamalias.dll");
    if (Exists(path) && !CRandomMassFile::IsRandomMassFile(path))
    {
        std::vector<char> bytes;
        if (ReadSmallFile(path, 0xFFFF, bytes))
        {
            // It has the magic but was not accepted as a container above, so it must not be
            // wrapped as if it were text.
            if (LooksLikeContainer(bytes))
            {
                CString aside = path + ".damaged";
                MoveFileEx(path, aside, MOVEFILE_REPLACE_EXISTING);
                problems.Format("别名文件%s已损坏，无法读取，已另存为%s。", (const char*)path, (const char*)aside);
                return problems;
            }
            if (!bytes.empty())
            {
                CRandomMassFile mass;
                mass.SetFilename(path);
                mass.WriteRandomMass(kAliasBlock, (const BYTE*)bytes.data(), (LONG)bytes.size());
                mass.Close();
            }
        }
    }
    // Asked again because the file may have become a container just above; at later starts only
    // this part has work to do.
    if (Exists(path) && CRandomMassFile::IsRandomMassFile(path))
    {
        CRandomMassFile mass;
        mass.SetFilename(path);
        CString text = mass.ReadRandomMass(kAliasBlock);
        mass.Close();
        if (!WriteTempProfile(text, text.GetLength()))
            problems.Format("无法写入临时配置文件%s。", (const char*)GetTempProfilePath());
    }
    return problems;
}

BOOL CTradeApp::InitInstance()
{
    CWinApp::InitInstance();
    SetProfileName("Brindlecove.INI");
    // SetProfileName comes first because the check works on m_pszProfileName. A damaged profile is
    // moved away before settings are read.
    m_strStartupProblems = CheckProfileFile(m_pszProfileName);
    CString alias = ExtractAliasFile();
    if (!alias.IsEmpty())
    {
        if (!m_strStartupProblems.IsEmpty())
            m_strStartupProblems += "\n";
        m_strStartupProblems += alias;
    }
    LoadExtendedProfile();
    if (g_bShowAnnouncement)
        CheckAnnouncementDay();
    // A font object must hold no handle when CreateFont is called. The negative height means
    // character height, without internal leading.
    g_fontHeading.DeleteObject();
    g_fontHeading.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "黑体");
    g_fontNumbers.DeleteObject();
    g_fontNumbers.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    g_nOrderMethod = ReadConfigInt("SYSTEM", "WTFS", g_nOrderMethod, 0, 0);
    if (!m_strStartupProblems.IsEmpty())
        ::MessageBox(nullptr, m_strStartupProblems, GetProgramTitle(), MB_ICONWARNING);
    if (RunLoginDialog() == IDOK)
        RunMainWindow();
    return FALSE;
}

INT_PTR CTradeApp::RunLoginDialog()
{
    CLoginDlg login;
    return login.DoModal();
}

void CTradeApp::RunMainWindow()
{
    CMainTradeWnd main;
    // Points to a local object, so it is cleared again before that object goes.
    m_pMainWnd = &main;
    main.DoModal();
    m_pMainWnd = nullptr;
}

BOOL CTradeApp::PreTranslateMessage(MSG* msg)
{
    switch (msg->message)
    {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        g_nIdleMs = 0;
        break;
    default:
        break;
    }
    CMainTradeWnd* main = g_pMainWnd;
    // Keys are routed only while the main window itself is active, so a dialog opened above it
    // keeps its own Esc and F5.
    if (main && main->m_hWnd && ::GetActiveWindow() == main->m_hWnd)
    {
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_F5))
        {
            if (main->m_pQuotePanel && main->m_pQuotePanel->m_hWnd)
            {
                // The answer is TRUE whatever the panel returns, so Esc does not reach the dialog
                // handling, where it would mean cancel. Without a panel both keys go to the base
                // class and are not tried as page hot keys.
                main->m_pQuotePanel->PreTranslateMessage(msg);
                return TRUE;
            }
        }
        else if (main->m_hPageAccel && ::TranslateAccelerator(main->m_hWnd, main->m_hPageAccel, msg))
            return TRUE;
    }
    return CWinApp::PreTranslateMessage(msg);
}

int CTradeApp::ExitInstance()
{
    if (g_pSession)
    {
        g_pSession->Close();
        delete g_pSession;
        g_pSession = nullptr;
    }
    g_fontHeading.DeleteObject();
    g_fontNumbers.DeleteObject();
    DeleteFile(GetTempProfilePath());
    return CWinApp::ExitInstance();
}
