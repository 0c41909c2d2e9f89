/*
 * Holds back the queries of a history page until it is visible, using pending bits. OnInitDialog
 * sets the account bit in place of the query bit; the first DecideQuery on a visible page then
 * builds the table, and the query bit starts a query. OnQueryComplete redraws the grid and reports
 * the result.
 */
#include "pages/HistoryQueryPage.h"

#include "session/ProgramState.h"

const char g_szPagingSuffix[] = " 还有分页数据,在最后一行按PageDn继续查询";

CHistoryQueryPage::CHistoryQueryPage(UINT idTemplate, const LISTPAGEINFO& info)
    : CDateRangePage(idTemplate, info), m_nTemplateId(idTemplate)
{
}

BOOL CHistoryQueryPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(GetTemplateId(), parent);
}

BOOL CHistoryQueryPage::OnInitDialog()
{
    CDateRangePage::OnInitDialog();
    // The first showing makes the table and binds the grid.
    m_nPending &= ~GetInfo().queryBit;
    m_nPending |= PAGEBIT_ACCOUNT;
    m_szPosition[0] = 0;
    return TRUE;
}

void CHistoryQueryPage::OnRefreshCommand()
{
    UpdateData(TRUE);
    PostOwnBit();
}

void CHistoryQueryPage::DecideQuery(BOOL shown)
{
    // A hidden page returns with its bits untouched, so the work waits for the next showing.
    if (!shown && !IsWindowVisible())
        return;
    if (m_nPending & PAGEBIT_ACCOUNT)
    {
        m_nPending &= ~PAGEBIT_ACCOUNT;
        m_record.Create(GetInfo().columns);
        m_grid.SetRecord(&m_record, GetInfo().profile, GetInfo().sortIdentity, GetInfo().descending);
        m_bBound = TRUE;
        m_szPosition[0] = 0;
        if (QueryOnFreshTable())
            m_nPending |= GetInfo().queryBit;
    }
    m_nPending &= ~(PAGEBIT_CUSTOMER | PAGEBIT_SETTINGS);
    // While a query runs the bit stays set for a later call. Without a connection it is cleared
    // all the same, so that request is dropped.
    if ((m_nPending & GetInfo().queryBit) && !IsQueryRunning())
    {
        UpdateData(TRUE);
        m_nPending &= ~GetInfo().queryBit;
        m_szPosition[0] = 0;
        if (g_nConnState == 1)
            StartQuery();
    }
}

void CHistoryQueryPage::OnQueryComplete()
{
    m_grid.Refresh();
    if (m_strStatus.IsEmpty())
    {
        CString text;
        if (g_nConnState == 1)
        {
            text = GetSuccessText();
            if (m_szPosition[0])
                text += g_szPagingSuffix;
        }
        ShowStatusMessage(text, 0);
    }
    else
        ShowStatusMessage(m_strStatus, 1);
}
