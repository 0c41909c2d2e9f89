/*
 * Builds one row of formatted amounts from the loaded funds table and the global holdings profit.
 * The query start and the menu refresh both post a funds reload, while ExecuteQuery computes from
 * whatever the table holds at that moment.
 */
#include "pages/AssetPage.h"

#include <cstdio>

#include "pages/HoldingPage.h"
#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/ProgramState.h"
#include "session/SharedHelpers.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {709, "账户余额", "C16", 0}, {760, "产品市值", "C16", 0}, {1255, "总资产", "C16", 0},
    {803, "上日余额", "C16", 0}, {619, "可用资金", "C16", 0}, {761, "摊薄盈亏", "C16", 0},
    {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_ASSET_GRID, "GQZCCX", 0, 0, PAGEBIT_ASSETS, kColumns, LISTPAGE_MENU, nullptr};
// The position in this array is also the index into values in ExecuteQuery, so its length must
// match the 5 used there.
const UINT kFundFields[] = {709, 803, 619, 760, 1255};
} // namespace

CAssetPage::CAssetPage(CWnd*) : CListPage(IDD_ASSET, kInfo) {}

CAssetPage::~CAssetPage() = default;

CString CAssetPage::FormatAmount(double value)
{
    char text[64];
    // 1234567.5 becomes "1234567.50" and then "1,234,567.50"; the result is read from start, which
    // the helper is given to adjust.
    snprintf(text, sizeof text, "%.2lf", value);
    char* start = text;
    InsertThousandsSeparators(text, sizeof text, &start);
    return CString(start);
}

void CAssetPage::OnQueryStarting()
{
    PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS, 0);
}

void CAssetPage::OnMenuRefresh()
{
    PostOwnBit();
    PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS, 0);
}

void CAssetPage::ExecuteQuery(const CString& customer, CString&, int&)
{
    // Zeros remain when no funds row carries the customer, and the page then shows 0.00.
    double values[5] = {};
    g_recFunds.acquireLockShared();
    for (int i = 0; i < g_recFunds.GetCount(); ++i)
        if (g_recFunds.Get(605, i) == customer)
            for (int k = 0; k < 5; ++k)
                values[k] = g_recFunds.GetDouble(kFundFields[k], i);
    g_recFunds.releaseLockShared();
    m_record.Create(kColumns);
    m_record.GetMemRecord()->Append();
    for (int k = 0; k < 5; ++k)
        m_record.Set(kFundFields[k], (const char*)FormatAmount(values[k]));
    m_record.Set(761, (const char*)FormatAmount(g_dHoldingsProfit.load()));
}
