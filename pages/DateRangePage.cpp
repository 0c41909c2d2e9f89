/*
 * Keeps a start and an end date in step with two pickers and limits the days between them. The
 * members hold the dates, and UpdateData moves them to and from the pickers through
 * DoDataExchange. Leaving either picker runs CheckSpan, which reads both dates, pulls one of them
 * in if the span is too long and writes them back.
 */
#include "pages/DateRangePage.h"

#include <ctime>

#include "pages/PageResource.h"
#include "platform/ui/DateTimeCtrl.h"
#include "records/Configure.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/SharedHelpers.h"

CDateRangePage::CDateRangePage(UINT idTemplate, const LISTPAGEINFO& info) : CListPage(idTemplate, info)
{
    m_tmStart = m_tmEnd = Today();
}

CTime CDateRangePage::Today()
{
    CTime now = CTime::GetCurrentTime();
    // Dropping the time of day keeps differences between two such dates in whole days.
    return CTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
}

void CDateRangePage::DefaultHistoryRange(CTime& start, CTime& end)
{
    time_t t = (time_t)Today().GetTime();
    AddWorkingDays(&t, -1);
    end = CTime((int64_t)t);
    const int days = ReadPrivateConfigInt("SYSTEM", "HISQUERYDAY", 1, 0, 0);
    // With an end of the 14th and a setting of 3, the start is the 11th. These are calendar days;
    // only the end is moved by working days.
    start = end - CTimeSpan(days, 0, 0, 0);
}

void CDateRangePage::SetDates(CTime start, CTime end)
{
    m_tmStart = start;
    m_tmEnd = end;
    // Without a window only the members are set.
    if (m_hWnd)
        UpdateData(FALSE);
}

void CDateRangePage::DoDataExchange(CDataExchange* dx)
{
    CListPage::DoDataExchange(dx);
    DDX_DateTimeCtrl(dx, IDC_PAGE_STARTDATE, m_tmStart);
    DDX_DateTimeCtrl(dx, IDC_PAGE_ENDDATE, m_tmEnd);
}

BOOL CDateRangePage::AddDateTags(CFixRequest* request)
{
    return request->SetString(618, m_tmStart.Format("%Y%m%d")) && request->SetString(590, m_tmEnd.Format("%Y%m%d"));
}

void CDateRangePage::CheckSpan(UINT pickerId)
{
    // A limit of zero or less switches the check off.
    const LONG limit = g_nExtHisQueryDay;
    if (limit <= 0)
        return;
    UpdateData(TRUE);
    // With a limit of 30, 1 January to 31 January passes. An end of 1 February makes 31 days, and
    // the start then moves to 2 January, or the end back to 31 January.
    if ((m_tmEnd - m_tmStart).GetDays() <= limit)
        return;
    if (pickerId == IDC_PAGE_STARTDATE || EndPickerMovesStart())
        m_tmStart = m_tmEnd - CTimeSpan(limit, 0, 0, 0);
    else
        m_tmEnd = m_tmStart + CTimeSpan(limit, 0, 0, 0);
    UpdateData(FALSE);
    HWND focus = ::GetFocus();
    // The dates are corrected in any case, but the message is shown only if the focus is still
    // within this page.
    if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)))
    {
        CString text;
        text.Format("历史查询时间跨度不能超过%d天！", (int)limit);
        MessageBox(text, "提示", MB_OK | MB_ICONEXCLAMATION);
    }
}

BOOL CDateRangePage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->code == NM_KILLFOCUS && (nm->idFrom == IDC_PAGE_STARTDATE || nm->idFrom == IDC_PAGE_ENDDATE))
        CheckSpan((UINT)nm->idFrom);
    return CListPage::OnNotify(wParam, lParam, result);
}
