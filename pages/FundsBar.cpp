/*
 * Shows five fund figures of the current customer in a bar with a refresh button. The figures come
 * from the shared table g_recFunds, which FillValues reads under its lock. After OnInitDialog has
 * filled the bar once, it registers its window as a page; later updates come as WM_DATA_CHANGED
 * with bits that OnDataBits turns into a new customer number or a refill. WM_DESTROY takes the
 * window off the register.
 */
#include "pages/FundsBar.h"

#include "pages/AssetPage.h"
#include "pages/ListPage.h"
#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"

namespace
{
// The value statics and the funds field each shows.
const struct
{
    UINT id;
    UINT field;
} kValues[] = {
    {IDC_FUNDSBAR_BALANCE, 709},  {IDC_FUNDSBAR_PREVIOUS, 803}, {IDC_FUNDSBAR_AVAILABLE, 619},
    {IDC_FUNDSBAR_MARKET, 760},   {IDC_FUNDSBAR_ASSETS, 1255},
};

bool IsValueStatic(UINT id)
{
    for (auto& v : kValues)
        if (v.id == id)
            return true;
    return false;
}
} // namespace

CFundsBar::CFundsBar(CWnd* parent) : CFlexDialog(IDD_FUNDSBAR, parent) {}

CFundsBar::~CFundsBar() = default;

BOOL CFundsBar::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_FUNDSBAR, parent);
}

void CFundsBar::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_REFRESH, m_btnRefresh);
}

BOOL CFundsBar::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    // The number font is optional: without a handle the statics keep the dialog's font.
    if (g_fontNumbers.GetSafeHandle())
        for (auto& v : kValues)
            if (CWnd* item = GetDlgItem((int)v.id))
                item->SetFont(&g_fontNumbers);
    static const UINT row[] = {IDC_PAGE_REFRESH,
                               IDC_FUNDSBAR_BALANCE_LABEL,
                               IDC_FUNDSBAR_BALANCE,
                               IDC_FUNDSBAR_MARKET_LABEL,
                               IDC_FUNDSBAR_MARKET,
                               IDC_FUNDSBAR_ASSETS_LABEL,
                               IDC_FUNDSBAR_ASSETS,
                               IDC_FUNDSBAR_PREVIOUS_LABEL,
                               IDC_FUNDSBAR_PREVIOUS,
                               IDC_FUNDSBAR_AVAILABLE_LABEL,
                               IDC_FUNDSBAR_AVAILABLE,
                               0};
    SetDlgItemPlace(row, 0x10, 4, 4, 0);
    m_btnRefresh.SetBitmap(IDB_FUNDSBAR_REFRESH, AfxGetResourceHandle(), 0xFF00FF, 1);
    SetItemAlign(IDC_FUNDSBAR_FILLER, 4);
    // FillValues selects rows by this number, so it must be set first.
    m_strCustomer = GetCurrentCustomerNo();
    FillValues();
    RegisterPageWnd(m_hWnd);
    return TRUE;
}

void CFundsBar::FillValues()
{
    // Zeros are what the bar shows when the customer has no row. The size and the loops below have
    // to match the number of entries in kValues.
    double values[5] = {};
    g_recFunds.acquireLockShared();
    for (int i = 0; i < g_recFunds.GetCount(); ++i)
        if (g_recFunds.Get(605, i) == m_strCustomer)
            for (int k = 0; k < 5; ++k)
                values[k] = g_recFunds.GetDouble(kValues[k].field, i);
    // Released before the statics are updated, so the lock is held only for reading and not during
    // window calls.
    g_recFunds.releaseLockShared();
    for (int k = 0; k < 5; ++k)
        SetDlgItemText((int)kValues[k].id, CAssetPage::FormatAmount(values[k]));
}

void CFundsBar::OnDataBits(DWORD bits)
{
    m_nPending |= bits;
    // The customer comes first: if the same call also brings new funds, the refill below already
    // uses the new number.
    if (m_nPending & PAGEBIT_CUSTOMER)
    {
        m_nPending &= ~PAGEBIT_CUSTOMER;
        m_strCustomer = GetCurrentCustomerNo();
    }
    // Either bit leads to the same single refill, and both are cleared together.
    if (m_nPending & (PAGEBIT_FUNDS | PAGEBIT_HOLDINGS))
    {
        m_nPending &= ~(PAGEBIT_FUNDS | PAGEBIT_HOLDINGS);
        FillValues();
    }
    m_nPending &= ~PAGEBIT_SETTINGS;
}

BOOL CFundsBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_PAGE_REFRESH)
    {
        // The button changes no figure itself; it posts the funds bit to the main window, and the
        // bar is refilled when such a bit reaches OnDataBits.
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS, 0);
        return TRUE;
    }
    return CFlexDialog::OnCommand(wParam, lParam);
}

LRESULT CFundsBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DATA_CHANGED:
        OnDataBits((DWORD)wParam);
        return 1;
    case WM_DATA_REFRESH:
    case WM_TRADE_COMMAND:
        return 1;
    case WM_CTLCOLORSTATIC:
    {
        // The base class goes first because it may set colours of its own; the dark blue for the
        // value statics is then put on top, and its brush is passed on.
        LRESULT brush = CFlexDialog::WindowProc(message, wParam, lParam);
        if (IsValueStatic((UINT)::GetDlgCtrlID((HWND)lParam)))
            ::SetTextColor((HDC)wParam, RGB(0, 0, 0x80));
        return brush;
    }
    case WM_DESTROY:
        // Done while the handle is still valid; the message then goes on to the base class.
        UnregisterPageWnd(m_hWnd);
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}
