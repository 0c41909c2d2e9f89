// The connection speed test: opens a plain TCP connection to every address
// of every server entry on a worker thread, shows per entry how many
// connected and their average connect time, and hands the opener one
// address: the first address of the row active when 选择 is pressed (the
// fastest connection's row unless the user picked another).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "controls/GridCtrl.h"
#include "platform/ui/Afx.h"
#include "records/FixRecord.h"

class CSpeedTestDlg : public CDialog
{
public:
    explicit CSpeedTestDlg(CWnd* parent = nullptr);
    ~CSpeedTestDlg() override;

    CGridCtrl m_grid;
    // Filled by the opener: "name,address;address...".
    CStringArray m_arrServers;
    // The result; read by the opener after the dialog has closed.
    CString m_strAddress;
    CFixRecord m_result;

    // Stop requested.
    static constexpr LONG kStop = 0x01;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void OnRetest();
    void StopWorker();
    void TestThread();

    std::thread m_worker;
    std::atomic<bool> m_bRunning{false};
    std::atomic<LONG> m_dwFlags{0};
    // The row of the fastest connection so far (-1 none); the UI thread
    // makes it the grid's active row.
    std::atomic<int> m_nBestRow{-1};
    std::mutex m_lock; // guards m_strAddress while the worker runs
};
