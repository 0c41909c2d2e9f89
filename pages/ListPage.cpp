/*
 * Runs a page's server query on a worker thread and shows the rows in a grid. Change bits arrive
 * in WindowProc on the UI thread and gather in m_nPending; DecideQuery turns them into a query
 * through StartQuery. The worker runs RunQuery and ExecuteQuery, fills m_record, the status text
 * and the paging position, clears the running bit and posts its completion. The UI thread then
 * joins it, refreshes the grid and decides again, so changes that came in meanwhile are not lost.
 * The thread must be joined before another starts or the page goes.
 */
#include "pages/ListPage.h"

#include <cstring>

#include "pages/PageResource.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

namespace
{
// Bits a page keeps in its pending word besides its own query bit.
constexpr DWORD kSharedBits = PAGEBIT_ACCOUNT | PAGEBIT_CUSTOMER | PAGEBIT_SETTINGS;
} // namespace

CListPage::CListPage(UINT idTemplate, const LISTPAGEINFO& info)
    : CFlexDialog(idTemplate, nullptr), m_nTemplate(idTemplate), m_info(info)
{
}

CListPage::~CListPage()
{
    // Destroying a std::thread that is still joinable ends the program, so a page deleted without
    // DestroyWindow waits here.
    JoinQueryThread();
}

BOOL CListPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(m_nTemplate, parent);
}

void CListPage::JoinQueryThread()
{
    // A thread that has finished stays joinable until it is joined. The test makes repeated calls
    // harmless, and after the join IsCompletionPending is FALSE.
    if (m_thread.joinable())
        m_thread.join();
}

BOOL CListPage::DestroyWindow()
{
    // Leaves the registry while m_hWnd is still valid, and joins before the grid lets go of the
    // table the thread fills.
    if (!(m_info.options & LISTPAGE_NOREGISTER))
        UnregisterPageWnd(m_hWnd);
    JoinQueryThread();
    // The grid never outlives the binding to the page's table.
    if (m_grid.m_hWnd)
        m_grid.SetRecord(nullptr, nullptr);
    return CFlexDialog::DestroyWindow();
}

void CListPage::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, (int)m_info.gridId, m_grid);
}

BOOL CListPage::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    if (!(m_info.options & LISTPAGE_NOREGISTER))
        RegisterPageWnd(m_hWnd);
    SetItemAlign(m_info.gridId, 12);
    m_record.Create(m_info.columns);
    if (!(m_info.options & LISTPAGE_BINDLATE))
    {
        m_grid.SetRecord(&m_record, m_info.profile, m_info.sortIdentity, m_info.descending);
        m_bBound = TRUE;
    }
    EnableConnectionButtons(g_nConnState == 1);
    // The first query is just noted here; it starts when the page is shown.
    m_nPending |= m_info.queryBit;
    return TRUE;
}

void CListPage::EnableConnectionButtons(BOOL connected)
{
    if (const UINT* ids = GetConnectionButtons())
        for (; *ids; ++ids)
            if (CWnd* item = GetDlgItem((int)*ids))
                item->EnableWindow(connected);
}

void CListPage::PostOwnBit()
{
    ::PostMessage(m_hWnd, WM_DATA_CHANGED, m_info.queryBit, 0);
}

void CListPage::OnRefreshCommand()
{
    // Going through the message queue lets a refresh asked for during a query wait in the pending
    // word like any other change.
    PostOwnBit();
}

void CListPage::OnDataBits(DWORD, LPARAM) {}

void CListPage::OnTradeCommand(WPARAM command, LPARAM value)
{
    if (command == 24 && (m_info.options & LISTPAGE_CONNECTION))
    {
        // Value 1 means connected: the buttons come on and the page queries again. Any other value
        // just disables them.
        EnableConnectionButtons(value == 1);
        if (value == 1)
            PostOwnBit();
    }
}

void CListPage::FillRow(CFixRequest*, const CString&) {}

int CListPage::GetPageSize()
{
    return ReadPrivateConfigInt("SYSTEM", "ROWCOUNT", 200, 0, 0);
}

