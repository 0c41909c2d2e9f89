// CKlineView: the chart library's K-line view: daily candles of the
// current product with moving averages and a volume pane, over the bars
// handed to it (SaveKData) and the product list (AppandCPDM, SaveCpdm).
// Its calls may come from any thread; the drawing happens on the UI thread.
#pragma once

#include "platform/harnbel/HarnbelExport.h"
#include "platform/harnbel/KData.h"
#include "platform/ui/View.h"

#define KTYPE_DAY 5

class HARNBEL_API CKlineView : public CView
{
    DECLARE_DYNCREATE(CKlineView)
public:
    CKlineView();
    ~CKlineView() override;

    // Makes `code` the current product of both chart views.
    void SetCpdm(const char* code);
    // Adds a product to the list being built; SaveCpdm makes that list the
    // library's product list.
    void AppandCPDM(const char* code, const char* name, long unit);
    BOOL SaveCpdm();
    // The kind of candle: KTYPE_DAY (the only one the library draws);
    // FALSE and no change for any other.
    BOOL ChangeKType(int type);
    int GetKType() const { return m_nKType; }
    // Bars for the products their records name: kind 0 intraday, 1 daily;
    // batch 1 replaces the product's bars of that kind by these, batch 0
    // adds each (a bar of the same date and time as the last replaces it).
    // Answers the number of bars taken.
    int SaveKData(CKData& bars, int kind, int batch);
    // The date of the newest daily bar held for the code, 0 without any.
    long GetHisKLineDate(const char* code);

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    // The bar under the cursor (-1 none), the first bar shown and the
    // candle width.
    int m_nCursor = -1;
    int m_nFirst = -1;
    int m_nCandleWidth = 7;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnChartChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
    int m_nKType = KTYPE_DAY;
    int m_nVisible = 0;
};
