// CDateRangePage: a query page with a start and an end date in the pickers
// 1082 and 1085, sent as "%Y%m%d" in 618 and 590. When a picker loses the
// focus the span is held to the extended profile's HISQUERYDAY limit.
#pragma once

#include "pages/ListPage.h"
#include "platform/ui/AfxTime.h"

class CDateRangePage : public CListPage
{
public:
    CDateRangePage(UINT idTemplate, const LISTPAGEINFO& info);

    CTime GetStartDate() const { return m_tmStart; }
    CTime GetEndDate() const { return m_tmEnd; }
    // Sets both dates and shows them.
    void SetDates(CTime start, CTime end);

    // The history default: end = today moved back by one working day,
    // start = end minus [SYSTEM] HISQUERYDAY days (private setting,
    // default 1).
    static void DefaultHistoryRange(CTime& start, CTime& end);
    // Today at midnight, local time.
    static CTime Today();

protected:
    // Whether the end picker moves the start date too (else it moves the
    // end date).
    virtual BOOL EndPickerMovesStart() const { return FALSE; }
    // The span test of a picker that lost the focus.
    void CheckSpan(UINT pickerId);
    // Puts 618 and 590.
    BOOL AddDateTags(CFixRequest* request);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CTime m_tmStart;
    CTime m_tmEnd;
};
