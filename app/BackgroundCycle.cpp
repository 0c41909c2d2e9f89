/*
 * Runs the worker thread that does the program's periodic server work. Start launches Run, which
 * shows the announcement, calls SetUp once and then repeats RunPass until m_stop is set. A pass
 * does at most one kind of work, in the order products, funds, upgrade, quote reminders, quote
 * refresh, and sleeps briefly when there was none; it then publishes the connection state and
 * counts idle time. Results go into program-wide tables, and the window learns of them through
 * Post, which falls silent after a stop. Long loops test m_stop between requests so that Stop can
 * succeed within its bound.
 */
#include "app/BackgroundCycle.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"
#include "app/AutoUpgrade.h"
#include "app/TradeApp.h"
#include "platform/core/File.h"
#include "session/ProgramFolders.h"

namespace
{
// Bits of the shared word behind pDataFlags: a set bit asks for a reload, and this thread clears
// it. kProducts is also sent to the pages to say what changed.
const UINT kLockCommand = 32819;
const LONG kFunds = 0x4, kProducts = 0x10;
// A quoting code is checked again after this many seconds.
const int kRecheckSeconds = 60;

// The columns of today's orders that the quote check reads.
const tagFIXHEADERINFO kQuoteOrders[] = {
    {507, "RETURN", "N4", 0},    {2007, "ZQDM", "C8", 0},   {681, "WTH", "C16", 0},  {683, "WTLB", "N4", 0},
    {684, "WTSL", "N12", 0},     {528, "CJSL", "N12", 0},   {886, "CDSL", "N12", 0}, {750, "WTSJ", "C16", 0},
    {527, "CJSJ", "C16", 0},     {755, "CXBZ", "C1", 0},    {1204, "CXWTH", "C16", 0}, {0, "", "", 0},
};

// One side of the market maker's quote of a code.
struct QuoteSide
{
    CString number;
    int orderTime = 0, tradeTime = 0, cancelTime = 0;
    LONG quantity = 0, traded = 0, cancelled = 0;
    // A side is quoted once it holds an order number above zero; CheckQuotes also uses this to
    // keep the first match and pass over older ones.
    bool Quoted() const { return atol(number) > 0; }
};
} // namespace

