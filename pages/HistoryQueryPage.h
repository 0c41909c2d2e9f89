// CHistoryQueryPage: what the history-trades and fund-details pages share.
// They are not in the page registry and see only what they post to
// themselves and WM_SHOWWINDOW; their first showing makes a fresh table,
// a query runs only while connected, answers come in pages of [SYSTEM]
// ROWCOUNT rows (PageDown on the last row fetches the next one), and the
// status line tells success in black, failure in red.
#pragma once

#include "pages/DateRangePage.h"

class CHistoryQueryPage : public CDateRangePage
{
public:
    CHistoryQueryPage(UINT idTemplate, const LISTPAGEINFO& info);

    // Creates the page from the template id it keeps.
    BOOL Create(CWnd* parent) override;
    UINT GetTemplateId() const { return m_nTemplateId & 0xFFFF; }

protected:
    // The status line's text for a query that found records.
    virtual const char* GetSuccessText() const = 0;
    // Whether the fresh table of the first showing also queries.
    virtual BOOL QueryOnFreshTable() const { return FALSE; }

    void DecideQuery(BOOL shown = FALSE) override;
    void OnQueryComplete() override;
    void OnRefreshCommand() override;
    BOOL OnInitDialog() override;

    UINT m_nTemplateId;
};

// The paging suffix of the status line.
extern const char g_szPagingSuffix[];
