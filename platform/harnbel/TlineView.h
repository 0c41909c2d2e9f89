// CTlineView: the chart library's time-sharing view: the current product's
// intraday price line with its average price, the previous close and a
// volume pane, from the intraday bars the K-line view was given.
#pragma once

#include "platform/harnbel/HarnbelExport.h"
#include "platform/ui/View.h"

class HARNBEL_API CTlineView : public CView
{
    DECLARE_DYNCREATE(CTlineView)
public:
    CTlineView();
    ~CTlineView() override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    int m_nCursor = -1; // the bar under the cursor, -1 none

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnChartChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