CBackgroundCycle::CBackgroundCycle(const Host& host) : m_host(host)
{
    now = [] { return GetMilliseconds(); };
    timeOfDay = [] { return GetServerTimeOfDay(); };
    programFolder = GetModuleDir();
    char temp[1024] = {};
    DWORD n = GetTempPath(sizeof temp, temp);
    // A returned length that does not fit the buffer means no usable path was stored. The folder
    // then stays empty and the upgrade has no temporary copy to fall back on.
    if (n > 0 && n < sizeof temp)
        tempFolder = temp;
    char self[1024] = {};
    n = GetModuleFileName(nullptr, self, sizeof self);
    if (n > 0 && n < sizeof self)
    {
        mainProgram = self;
        // ReverseFind gives -1 when there is no slash, and Mid(0) then keeps the whole name.
        mainProgram = mainProgram.Mid(mainProgram.ReverseFind('/') + 1);
    }
    // Waits in slices of 10 ms, so the 50 ms pause of an empty pass ends soon after a stop.
    sleep = [this](int ms)
    {
        for (int waited = 0; waited < ms && !m_stop.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
}

CBackgroundCycle::~CBackgroundCycle()
{
    // Destroying a std::thread that is still joinable ends the program, so this waits without a
    // bound, also after a Stop that timed out.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CBackgroundCycle::Start()
{
    if (m_thread.joinable())
        return;
    // Set before the thread exists, so that a Stop called straight after Start waits in its
    // message-serving loop instead of going directly to the join.
    m_running = 1;
    m_thread = std::thread([this] { Run(); });
}

BOOL CBackgroundCycle::Stop(int ms)
{
    // Nothing in the cycle clears this flag again, so a thread started after a Stop would end at
    // once.
    m_stop = true;
    for (int waited = 0; m_running.load() && waited < ms; waited += 10)
    {
        // The cycle may be sending to the pages of this thread: serve that
        // send, or both threads wait for each other until the bound.
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_running.load())
        return FALSE;
    if (m_thread.joinable())
        m_thread.join();
    return TRUE;
}

void CBackgroundCycle::Post(UINT msg, WPARAM wp, LPARAM lp)
{
    // Posting does not wait for the window's thread, so it cannot take part in the deadlock that
    // Stop guards against for sent messages.
    if (!m_stop.load() && m_host.hMainWnd)
        ::PostMessage(m_host.hMainWnd, msg, wp, lp);
}

CString CBackgroundCycle::CurrentCode() const
{
    return m_host.currentCode ? m_host.currentCode() : g_strCurrentCode;
}

void CBackgroundCycle::Remind(const CString& text)
{
    if (m_stop.load() || !m_host.queueMessage)
        return;
    // The text is queued before the command is posted, so the command finds it there. Each text
    // gets one command.
    m_host.queueMessage(text);
    Post(WM_COMMAND, kShowReminderCommand, 0);
}

BOOL CBackgroundCycle::InstallSwitchOn()
{
    // Takes the number after the first semicolon: "0;1;5" gives 1 and turns the install on, while
    // "5;10" or a text without a semicolon leaves it off.
    const char* field = strchr(g_szParam0173, ';');
    return field && atol(field + 1) == 1;
}

// The order matters: the expiry check measures from the server date that QueryServerTime sets, and
// the tick is taken last so that the time spent here does not count as idle.
void CBackgroundCycle::SetUp()
{
    g_nCurrentSessionRow = kNoSessionYet;
    m_bInstallSwitch = InstallSwitchOn();
    m_bFirstPass = TRUE;
    QueryServerTime();
    if (g_nParam0611 == 1)
        CheckMarketMakingExpiry();
    m_nPreviousTick = now();
}

void CBackgroundCycle::Run()
{
    if (m_host.announce && !g_strInfoUrl.IsEmpty() && g_bShowAnnouncement && !m_stop.load())
        m_host.announce();
    // The window may have closed while the announcement was open.
    if (m_stop.load())
    {
        // Stop polls this word to learn that the thread is done, so both ways out of Run clear it
        // as their last act.
        m_running = 0;
        return;
    }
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
        // One number is enough: minutes and seconds missing from the text stay 0.
        if (sscanf(clock, "%d:%d:%d", &h, &m, &s) >= 1)
        {
            // The server's clock is put on the local date, and the offset is local time minus
            // server time: 10:00:05 here against "10:00:00" there gives 5. The value -1 for
            // tm_isdst lets mktime work out daylight saving itself.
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

// Each date becomes a day number counted at noon UTC, where daylight saving plays no part, and the
// two are subtracted. From 20240228 to 20240301 gives 2, because 2024 is a leap year.
int CBackgroundCycle::DaysBetween(LONG from, LONG to)
{
    auto day = [](LONG ymd, LONG* out)
    {
        int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
        if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31)
            return false;
        struct tm parts{};
        parts.tm_year = y - 1900;
        parts.tm_mon = m - 1;
        parts.tm_mday = d;
        parts.tm_hour = 12;
        time_t t = timegm(&parts);
        if (t == (time_t)-1)
            return false;
        *out = (LONG)(t / 86400);
        return true;
    };
    LONG a = 0, b = 0;
    if (!day(from, &a) || !day(to, &b))
        return INT_MIN;
    return (int)(b - a);
}

void CBackgroundCycle::CheckMarketMakingExpiry()
{
    int n = g_recProducts.GetCount();
    for (int row = 0; row < n && !m_stop.load(); ++row)
    {
        CString code = g_recProducts.Get(2007, row);
        // Only products that also appear in the customer's limits table are looked at.
        if (code.IsEmpty() || g_recCustomerLimits.Find(2007, code) < 0)
            continue;
        int days = DaysBetween(g_nServerDate, atol(g_recProducts.Get(1240, row)));
        if (days == INT_MIN || days < 0 || days >= 4)
            continue;
        CString text;
        text.Format("您做市的[%s:%s]还有%li天即将到期!", (const char*)code, (const char*)g_recProducts.Get(2010, row),
                    (long)days);
        Remind(text);
    }
}

// Checks one code per call, which keeps a pass short; further codes that are due wait for later
// passes.
BOOL CBackgroundCycle::CheckQuoteReminders()
{
    CFixRecord* codes = m_host.pQuotingCodes;
    if (!codes)
        return FALSE;
    int now = timeOfDay();
    int n = codes->GetCount();
    for (int i = 0; i < n; ++i)
    {
        // Unsigned, so that a clock that went back makes the code due too.
        if ((DWORD)(now - codes->GetLong(1739, i)) < (DWORD)kRecheckSeconds)
            continue;
        // Stamped before the request, so a code whose check brings nothing still waits its full
        // interval.
        codes->Set(1739, (LONG)now, i);
        CheckQuotes(codes->Get(2007, i), codes->Get(2010, i), now);
        return TRUE;
    }
    return FALSE;
}

// Asks for the orders of the code, picks the newest quote on each side and compares its age with
// the two reminder limits. No record is kept of a reminder given, so it comes again at later
// checks as long as the condition holds. The caller makes sure that g_pSession is set.
void CBackgroundCycle::CheckQuotes(const CString& code, const CString& name, int now)
{
    CFixRecord orders;
    orders.Create(kQuoteOrders);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(306004);
    SetRequestAccount(r, GetCurrentCustomerNo());
    r->SetString(2007, code);
    r->SetLong(9020, 0);
    r->SetLong(9109, 1);
    r->SendAndWait();
    while (r->NextRow())
    {
        // Error rows and rows of other codes are left out, so the passes below need not test for
        // them.
        if (r->GetLong(507) < 0 || r->GetString(2007) != code)
            continue;
        int row = orders.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
            break;
        r->CopyRowTo(&orders, row);
    }
    CFixRequest::Release(r);
    if (m_stop.load())
        return;
    int rows = orders.GetCount();
    // Newest first; the times are "hh:mm:ss" texts of one day.
    orders.GetMemRecord()->Sort(orders.FindIndex(750), false, 0, -1);

    QuoteSide sides[2];
    for (int i = 0; i < rows; ++i)
    {
        if (orders.Get(755, i) != "O")
            continue;
        int t = TimeTextToSeconds(orders.Get(750, i));
        if (t <= 0)
            continue;
        int session = GetTradingSession(code, t);
        // An order counts as a quote only when it was placed in a session whose field 1094 has the
        // bit 0x2.
        if (session < 0 || !(g_recTradeSessions.GetLong(1094, session) & 0x2))
            continue;
        LONG category = orders.GetLong(683, i);
        if (category != 1 && category != 2)
            continue;
        // Categories 1 and 2 map to the entries 0 and 1. The rows run newest first, so the first
        // order found for a side is its latest.
        QuoteSide& side = sides[category - 1];
        if (side.Quoted())
            continue;
        side.number = orders.Get(681, i);
        side.orderTime = t;
        side.tradeTime = TimeTextToSeconds(orders.Get(527, i));
        side.quantity = orders.GetLong(684, i);
        side.traded = orders.GetLong(528, i);
        side.cancelled = orders.GetLong(886, i);
    }
    // The rows marked "W" refer to an order through field 1204. They are searched only when a side
    // shows a cancelled quantity, to learn when that happened.
    if (sides[0].cancelled > 0 || sides[1].cancelled > 0)
        for (int i = 0; i < rows; ++i)
        {
            if (orders.Get(755, i) != "W")
                continue;
            int t = TimeTextToSeconds(orders.Get(527, i));
            // Without a time in field 527 the row's own order time is used.
            if (t == 0)
                t = TimeTextToSeconds(orders.Get(750, i));
            LONG category = orders.GetLong(683, i);
            if ((category == 1 || category == 2) && sides[category - 1].Quoted() &&
                orders.Get(1204, i) == sides[category - 1].number)
                sides[category - 1].cancelTime = t;
        }

    // A missing setting reads as 0, which turns its reminder off.
    LONG quantityLimit = m_host.pQuantityReminderSeconds ? m_host.pQuantityReminderSeconds->load() : 0;
    LONG noTradeLimit = m_host.pNoTradeReminderSeconds ? m_host.pNoTradeReminderSeconds->load() : 0;
    if (quantityLimit > 0)
        for (int category = 1; category <= 2; ++category)
        {
            const QuoteSide& side = sides[category - 1];
            // What is left is the quantity less the cancelled and traded parts: 10 - 2 - 8 = 0 is
            // below 1, so the side needs a new quote.
            if (!side.Quoted() || side.quantity - side.cancelled - side.traded >= 1)
                continue;
            // The wait runs from the later of the last trade and the cancellation. With a trade at
            // 36000, a cancellation at 36300 and now at 36600 it is 300 seconds, which meets a
            // limit of 300 and is shown as 5 minutes.
            int elapsed = now - (side.tradeTime > side.cancelTime ? side.tradeTime : side.cancelTime);
            if (elapsed < quantityLimit)
                continue;
            CString text;
            text.Format("%s%s数量不足1手已%d分钟，请重新报价。", (const char*)code,
                        (const char*)GetOrderCategoryText(category), elapsed / 60);
            Remind(text);
        }
    // One trade on either side is enough to keep this reminder away; the wait runs from the newer
    // of the two quotes.
    if (noTradeLimit > 0 && (sides[0].Quoted() || sides[1].Quoted()) && sides[0].traded + sides[1].traded == 0)
    {
        int latest = sides[0].orderTime > sides[1].orderTime ? sides[0].orderTime : sides[1].orderTime;
        int elapsed = now - latest;
        if (elapsed >= noTradeLimit)
        {
            CString text;
            text.Format("%s(%s)报价%d分钟无成交，请重新报价。", (const char*)code, (const char*)name, elapsed / 60);
            Remind(text);
        }
    }
}

// Builds the new list in a local table and puts it in place of g_recProducts only when it is
// complete, so a failure midway leaves the old list untouched. It needs a live session, which
// RunPass ensures by calling it only in connection state 1.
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
            // A row that cannot be stored makes the whole answer count as failed, so a shortened
            // list never replaces the old one.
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
        // The mark is cleared on failure too; otherwise each pass would send the same request
        // again.
        m_host.pDataFlags->fetch_and(~kProducts);
        return FALSE;
    }
    (void)refused;
    CMemRecord* set = table.GetMemRecord();
    // The sort happens before the rows are completed below, because those loops address the rows
    // by number.
    if (g_nExtOrderMode > 0)
        set->Sort(table.FindIndex(1410), false, 0, -1);
    else
        set->Sort(table.FindIndex(2007), true, 0, -1);
    int n = table.GetCount();
    // One further request per product, made only when g_nParam0611 is 1. A refused answer leaves
    // that row's fields as the list gave them.
    for (int row = 0; row < n && g_nParam0611 == 1 && !m_stop.load(); ++row)
    {
        CFixRequest* x = CFixRequest::Create(g_pSession);
        x->SetFunction(106017);
        x->SetString(2007, (const char*)table.Get(2007, row));
        x->SendAndWait();
        if (x->NextRow() && x->GetLong(507) >= 0)
        {
            table.Set(2012, (const char*)x->GetString(2012), row);
            // The table holds a hundred times the answered value: 0.05 is stored as 5.
            table.Set(973, x->GetDouble(973) * 100, row);
            table.Set(1240, (const char*)x->GetString(1240), row);
        }
        CFixRequest::Release(x);
    }
    for (int row = 0; row < n && !m_stop.load(); ++row)
    {
        CString code = table.Get(2007, row);
        // With a delivery time set, the date comes from the table already loaded and costs no
        // request; otherwise the server is asked product by product and also supplies 1605 and
        // 1722.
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
    // After a stop the partly completed table is dropped and nothing is announced.
    if (m_stop.load())
        return FALSE;
    // The table is replaced before the broadcast, so that pages reacting to the message read the
    // new rows. The 0 in m_nLastFullRefresh makes the next quote refresh a full one, since the new
    // rows need their quotes.
    g_recProducts = table;
    m_host.pDataFlags->fetch_and(~kProducts);
    m_nLastFullRefresh = 0;
    if (m_host.broadcast)
        m_host.broadcast(WM_DATA_CHANGED, kProducts, 0);
    return TRUE;
}

// Refreshes the current product by its own time stamp and, separately, the changed quotes of the
// whole table. Both can happen in one call.
BOOL CBackgroundCycle::RefreshQuotesIfDue()
{
    LONG t = now();
    LONG interval = *m_host.pQuoteRefreshMs;
    BOOL worked = FALSE;
    if (g_nCurrentSessionRow >= 0 && interval > 0 && g_recProducts.GetCount() > 0)
    {
        int row = g_recProducts.Find(2007, CurrentCode());
        // Due when the interval has passed: a stamp of 10000 and an interval of 3000 make 13000
        // the first due time. A clock behind the stamp gives a huge unsigned difference and counts
        // as due.
        if (row >= 0 && (DWORD)(t - g_recProducts.GetLong(1739, row)) >= (DWORD)interval)
        {
            RefreshProductQuote(row, g_pSession);
            Post(WM_DATA_CHANGED, 0x20, row);
            if (m_host.broadcast && !m_stop.load())
                m_host.broadcast(WM_DATA_REFRESH, 3, 0);
            worked = TRUE;
        }
    }
    // A value of 0 asks for a full refresh, which runs even outside a session or with the interval
    // switched off.
    if (m_nLastFullRefresh == 0 ||
        (g_nCurrentSessionRow >= 0 && interval > 0 && (DWORD)(t - m_nLastFullRefresh) >= (DWORD)interval))
    {
        RefreshChangedQuotes(g_pSession, m_nLastFullRefresh == 0);
        // A tick of exactly 0 is stored as 1, because 0 would ask for another full refresh.
        m_nLastFullRefresh = t ? t : 1;
        worked = TRUE;
    }
    return worked;
}

void CBackgroundCycle::RunAutoUpgrade(BOOL install)
{
    if (!g_pSession || m_stop.load())
        return;
    tagAUTOUPGRADE run = RunAutomaticUpgrade(g_pSession, install, programFolder, tempFolder, mainProgram, &m_stop);
    // In this case no file was touched, so the list of skipped names is empty and the replaced
    // flag is off.
    if (run.bNoticeOnly)
        Post(WM_COMMAND, kUpgradeNoticeCommand, 0);
    for (int i = 0; i < run.arrSkipped.GetSize(); ++i)
        fprintf(stderr, "Brindlecove: the update file %s was not installed\n", (const char*)run.arrSkipped[i]);
    // The window says so and ends; the program then starts again.
    if (run.bMainReplaced)
        Post(kMainProgramReplaced, 0, 0);
}

// The state is -1 without a session, 0 when offline or not logged in, and 1 when usable. RunPass
// sends its reload requests only at 1.
void CBackgroundCycle::PublishConnState()
{
    LONG state = !g_pSession ? -1 : g_pSession->IsOffline() ? 0 : 1;
    // A link that came back is a new link of the server's: the customer is
    // logged in on it again before it counts as connected (requests that
    // carry no password are only served on a logged-in link). A refused
    // login leaves the customer logged out until the password is given
    // again.
    if (state == 1 && m_bLoginRefused.load())
        state = 0;
    else if (state == 1 && m_nLastConnState == 0 && m_bWasConnected)
        state = LogInAgain() ? 1 : 0;
    if (state == 1)
        m_bWasConnected = TRUE;
    g_nConnState = state;
    if (state != m_nLastConnState)
    {
        m_nLastConnState = state;
        Post(WM_TRADE_COMMAND, 24, state);
    }
}

// Goes through the accounts in order and ends at the first one that fails, leaving the later ones
// unchecked.
BOOL CBackgroundCycle::LogInAgain()
{
    for (int row = 0; row < g_recAccounts.GetCount() && !m_stop.load(); ++row)
    {
        CString error;
        BOOL unanswered = FALSE;
        // The account's fields stay as the login left them: the window's
        // thread reads them meanwhile.
        if (RunLoginCheck(g_pSession, row, &error, &unanswered, FALSE) > 0)
            continue;
        // No answer says nothing of the password: the next link tries again.
        if (unanswered)
            return FALSE;
        // The row is stored before the flag and the command, so the window finds the right account
        // when it reacts.
        m_nReloginRow = row;
        m_bLoginRefused = 1;
        CString text;
        text.Format("重新登录失败:%s", (const char*)error);
        Remind(text);
        Post(WM_COMMAND, kReloginCommand, 0);
        return FALSE;
    }
    return TRUE;
}

void CBackgroundCycle::AccountIdle()
{
    LONG t = now();
    if (!m_bLockPending.load())
    {
        // fetch_add returns the total before the addition, so the step is added again to get the
        // new one. With a lock time of 300, an old total of 299960 ms and a step of 50 ms give
        // 300010, which is 300 whole seconds, and the lock is posted.
        LONG idle = g_nIdleMs.fetch_add(t - m_nPreviousTick) + (t - m_nPreviousTick);
        LONG lock = *m_host.pAutoLockSeconds;
        if (lock > 0 && idle / 1000 >= lock)
        {
            m_bLockPending = 1;
            g_nIdleMs = 0;
            Post(WM_COMMAND, kLockCommand, 0);
        }
    }
    // Moved on even while a lock is pending, so that time is not charged as idle once counting
    // resumes.
    m_nPreviousTick = t;
}

BOOL CBackgroundCycle::RunPass()
{
    BOOL worked = FALSE;
    if (g_nConnState == 1)
    {
        // A failed reload returns FALSE, so the pass can still go on to the funds or the steps
        // below.
        if (m_host.pDataFlags->load() & kProducts)
            worked = ReloadProducts();
        if (!worked && g_nConnState == 1 && (m_host.pDataFlags->load() & kFunds))
        {
            // Cleared before loading, so a mark set while the funds are being loaded survives and
            // causes another load.
            m_host.pDataFlags->fetch_and(~kFunds);
            LoadFunds(g_pSession, GetCurrentCustomerNo());
            Post(WM_DATA_CHANGED, 0x10000000, 4);
            worked = TRUE;
        }
    }
    // The upgrade waits for a pass with no reload to do and no lock pending. It is tried once
    // after each SetUp, whatever its outcome.
    if (!worked && m_bFirstPass && !m_bLockPending.load())
    {
        RunAutoUpgrade(m_bInstallSwitch);
        m_bFirstPass = FALSE;
        m_bInstallSwitch = FALSE;
        worked = TRUE;
    }
    else if (!worked)
    {
        LONG row = GetTradingSession(CurrentCode(), 0);
        if (row != g_nCurrentSessionRow)
        {
            // Stored before the quote steps, because RefreshQuotesIfDue reads it to decide whether
            // a session is open.
            g_nCurrentSessionRow = row;
            Post(WM_TRADE_COMMAND, 26, row);
        }
        LONG quantityLimit = m_host.pQuantityReminderSeconds ? m_host.pQuantityReminderSeconds->load() : 0;
        LONG noTradeLimit = m_host.pNoTradeReminderSeconds ? m_host.pNoTradeReminderSeconds->load() : 0;
        if (row >= 0 && (quantityLimit > 0 || noTradeLimit > 0) && g_nConnState == 1 && g_pSession)
        {
            LONG type = g_recTradeSessions.GetLong(2017, row);
            // Reminders are checked in sessions of type 4, and in type 16 only when g_nParam0611
            // is 1. A code that was checked uses up this pass, so the quote refresh waits for the
            // next one.
            if ((type == 4 || (type == 16 && g_nParam0611 == 1)) && CheckQuoteReminders())
                worked = TRUE;
        }
        if (!worked && g_nConnState == 1 && g_pSession)
            worked = RefreshQuotesIfDue();
        // Only an empty pass sleeps; after work the next pass follows at once to pick up what else
        // is due.
        if (!worked)
            sleep(50);
    }
    // Runs in every pass, busy or not, so a lost link is noticed by the next pass. Idle time is
    // counted while offline too, but not without a session.
    PublishConnState();
    if (g_nConnState != -1)
        AccountIdle();
    return worked;
}
