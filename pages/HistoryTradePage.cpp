/*
 * Lists past trades between two dates and adds up their amounts. The end date written by
 * OnQueryStarting comes back through InitialRange at the next start, so the two must agree on
 * section, key and text form. When a query completes, the total is worked out again from the
 * table; ShowTotalAmount shows the same sum in a message box.
 */
#include "pages/HistoryTradePage.h"

#include <ctime>

#include "pages/QueryResource.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"
#include "session/SystemParams.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {526, "成交日期", "C8", 0},    {527, "成交时间", "C8", 0},    {2010, "股权名称", "C8", 0},
    {752, "买卖", "C8", 0},        {528, "成交数量", "N8", 0},    {525, "成交价格", "R8.3", 0},
    {524, "成交金额", "R12.2", 0}, {772, "清算资金", "R12.2", 0}, {2007, "股权代码", "C8", 0},
    {2012, "股权帐号", "C10", 0},  {776, "股份余额", "N1", 0},    {501, "资金余额", "R12.2", 0},
    {522, "成交编号", "C18", 0},   {681, "委托号", "C16", 0},     {766, "佣金", "R8.2", 0},
    {767, "印花税", "R8.2", 0},    {768, "过户费", "R8.2", 0},    {769, "成交费", "R8.2", 0},
    {770, "结算费", "R8.2", 0},    {771, "交易规费", "R8.2", 0},  {100, "color", "N1", 0},
    {605, "客户号", "C16", 0},     {599, "JYS", "C4", 0},         {683, "WTLB", "N4", 0},
    {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_DATEPAGE_GRID, "GQLSCJCX", 0, 0, PAGEBIT_DATEQUERY, kColumns,
                            LISTPAGE_NOREGISTER | LISTPAGE_BINDLATE | LISTPAGE_PAGED | LISTPAGE_PAGEKEYS |
                                LISTPAGE_MENU | LISTPAGE_F5ALWAYS | LISTPAGE_OKEMPTY | LISTPAGE_DONEZERO,
                            "刷新                 F5"};

// The buying and selling categories whose amounts make the total.
bool CountsInTotal(LONG category)
{
    switch (category)
    {
    case 1:
    case 2:
    case 57:
    case 58:
    case 59:
    case 60:
        return true;
    }
    return false;
}
} // namespace

CHistoryTradePage::CHistoryTradePage(CWnd*) : CHistoryQueryPage(IDD_HISTORYTRADE, kInfo) {}

CHistoryTradePage::~CHistoryTradePage() = default;

void CHistoryTradePage::InitialRange(const char* saved, CTime today, CTime& start, CTime& end)
{
    // The end is the working day before today. With today a Wednesday and no holidays, a saved
    // Monday gives a start on Tuesday. A saved Tuesday would move to Wednesday, which is not
    // before today, so the start stays on Tuesday and the range never begins after its end.
    time_t t = (time_t)today.GetTime();
    AddWorkingDays(&t, -1);
    end = CTime((int64_t)t);
    const CString todayText = today.Format("%Y.%m.%d");
    time_t savedTime = 0;
    // Comparing the texts orders the dates correctly because year, month and day come in that
    // order with fixed widths. A saved date that is empty, unreadable or not before today falls
    // through to the setting below.
    if (saved && *saved && ParseDateTime(saved, &savedTime) && todayText.Compare(saved) > 0)
    {
        time_t next = savedTime;
        AddWorkingDays(&next, 1);
        CTime moved((int64_t)next);
        start = moved.Format("%Y.%m.%d").Compare(todayText) >= 0 ? CTime((int64_t)savedTime) : moved;
        return;
    }
    const int days = ReadPrivateConfigInt("SYSTEM", "HISQUERYDAY", 1, 0, 0);
    // These are calendar days, not working days: a setting of 3 and an end on the 10th give a
    // start on the 7th.
    start = end - CTimeSpan(days, 0, 0, 0);
}

BOOL CHistoryTradePage::OnInitDialog()
{
    CString saved = ReadPrivateConfigure("ZQLSCJCX", "CXJSRQ", "");
    InitialRange(saved, Today(), m_tmStart, m_tmEnd);
    CHistoryQueryPage::OnInitDialog();
    // The total is shown only when this parameter is not zero, though its text is set after each
    // query either way.
    if (g_nParam0646 != 0)
        if (CWnd* total = GetDlgItem(IDC_HISTORYTRADE_TOTALTEXT))
            total->ShowWindow(SW_SHOW);
    UpdateData(FALSE);
    return TRUE;
}

void CHistoryTradePage::OnQueryStarting()
{
    // Saved as the query starts, whatever its outcome.
    WritePrivateConfigure("ZQLSCJCX", "CXJSRQ", m_tmEnd.Format("%Y.%m.%d"));
}

BOOL CHistoryTradePage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(406001);
    return SetRequestAccount(request, customer) && AddDateTags(request) && AddPagingTags(request);
}

void CHistoryTradePage::FillRow(CFixRequest*, const CString&)
{
    m_record.Set(752, (const char*)GetOrderCategoryText((int)m_record.GetLong(683)));
}

double CHistoryTradePage::SumTradedAmount()
{
    // The sum covers the rows the table holds now, which with paged answers need not be the whole
    // date range.
    double sum = 0;
    for (int i = 0; i < m_record.GetCount(); ++i)
        if (CountsInTotal(m_record.GetLong(683, i)))
            sum += m_record.GetDouble(524, i);
    return sum;
}

void CHistoryTradePage::OnQueryComplete()
{
    CHistoryQueryPage::OnQueryComplete();
    CString text;
    text.Format("成交总金额:%0.2f", SumTradedAmount());
    SetDlgItemText(IDC_HISTORYTRADE_TOTALTEXT, text);
    UpdateData(FALSE);
}

void CHistoryTradePage::ShowTotalAmount()
{
    // The posted query is handled only once messages are pumped again, so the sum below comes from
    // the rows already in the table.
    PostOwnBit();
    const double sum = SumTradedAmount();
    CString start = m_tmStart.Format("%Y.%m.%d"), end = m_tmEnd.Format("%Y.%m.%d"), text;
    if (sum > 0)
        text.Format("日期:%s--%s期间共成交:%0.2f 元", (const char*)start, (const char*)end, sum);
    else
        text.Format("日期:%s--%s期间共成交:0 元", (const char*)start, (const char*)end);
    MessageBox(text, "成交总金额查询", MB_OK);
}

BOOL CHistoryTradePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_HISTORYTRADE_TOTAL)
    {
        ShowTotalAmount();
        return TRUE;
    }
    return CHistoryQueryPage::OnCommand(wParam, lParam);
}
