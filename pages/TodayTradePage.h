// CTodayTradePage: the tab page 当日成交, the customer's trades of the day.
#pragma once

#include "pages/ListPage.h"

class CTodayTradePage : public CListPage
{
public:
    explicit CTodayTradePage(CWnd* parent = nullptr);
    ~CTodayTradePage() override;

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    // Refresh code 3 of the background cycle marks the trades for a query.
    void OnDataRefresh(WPARAM code, LPARAM) override;
};
