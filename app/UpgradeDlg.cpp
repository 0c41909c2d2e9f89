/*
 * Runs an update from a dialog: one worker thread fetches the list of offered files, and after OK
 * a second one downloads, checks and installs them row by row. Each worker clears FLAG_RUNNING and
 * posts WM_DATA_CHANGED as it ends, and the UI thread joins it before using its results. Files
 * that cannot be written in place wait in CACHE and are swapped in after the last row. m_nFlags is
 * the atomic state shared by both sides, and m_lock guards the two texts passed to the UI. A
 * successful run leaves through OnCancel with FLAG_RESTART set.
 */
#include "app/UpgradeDlg.h"

#include <string>

#include "app/SettingsResource.h"
#include "app/UpgradeFiles.h"
#include "platform/core/File.h"
#include "platform/core/FileFind.h"
#include "platform/core/FileTime.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

volatile LONG g_bRestartAfterClose = 0;

namespace
{
// The dialog's worker reports (WM_DATA_CHANGED with this wParam; lParam 0
// the list is in, 1 the download run has ended).
const WPARAM kWorkerReport = 0x10000000;
// The per-file text and the bar: wParam 1 shown (range 0..lParam), 0 hidden.
const UINT kShowFile = WM_APP + 0x51;
// The bar's position: lParam the bytes received.
const UINT kProgressPos = WM_APP + 0x52;

bool Exists(const char* path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

void EnsureParentFolder(const CString& path)
{
    int slash = path.ReverseFind('/');
    if (slash > 0)
        CreateFolderPath(std::string((const char*)path, slash), false);
}

// The file's bytes written beside it and renamed over it.
BOOL WriteWhole(const CString& path, const std::vector<char>& data)
{
    EnsureParentFolder(path);
    return ReplaceFileContents((const char*)path, data.data(), data.size(), 0644);
}
} // namespace

CString MakeBackupName(const char* name, const char* folder)
{
    CString base(name), ext;
    int dot = base.ReverseFind('.');
    // A dot in first place starts no extension: ".cfg" stays whole as the base.
    if (dot > 0)
    {
        ext = base.Mid(dot + 1);
        base = base.Left(dot);
    }
    CString path;
    path.Format("%s/%s", folder, name);
    CString version, result;
    if (GetFileVersionStrings(path, nullptr, nullptr, &version))
    {
        version.Remove(' ');
        version.Replace(',', '.');
        result.Format("%s.v%s", (const char*)base, (const char*)version);
    }
    else
    {
        WIN32_FIND_DATA data{};
        FILETIME local{};
        SYSTEMTIME st{};
        HANDLE find = FindFirstFile(path, &data);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        result.Format("%s.%04d%02d%02d %02d%02d%02d", (const char*)base, st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond);
    }
    if (!ext.IsEmpty())
        result += "." + ext;
    return result;
}

BOOL EnsureSubfolder(const char* folder, const char* sub)
{
    CString path;
    path.Format("%s/%s", folder, sub);
    DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectory(path, nullptr);
    // The attributes are read again, so a plain file standing under that name yields FALSE.
    attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at the first failure; files swapped before it keep their new content, and their old
// versions stay in BACKUP.
BOOL SwapInCachedFiles(const char* folder, const CStringArray& names, CString* failedPath)
{
    EnsureSubfolder(folder, "BACKUP");
    for (int i = 0; i < names.GetSize(); ++i)
    {
        const CString& name = names[i];
        CString target = ResolveProgramFile(folder, name);
        CString cached;
        cached.Format("%s/CACHE/%s", folder, (const char*)name);
        CString backup;
        // Mid drops the folder and its '/': with folder "/app" and target "/app/Lib/Core.dll" it
        // starts at 5 and leaves "Lib/Core.dll", so the backup keeps the subfolder and the
        // spelling on disk.
        backup.Format("%s/BACKUP/%s", folder, (const char*)MakeBackupName(target.Mid((int)strlen(folder) + 1), folder));
        // Clears an older backup of the same name, so that the Exists(backup) test in the undo
        // step finds the file just moved and not a leftover.
        if (Exists(backup))
            DeleteFile(backup);
        EnsureParentFolder(backup);
        // A missing target counts as moved: there is nothing to save, and the copy can go ahead.
        BOOL moved = !Exists(target) || MoveFile(target, backup);
        if (!moved || !CopyFile(cached, target, FALSE))
        {
            // The old file goes back where it was; the cached copy stays.
            if (moved && Exists(backup))
                MoveFileEx(backup, target, MOVEFILE_REPLACE_EXISTING);
            failedPath->Format("%s/%s", folder, (const char*)name);
            return FALSE;
        }
        DeleteFile(cached);
    }
    return TRUE;
}

CUpgradeDlg::CUpgradeDlg(CWnd* parent) : CDialog(IDD_UPGRADE, parent) {}

CUpgradeDlg::~CUpgradeDlg()
{
    m_nFlags |= FLAG_STOP;
    Join();
}

// Assigning to or destroying a joinable std::thread terminates the program, so this must run
// before a new worker starts and before the dialog is destroyed. It blocks the caller, but the
// workers post to the window instead of sending, so they do not wait for the UI thread to handle a
// message.
void CUpgradeDlg::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CUpgradeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UPGRADE_PROGRESS, m_progress);
}