void CListPage::DecideQuery(BOOL shown)
{
    // WM_SHOWWINDOW arrives before the window counts as visible, so that caller passes shown as
    // TRUE. A hidden page leaves its bits untouched for later.
    if (!shown && !IsWindowVisible())
        return;
    if (m_nPending & PAGEBIT_ACCOUNT)
    {
        // An account change becomes the page's own query bit, or is dropped with
        // LISTPAGE_NOACCOUNT.
        m_nPending &= ~PAGEBIT_ACCOUNT;
        if (!(m_info.options & LISTPAGE_NOACCOUNT))
            m_nPending |= m_info.queryBit;
    }
    m_nPending &= ~(PAGEBIT_CUSTOMER | PAGEBIT_SETTINGS);
    // While a query runs the bit stays set, and the decision after its completion picks it up.
    // Three changes during one query therefore cause one further query, not three.
    if ((m_nPending & m_info.queryBit) && !IsQueryRunning())
    {
        m_nPending &= ~m_info.queryBit;
        // An empty position makes the new query begin at the first page.
        m_szPosition[0] = 0;
        StartQuery();
    }
}

void CListPage::StartQuery(DWORD stateBits)
{
    // The running bit is set before the thread exists, so a second decision made at once cannot
    // start another query.
    m_nState.fetch_or(PAGESTATE_RUNNING | stateBits);
    OnQueryStarting();
    StartQueryThread();
}

BOOL CListPage::StartNextPage()
{
    // The position belongs to the query thread while one runs.
    if (!(m_info.options & LISTPAGE_PAGED) || IsQueryRunning() || !m_szPosition[0])
        return FALSE;
    // Without PAGESTATE_FRESH the table is not created again, so the new rows are added below
    // those already there.
    StartQuery(0);
    return TRUE;
}

void CListPage::StartQueryThread()
{
    // A thread that posted its completion has cleared its running bit and
    // is at its end.
    JoinQueryThread();
    m_thread = std::thread([this] { RunQuery(); });
}

BOOL CListPage::AddPagingTags(CFixRequest* request)
{
    // The size is kept because ExecuteQuery compares the number of records with what was asked
    // for, even if the setting changes meanwhile.
    m_nPageSize = GetPageSize();
    return request->SetString(763, m_szPosition) && request->SetLong(9110, m_nPageSize);
}

BOOL CListPage::AcceptRow(CFixRequest*)
{
    return TRUE;
}

void CListPage::RunQuery()
{
    m_nState.fetch_or(PAGESTATE_RUNNING);
    OnQueryThreadStart();
    CString customer = GetCurrentCustomerNo();
    // fetch_and returns the old word, so the fresh bit is tested and cleared in one step.
    if (m_nState.fetch_and(~(DWORD)PAGESTATE_FRESH) & PAGESTATE_FRESH)
        m_record.Create(m_info.columns);
    CString status;
    int records = 0;
    ExecuteQuery(customer, status, records);
    m_strStatus = status;
    // Cleared after the results are stored and before the post; otherwise the completion could
    // find the query still running and leave pending bits waiting.
    m_nState.fetch_and(~(DWORD)PAGESTATE_RUNNING);
    ::PostMessage(m_hWnd, WM_DATA_CHANGED, PAGEBIT_QUERYDONE, DoneParam());
}

void CListPage::ExecuteQuery(const CString& customer, CString& status, int& records)
{
    CFixRequest* request = CFixRequest::Create(g_pSession);
    const BOOL paged = (m_info.options & LISTPAGE_PAGED) != 0;
    int kept = 0;
    // A text that cannot go into a tag (PrepareRequest FALSE) sends nothing;
    // the library keeps the reason as the error text.
    if (PrepareRequest(request, customer))
    {
        {
            request->SendAndWait();
            // Room for the answer's rows at once rather than block by block.
            m_record.GetMemRecord()->InitStorage(request->GetRowCount());
            CString position;
            while (request->NextRow())
            {
                // Refused rows count too, since the full-page test below is about what the server
                // sent, not what is shown.
                ++records;
                if (request->GetLong(507) < 0 || !AcceptRow(request))
                    continue;
                ++kept;
                m_record.GetMemRecord()->Append();
                request->CopyRowTo(&m_record);
                FillRow(request, customer);
                if (paged)
                    position = request->GetString(763);
            }
            if (paged)
            {
                memset(m_szPosition, 0, sizeof m_szPosition);
                // A full page suggests more rows: 200 records at size 200 keep the last shown
                // row's position, while 137 leave it empty and StartNextPage returns FALSE. The
                // copy stops one byte short, so the zero from memset ends the text.
                if (records == m_nPageSize)
                    strncpy(m_szPosition, position, sizeof m_szPosition - 1);
            }
        }
    }
    // An answer whose rows were all refused (507 < 0) is a failure.
    if (!(m_info.options & LISTPAGE_OKEMPTY) || kept == 0)
        status = request->GetErrorText();
    CFixRequest::Release(request);
}

