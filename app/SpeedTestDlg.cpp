/*
 * Measures how long a TCP connection to each server address takes and offers the fastest. OnRetest
 * starts one worker thread that goes through the rows, writes its results into m_result and posts
 * WM_DATA_CHANGED; the UI thread then refreshes the grid and selects the best row. The worker also
 * keeps the best address in m_strAddress, which OK replaces with the first address of the active
 * row. Every way out goes through StopWorker, since the worker uses the dialog's members until it
 * ends.
 */
#include "app/SpeedTestDlg.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/ConnectResource.h"
#include "platform/core/SocketEvents.h"
#include "records/StringFunc.h"
#include "session/Milliseconds.h"
#include "session/ProgramState.h"
#include "session/ServerList.h"

namespace
{
// The ids are those used with Set and Get; 550 holds the row's address list, which the worker and
// OnOK read. The entry with id 0 ends the table.
const tagFIXHEADERINFO kColumns[] = {
    {9003, "服务器名称", "C64", 0}, {788, "可用/接入点", "C16", 2}, {829, "状态", "C16", 0},
    {1219, "速度(ms)", "C16", 2},   {100, "color", "N1", 0},        {550, "ADDREX", "C256", 0},
    {0, "", "", 0},
};

// wParam of the worker's WM_DATA_CHANGED when the run has ended.
const WPARAM kRunEnded = 1;

// The text before the first ';'.
CString FirstOf(const CString& list)
{
    int semi = list.Find(';');
    return semi < 0 ? list : list.Left(semi);
}
} // namespace

CSpeedTestDlg::CSpeedTestDlg(CWnd* parent) : CDialog(IDD_SPEEDTEST, parent) {}

// Destroying a std::thread that is still joinable would terminate the program.
CSpeedTestDlg::~CSpeedTestDlg() { StopWorker(); }

void CSpeedTestDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SPEEDTEST_GRID, m_grid);
}

BOOL CSpeedTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_grid.SetCtrlExStyle(0x40);
    m_result.Create(kColumns);
    for (int i = 0; i < m_arrServers.GetSize(); ++i)
    {
        CString name, addresses;
        SplitServerEntry(m_arrServers, i, name, addresses);
        m_result.GetMemRecord()->Append();
        m_result.Set(9003, name);
        m_result.Set(550, addresses);
    }
    m_grid.SetRecord(&m_result, nullptr);
    // Posted, so the first test starts from the message loop after initialisation. The high word
    // is 0, which equals BN_CLICKED, so OnCommand treats it as a click.
    PostMessage(WM_COMMAND, IDC_SPEEDTEST_RETEST);
    return TRUE;
}

void CSpeedTestDlg::OnRetest()
{
    if (m_bRunning)
        return;
    // A finished thread stays joinable until joined, and assigning a new thread over it would
    // terminate the program.
    if (m_worker.joinable())
        m_worker.join(); // a run that has ended
    for (int i = 0; i < m_result.GetCount(); ++i)
    {
        m_result.Set(829, "", i);
        m_result.Set(1219, "", i);
        m_result.Set(788, "", i);
    }
    m_grid.Refresh();
    GetDlgItem(IDC_SPEEDTEST_RETEST)->EnableWindow(FALSE);
    m_dwFlags = 0;
    m_nBestRow = -1;
    // Set before the thread starts; set afterwards, it could overwrite the false of a run that had
    // already ended and block every later test.
    m_bRunning = true;
    m_worker = std::thread([this] { TestThread(); });
}

void CSpeedTestDlg::StopWorker()
{
    // The worker checks the flag about every 300 ms while a connection is pending, so the join can
    // hold up the UI thread briefly. The worker must post its messages, not send them: a sent one
    // would wait for this blocked thread.
    m_dwFlags |= kStop;
    if (m_worker.joinable())
        m_worker.join();
}

void CSpeedTestDlg::OnOK()
{
    // The choice is taken once the worker has ended, so nothing it writes
    // afterwards can replace it.
    StopWorker();
    // With no active row, the address found by the worker stands.
    int row = m_grid.GetActiveItem();
    if (row >= 0 && row < m_result.GetCount())
        m_strAddress = FirstOf(m_result.Get(550, row));
    EndDialog(IDOK);
}

void CSpeedTestDlg::OnCancel()
{
    StopWorker();
    EndDialog(IDCANCEL);
}

BOOL CSpeedTestDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    if (LOWORD(wp) == IDC_SPEEDTEST_RETEST && HIWORD(wp) == BN_CLICKED)
    {
        OnRetest();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

BOOL CSpeedTestDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result)
{
    const NMHDR* hdr = (const NMHDR*)lp;
    if (hdr && hdr->idFrom == IDC_SPEEDTEST_GRID && hdr->code == (UINT)NM_DBLCLK)
    {
        // Posted, so the dialog closes after the grid has finished handling the double click.
        PostMessage(WM_COMMAND, IDOK);
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wp, lp, result);
}