BOOL CUpgradeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strCaption = "在级升级";
    if (m_strFolder.IsEmpty())
        m_strFolder = GetModuleDir();
    m_nFlags = 0;
    m_progress.ShowWindow(SW_HIDE);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    SetDlgItemText(IDC_UPGRADE_STATUS, "检查文件升级信息");
    Join();
    // Set before the thread starts; set afterwards, it could land after the worker had cleared it,
    // and the dialog would look busy for good.
    m_nFlags |= FLAG_RUNNING;
    m_worker = std::thread([this] { ListThread(); });
    return TRUE;
}

// Fills m_list on the worker thread; the UI thread reads it after the join in OnListDone.
void CUpgradeDlg::ListThread()
{
    QueryUpgradeList(g_pSession, &m_list, m_strFolder);
    m_nFlags &= ~FLAG_RUNNING;
    ::PostMessage(m_hWnd, WM_DATA_CHANGED, kWorkerReport, 0);
}

void CUpgradeDlg::OnListDone()
{
    Join();
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    int count = m_list.GetCount();
    if (count <= 0)
    {
        SetDlgItemText(IDC_UPGRADE_STATUS, "没有发现可升级的更新程序。");
        return;
    }
    CString text;
    text.Format("共(%d)个可升级项，点击[升级]开始下载文件。", count);
    SetDlgItemText(IDC_UPGRADE_STATUS, text);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

// Does not call the base class, which would close the dialog. IDOK is not enabled again after the
// run, so a failed or stopped run leaves closing the dialog as the next step.
void CUpgradeDlg::OnOK()
{
    if (m_nFlags.load() & FLAG_RUNNING)
        return;
    Join();
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_progress.ShowWindow(SW_SHOW);
    m_nFlags &= ~FLAG_FAILED;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_strFailure.Empty();
    }
    m_nFlags |= FLAG_RUNNING;
    m_worker = std::thread([this] { DownloadThread(); });
}

// While a worker runs this requests a stop and leaves the dialog open; a later call, with
// FLAG_RUNNING cleared, closes it.
void CUpgradeDlg::OnCancel()
{
    if (m_nFlags.load() & FLAG_RUNNING)
    {
        // Takes effect before the next file.
        m_nFlags |= FLAG_STOP;
        return;
    }
    Join();
    if (m_nFlags.load() & FLAG_RESTART)
    {
        ::PostQuitMessage(0);
        g_bRestartAfterClose = 1;
    }
    EndDialog(IDCANCEL);
}

