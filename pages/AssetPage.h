// CAssetPage: the tab page 我的资产, one summary row of the customer's funds
// and the holdings P/L, computed from the funds table already loaded; it
// sends no request of its own.
#pragma once

#include "pages/ListPage.h"

class CAssetPage : public CListPage
{
public:
    explicit CAssetPage(CWnd* parent = nullptr);
    ~CAssetPage() override;

    // "%.2lf" with ',' between groups of three digits of the integer part.
    static CString FormatAmount(double value);

protected:
    BOOL PrepareRequest(CFixRequest*, const CString&) override { return FALSE; }
    void ExecuteQuery(const CString& customer, CString& status, int& records) override;
    // The computation asks for a funds reload for everybody first.
    void OnQueryStarting() override;
    // The menu's refresh also reloads the funds.
    void OnMenuRefresh() override;
};
