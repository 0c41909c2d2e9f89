#include "app/BackgroundCycle.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"
#include "app/TradeApp.h"

namespace
{
const UINT kLockCommand = 32819;
const LONG kFunds = 0x4, kProducts = 0x10;
} // namespace

CBackgroundCycle::CBackgroundCycle(const Host& host) : m_host(host)
{
    now = [] { return GetMilliseconds(); };
    sleep = [this](int ms)
    {
        for (int waited = 0; waited < ms && !m_stop.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
}

CBackgroundCycle::~CBackgroundCycle()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CBackgroundCycle::Start()
{
    if (m_thread.joinable())
        return;
    m_running = 1;
    m_thread = std::thread([this] { Run(); });
}

BOOL CBackgroundCycle::Stop(int ms)
{
    m_stop = true;
    for (int waited = 0; m_running.load() && waited < ms; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_running.load())
        return FALSE;
    if (m_thread.joinable())
        m_thread.join();
    return TRUE;
}

void CBackgroundCycle::Post(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!m_stop.load() && m_host.hMainWnd)
        ::PostMessage(m_host.hMainWnd, msg, wp, lp);
}

void CBackgroundCycle::SetUp()
{
    g_nCurrentSessionRow = kNoSessionYet;
    QueryServerTime();
    m_nPreviousTick = now();
}

void CBackgroundCycle::Run()
{
    SetUp();
    while (!m_stop.load())
        RunPass();
    m_running = 0;
}

void CBackgroundCycle::QueryServerTime()
{
    if (!g_pSession)
        return;
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(101002);
    r->SendAndWait();
    if (r->NextRow() && r->GetLong(507) > 0)
    {
        g_nServerDate = r->GetLong(578);
        CString clock = r->GetString(1219).Left(127);
        int h = 0, m = 0, s = 0;
        if (sscanf(clock, "%d:%d:%d", &h, &m, &s) >= 1)
        {
            time_t t = time(nullptr);
            struct tm parts{};
            localtime_r(&t, &parts);
            parts.tm_hour = h;
            parts.tm_min = m;
            parts.tm_sec = s;
            parts.tm_isdst = -1;
            time_t server = mktime(&parts);
            if (server != (time_t)-1)
                g_nClockOffset = (LONG)(t - server);
        }
    }
    CFixRequest::Release(r);
}

BOOL CBackgroundCycle::ReloadProducts()
{
    CFixRecord table;
    table.Create(g_hdrProducts);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(106001);
    r->SetLong(9020, 1);
    r->SetLong(988, 1);
    r->SendAndWait();
    BOOL answered = r->IsAnswered();
    int refused = 0;
    while (answered && r->NextRow())
    {
        if (r->GetLong(507) < 0)
        {
            ++refused;
            continue;
        }
        int row = table.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
        {
            answered = FALSE;
            break;
        }
        r->CopyRowTo(&table, row);
    }
    CFixRequest::Release(r);
    // A failed, refused or cut-short answer keeps the products we have; a
    // quote that names a product the table lacks asks again.
    if (!answered || table.GetCount() == 0 || m_stop.load())
    {
        m_host.pDataFlags->fetch_and(~kProducts);
        return FALSE;
    }
    (void)refused;
    CMemRecord* set = table.GetMemRecord();
    if (g_nExtOrderMode > 0)
        set->Sort(table.FindIndex(1410), false, 0, -1);
    else
        set->Sort(table.FindIndex(2007), true, 0, -1);
    int n = table.GetCount();
    for (int row = 0; row < n && !m_stop.load(); ++row)
    {
        CString code = table.Get(2007, row);
        if (!g_strDeliveryTime.IsEmpty())
        {
            int at = g_recDeliveryDates.Find(2007, code);
            if (at >= 0)
                table.Set(1526, (const char*)g_recDeliveryDates.Get(1526, at), row);
            continue;
        }
        CFixRequest* d = CFixRequest::Create(g_pSession);
        d->SetFunction(6994);
        d->SetString(2007, code);
        d->SendAndWait();
        if (d->NextRow() && d->GetLong(507) >= 0)
        {
            table.Set(1526, (const char*)d->GetString(1526), row);
            table.Set(1605, (const char*)d->GetString(1605), row);
            table.Set(1722, (const char*)d->GetString(1722), row);
        }
        CFixRequest::Release(d);
    }
    if (m_stop.load())
        return FALSE;
    g_recProducts = table;
    m_host.pDataFlags->fetch_and(~kProducts);
    m_nLastFullRefresh = 0;
    if (m_host.broadcast)
        m_host.broadcast(WM_DATA_CHANGED, kProducts, 0);
    return TRUE;
}

BOOL CBackgroundCycle::RefreshQuotesIfDue()
{
    LONG t = now();
    LONG interval = *m_host.pQuoteRefreshMs;
    BOOL worked = FALSE;
    if (g_nCurrentSessionRow >= 0 && interval > 0 && g_recProducts.GetCount() > 0)
    {
        int row = g_recProducts.Find(2007, g_strCurrentCode);
        if (row >= 0 && (DWORD)(t - g_recProducts.GetLong(1739, row)) >= (DWORD)interval)
        {
            RefreshProductQuote(row, g_pSession);
            Post(WM_DATA_CHANGED, 0x20, row);
            if (m_host.broadcast && !m_stop.load())
                m_host.broadcast(WM_DATA_REFRESH, 3, 0);
            worked = TRUE;
        }
    }
    if (m_nLastFullRefresh == 0 ||
        (g_nCurrentSessionRow >= 0 && interval > 0 && (DWORD)(t - m_nLastFullRefresh) >= (DWORD)interval))
    {
        RefreshChangedQuotes(g_pSession, m_nLastFullRefresh == 0);
        m_nLastFullRefresh = t ? t : 1;
        worked = TRUE;
    }
    return worked;
}

void CBackgroundCycle::PublishConnState()
{
    LONG state = !g_pSession ? -1 : g_pSession->IsOffline() ? 0 : 1;
    g_nConnState = state;
    if (state != m_nLastConnState)
    {
        m_nLastConnState = state;
        Post(WM_TRADE_COMMAND, 24, state);
    }
}

void CBackgroundCycle::AccountIdle()
{
    LONG t = now();
    if (!m_bLockPending.load())
    {
        InterlockedExchangeAdd(&g_nIdleMs, t - m_nPreviousTick);
        LONG lock = *m_host.pAutoLockSeconds;
        if (lock > 0 && g_nIdleMs / 1000 >= lock)
        {
            m_bLockPending = 1;
            InterlockedExchange(&g_nIdleMs, 0);
            Post(WM_COMMAND, kLockCommand, 0);
        }
    }
    m_nPreviousTick = t;
}

BOOL CBackgroundCycle::RunPass()
{
    BOOL worked = FALSE;
    if (g_nConnState == 1)
    {
        if (m_host.pDataFlags->load() & kProducts)
            worked = ReloadProducts();
        if (!worked && g_nConnState == 1 && (m_host.pDataFlags->load() & kFunds))
        {
            m_host.pDataFlags->fetch_and(~kFunds);
            LoadFunds(g_pSession, GetCurrentCustomerNo());
            Post(WM_DATA_CHANGED, 0x10000000, 4);
            worked = TRUE;
        }
    }
    if (!worked)
    {
        LONG row = GetTradingSession(g_strCurrentCode, 0);
        if (row != g_nCurrentSessionRow)
        {
            g_nCurrentSessionRow = row;
            Post(WM_TRADE_COMMAND, 26, row);
        }
        if (g_nConnState == 1 && g_pSession)
            worked = RefreshQuotesIfDue();
        if (!worked)
            sleep(50);
    }
    PublishConnState();
    if (g_nConnState != -1)
        AccountIdle();
    return worked;
}