// The order matters: the name is checked before any request, the signature before any write. The
// listed name goes into requests and messages, the normalised one into local paths.
BOOL CUpgradeDlg::InstallFile(int row, CStringArray& cached, CString* failure)
{
    CString name = m_list.Get(1812, row);
    CString word = m_list.Get(1509, row);
    CString relative;
    if (!NormaliseUpgradeName(name, &relative))
    {
        failure->Format("创建本地文件失败(%s)", (const char*)name);
        return FALSE;
    }
    tagUPGRADEDOWNLOAD d;
    HWND self = m_hWnd;
    bool shown = false;
    // The callback runs on this worker thread. Its first call, (announced, 0), stores the text and
    // then posts kShowFile, so the bar's range is set before the first position arrives.
    int result = FetchUpgradeFile(g_pSession, name, word, &d,
                                  [&](LONG announced, LONG received)
                                  {
                                      if (!shown)
                                      {
                                          {
                                              std::lock_guard<std::mutex> hold(m_lock);
                                              m_strFileText.Format("正在下载文件 %s . . .", (const char*)name);
                                          }
                                          ::PostMessage(self, kShowFile, 1, announced);
                                          shown = true;
                                      }
                                      ::PostMessage(self, kProgressPos, 0, received);
                                  });
    ::PostMessage(self, kShowFile, 0, 0);
    switch (result)
    {
    case UPGRADE_OK:
        break;
    case UPGRADE_REFUSED:
    case UPGRADE_SHORT:
    case UPGRADE_BAD_SIZE:
        failure->Format("下载文件(%s)失败[%s]", (const char*)name, (const char*)d.strText);
        return FALSE;
    case UPGRADE_NO_MEMORY:
        *failure = "分配内存失败";
        return FALSE;
    case UPGRADE_BAD_COMPRESSION:
        failure->Format("系统暂时不能处理[%li]类型的文件压缩方式!\n请与中心联系.", (long)d.nCompression);
        return FALSE;
    case UPGRADE_INFLATE_FAILED:
        failure->Format("更新失败\n解压文件%s失败", (const char*)name);
        return FALSE;
    case UPGRADE_INFLATE_LENGTH:
        failure->Format("更新失败\n解压%s长度异常", (const char*)name);
        return FALSE;
    default: // no answer at all: the request's own text (a time-out, a broken link)
        *failure = d.strText;
        return FALSE;
    }
    // Nothing of a file is written before its signature has been checked.
    int signature = CheckUpgradeSignature(g_pSession, name, word, m_strFolder, d.data.data(), d.data.size());
    if (signature != UPGRADE_SIGNED)
    {
        *failure = UpgradeSignatureText(signature, name);
        return FALSE;
    }
    // Listed names are upper-cased; resolving lets "LIB/CORE.DLL" replace an existing
    // "Lib/Core.dll" and not land beside it.
    CString target = ResolveProgramFile(m_strFolder, relative);
    CString written = target;
    if (!WriteWhole(target, d.data))
    {
        // In the way (a folder of that name, a folder that cannot be written):
        // kept in CACHE and swapped in once every file is here.
        written.Format("%s/CACHE/%s", (const char*)m_strFolder, (const char*)relative);
        if (!WriteWhole(written, d.data))
        {
            failure->Format("创建本地文件失败(%s)", (const char*)name);
            return FALSE;
        }
        cached.Add(relative);
    }
    // QueryUpgradeList compares this time on a later run; a file carrying the offered time is not
    // older and is not listed again.
    ApplyFileWriteTime(written, d.strWriteTime);
    return TRUE;
}

void CUpgradeDlg::DownloadThread()
{
    EnsureSubfolder(m_strFolder, "CACHE");
    CStringArray cached;
    CString failure;
    bool failed = false;
    for (int row = 0; row < m_list.GetCount() && !(m_nFlags.load() & FLAG_STOP); ++row)
        if (!InstallFile(row, cached, &failure))
        {
            failed = true;
            break;
        }
    if (!failed && !(m_nFlags.load() & FLAG_STOP) && cached.GetSize() > 0)
    {
        CString path;
        if (!SwapInCachedFiles(m_strFolder, cached, &path))
        {
            failure.Format("更新文件%s失败!", (const char*)path);
            failed = true;
        }
    }
    // A stop by itself counts as failed but leaves the text empty, so OnDownloadDone shows no
    // message and asks for no restart.
    if (failed || (m_nFlags.load() & FLAG_STOP))
        m_nFlags |= FLAG_FAILED;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_strFailure = failure;
    }
    // Cleared after the text is stored and before the post, so the report's handler finds the text
    // in place and OnCancel can close the dialog.
    m_nFlags &= ~FLAG_RUNNING;
    ::PostMessage(m_hWnd, WM_DATA_CHANGED, kWorkerReport, 1);
}

void CUpgradeDlg::OnDownloadDone()
{
    Join();
    CString failure;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        failure = m_strFailure;
    }
    if (!failure.IsEmpty())
        MessageBox(failure, m_strCaption, MB_ICONEXCLAMATION);
    // The flag decides and not the text, since a failed run can end with an empty text.
    if (m_nFlags.load() & FLAG_FAILED)
        return;
    MessageBox("程序升级成功，点[确认]重新运行。", m_strCaption, MB_ICONINFORMATION);
    m_nFlags |= FLAG_RESTART;
    // Posted, so this handler returns before OnCancel ends the dialog.
    PostMessage(WM_COMMAND, IDCANCEL);
}

LRESULT CUpgradeDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_DATA_CHANGED:
        if (wp == kWorkerReport && lp == 0)
            OnListDone();
        else if (wp == kWorkerReport && lp == 1)
            OnDownloadDone();
        return 0;
    case kShowFile:
        if (wp)
        {
            CString text;
            {
                // The lock covers the copy alone, so the worker is not held up while the control
                // is updated.
                std::lock_guard<std::mutex> hold(m_lock);
                text = m_strFileText;
            }
            SetDlgItemText(IDC_UPGRADE_FILETEXT, text);
            m_progress.SetRange32(0, (int)lp);
            m_progress.SetPos(0);
        }
        GetDlgItem(IDC_UPGRADE_FILETEXT)->ShowWindow(wp ? SW_SHOW : SW_HIDE);
        m_progress.ShowWindow(wp ? SW_SHOW : SW_HIDE);
        return 0;
    case kProgressPos:
        m_progress.SetPos((int)lp);
        return 0;
    default:
        return CDialog::WindowProc(msg, wp, lp);
    }
}