LRESULT CSpeedTestDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DATA_CHANGED && m_grid.m_hWnd)
    {
        // Read once, because the worker may change it between the test and its use; -1 means no
        // connection has succeeded yet.
        int best = m_nBestRow;
        if (best >= 0 && best != m_grid.GetActiveItem())
            m_grid.SetActiveItem(best);
        m_grid.Refresh();
        // If a new run has begun before this message arrives, the button stays disabled.
        if (wp == kRunEnded && !m_bRunning)
            GetDlgItem(IDC_SPEEDTEST_RETEST)->EnableWindow(TRUE);
    }
    return CDialog::WindowProc(msg, wp, lp);
}

void CSpeedTestDlg::TestThread()
{
    HWND dialog = m_hWnd;
    auto stopped = [this] { return (m_dwFlags & kStop) != 0; };
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    WSAEVENT event = WSACreateEvent();
    LONG best = 0;
    for (int i = 0; i < m_result.GetCount() && !stopped(); ++i)
    {
        m_result.Set(829, "正在测试", i);
        ::PostMessage(dialog, WM_DATA_CHANGED, 0, 0);
        char list[1024] = {};
        strncpy(list, m_result.Get(550, i), sizeof list - 1);
        int successes = 0, attempts = 0;
        LONG total = 0;
        for (int j = 0; !stopped(); ++j)
        {
            char address[128] = {};
            // The first empty piece ends the row, so addresses behind a doubled ';' are not
            // tested.
            GetSubString(list, ';', j, address, sizeof address);
            if (!address[0])
                break;
            CString text(address);
            int separator = text.ReverseFind('@');
            if (separator < 0)
                separator = text.ReverseFind(',');
            if (separator < 0)
                continue;
            // For "HOST@7000/tcp" atoi stops at the '/' and gives 7000.
            int port = atoi(text.Mid(separator + 1));
            DWORD host = NetParseDottedIPv4(text.Left(separator));
            // Only dotted IPv4 addresses are tested. Others are not counted as attempts, so a row
            // holding nothing else shows "0/0" and a failed state.
            if (host == INADDR_NONE_VALUE)
                continue;
            ++attempts;
            SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
            if (s == INVALID_SOCKET)
                break;
            // This also makes the socket non-blocking: WSAConnect returns at once, WSAEWOULDBLOCK
            // is its normal answer, and the outcome arrives through the event.
            WSAEventSelect(s, event, FD_CONNECT | FD_CLOSE);
            SOCKADDR_IN to{};
            to.sin_family = AF_INET;
            to.sin_port = htons((u_short)port);
            to.sin_addr.s_addr = htonl(host);
            if (WSAConnect(s, (const SOCKADDR*)&to, sizeof to, nullptr, nullptr, nullptr, nullptr) != 0 &&
                WSAGetLastError() != WSAEWOULDBLOCK)
            {
                closesocket(s);
                continue;
            }
            LONG t0 = GetMilliseconds();
            bool endRow = false;
            // The 300 ms are only the interval for checking the stop flag; the wait goes on until
            // the connection succeeds or fails.
            while (WSAWaitForMultipleEvents(1, &event, FALSE, 300, FALSE) == WSA_WAIT_TIMEOUT)
            {
                if (stopped())
                {
                    endRow = true;
                    break;
                }
            }
            WSANETWORKEVENTS events{};
            // A refused connection signals the event as well, so the error code decides.
            if (!endRow && WSAEnumNetworkEvents(s, event, &events) == 0 && (events.lNetworkEvents & FD_CONNECT) &&
                events.iErrorCode[FD_CONNECT_BIT] == 0)
            {
                ++successes;
                LONG dt = GetMilliseconds() - t0;
                // At least 1, because 0 in best means that nothing was measured yet.
                if (dt < 1)
                    dt = 1;
                total += dt;
                // Once stop is set nothing replaces the choice any more.
                if ((best == 0 || dt < best) && !stopped())
                {
                    best = dt;
                    {
                        std::lock_guard<std::mutex> hold(m_lock);
                        m_strAddress = address;
                    }
                    m_nBestRow = i;
                }
                NetShutdown(s);
            }
            // The one event serves all sockets in turn: it is detached and reset so that a
            // leftover signal cannot end the next wait early.
            WSAEventSelect(s, event, 0);
            WSAResetEvent(event);
            closesocket(s);
            if (endRow)
                break;
        }
        CString count;
        count.Format("%d/%d", successes, attempts);
        m_result.Set(788, count, i);
        if (successes > 0)
        {
            CString speed;
            // The mean in whole milliseconds: 20 and 31 give 51 / 2 = 25.
            speed.Format("%d", (int)(total / successes));
            m_result.Set(829, "连接成功", i);
            m_result.Set(1219, speed, i);
        }
        else
        {
            m_result.Set(829, "连接失败", i);
            m_result.Set(1219, "", i);
        }
        if (stopped())
            break;
        ::PostMessage(dialog, WM_DATA_CHANGED, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    WSACloseEvent(event);
    WSACleanup();
    m_dwFlags = 0;
    // Cleared before the last message is posted, as WindowProc enables the button only when it
    // reads false here.
    m_bRunning = false;
    ::PostMessage(dialog, WM_DATA_CHANGED, kRunEnded, 0);
}