void CListPage::OnQueryComplete()
{
    if (!(m_info.options & LISTPAGE_QUIET))
        ShowStatusMessage(m_strStatus, 0);
    // With LISTPAGE_BINDLATE the grid gets the table here, at the first completion; later ones
    // just refresh it.
    if (!m_bBound)
    {
        m_grid.SetRecord(&m_record, m_info.profile, m_info.sortIdentity, m_info.descending);
        m_bBound = TRUE;
    }
    m_grid.Refresh();
}

LRESULT CListPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DATA_CHANGED:
    {
        DWORD bits = (DWORD)wParam;
        if (bits & PAGEBIT_QUERYDONE)
        {
            // A completion with another page's grid id is ignored, without a join or a new
            // decision.
            if (lParam != DoneParam())
                return 1;
            // The join comes first, so the handler reads the rows and status after the thread has
            // ended.
            JoinQueryThread();
            OnQueryComplete();
        }
        else
        {
            // The page sees the unfiltered bits here; the pending word then keeps just its own
            // query bit and the shared ones.
            OnDataBits(bits, lParam);
            m_nPending |= bits & (m_info.queryBit | kSharedBits);
        }
        DecideQuery();
        return 1;
    }
    case WM_TRADE_COMMAND:
        OnTradeCommand(wParam, lParam);
        return 1;
    case WM_DATA_REFRESH:
        OnDataRefresh(wParam, lParam);
        return 1;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (wParam)
            DecideQuery(TRUE);
        return r;
    }
    case WM_INITMENUPOPUP:
        // The entry is added when the low word of lParam is the grid's id and, without
        // LISTPAGE_MENUALWAYS, while the connection state is 1.
        if (LOWORD(lParam) == m_info.gridId && (m_info.options & LISTPAGE_MENU) &&
            (g_nConnState == 1 || (m_info.options & LISTPAGE_MENUALWAYS)))
        {
            HMENU menu = (HMENU)wParam;
            ::AppendMenu(menu, MF_STRING, ID_PAGE_MENU_REFRESH, m_info.menuText ? m_info.menuText : "刷新");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            return 0;
        }
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

BOOL CListPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (id == IDC_PAGE_REFRESH)
    {
        OnRefreshCommand();
        return TRUE;
    }
    if (id == ID_PAGE_MENU_REFRESH && (m_info.options & LISTPAGE_MENU))
    {
        OnMenuRefresh();
        return TRUE;
    }
    return CFlexDialog::OnCommand(wParam, lParam);
}

BOOL CListPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->idFrom == m_info.gridId && nm->code == LVN_KEYDOWN)
    {
        WORD key = ((NMLVKEYDOWN*)lParam)->wVKey;
        if (key == VK_F5 && !(m_info.options & LISTPAGE_NOKEYS) &&
            (g_nConnState == 1 || (m_info.options & LISTPAGE_F5ALWAYS)))
            OnRefreshCommand();
        else if ((key == VK_NEXT || key == VK_DOWN) && (m_info.options & LISTPAGE_PAGEKEYS))
        {
            int rows = m_grid.GetViewCount();
            // With 200 rows this is item 199. StartNextPage itself refuses when a query runs or no
            // further page is known, so holding the key down starts no second query.
            if (rows > 0 && m_grid.GetActiveItem() == rows - 1)
                StartNextPage();
        }
    }
    return CFlexDialog::OnNotify(wParam, lParam, result);
}
