// CHistoryTradePage: the tab page 历史成交, the customer's trades over a
// date range, paged, with the total amount of the buying and selling
// trades. The end date of the last query sent is remembered, so that the
// next start of the program begins after it.
#pragma once

#include "pages/HistoryQueryPage.h"

class CHistoryTradePage : public CHistoryQueryPage
{
public:
    explicit CHistoryTradePage(CWnd* parent = nullptr);
    ~CHistoryTradePage() override;

    // The default range from the remembered end date (text "%Y.%m.%d",
    // empty when none) and today.
    static void InitialRange(const char* saved, CTime today, CTime& start, CTime& end);
    // The sum of 成交金额 over the table's trades of the buying and selling
    // categories.
    double SumTradedAmount();
    // Button 1043: a new query, then the total of the trades shown.
    void ShowTotalAmount();

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    const char* GetSuccessText() const override { return "查询历史成功"; }
    void OnQueryStarting() override;
    void OnQueryComplete() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
