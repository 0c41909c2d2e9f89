// The interactive updater: lists what the server offers to update, and on
// 升 级 downloads the files one by one on a worker thread, checks each
// against the publisher's signature and writes it into the program folder
// by write-then-rename (a file that cannot be replaced goes to CACHE and is
// swapped in at the end, the old one kept in BACKUP). After success it asks
// for a restart. The workers reach the dialog only by posting; every
// failure is reported once, by the UI thread, and ends the run.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/ui/Afx.h"
#include "records/FixRecord.h"

// Set when an update asked for the program to start again once the main
// window has closed.
extern volatile LONG g_bRestartAfterClose;

// The name a replaced file gets in BACKUP: base, ".v" and its version
// (blanks removed, ',' made '.') when it has a version resource, else base,
// '.' and its write time "%Y%m%d %H%M%S"; then '.' and the extension.
CString MakeBackupName(const char* name, const char* folder);
// folder/sub exists as a folder afterwards (made when missing).
BOOL EnsureSubfolder(const char* folder, const char* sub);
// Swaps each cached file in: the old one is moved to BACKUP under its
// backup name and the cached copy takes its place. A file that cannot be
// moved away, or whose copy fails (the old one is then moved back and the
// cached copy kept), stops the swap with *failedPath set to folder/name.
BOOL SwapInCachedFiles(const char* folder, const CStringArray& names, CString* failedPath);

class CUpgradeDlg : public CDialog
{
public:
    explicit CUpgradeDlg(CWnd* parent = nullptr);
    ~CUpgradeDlg() override;

    enum : LONG
    {
        FLAG_FAILED = 0x02,
        FLAG_RESTART = 0x04,
        FLAG_RUNNING = 0x10000000,
        FLAG_STOP = 0x20000000,
    };

    CProgressCtrl m_progress;
    // The program folder, without a trailing separator (the program file's
    // unless set before the dialog runs).
    CString m_strFolder;
    CString m_strCaption;
    CFixRecord m_list;
    std::atomic<LONG> m_nFlags{0};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ListThread();
    void DownloadThread();
    // Downloads, checks and writes one file; FALSE with the failure's text.
    BOOL InstallFile(int row, CStringArray& cached, CString* failure);
    void OnListDone();
    void OnDownloadDone();
    void Join();

    std::thread m_worker;
    std::mutex m_lock;
    CString m_strFailure; // under m_lock
    CString m_strFileText; // under m_lock
};
