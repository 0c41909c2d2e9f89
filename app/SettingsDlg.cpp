#include "app/SettingsDlg.h"

#include <vector>

#include "app/SettingsResource.h"
#include "records/Configure.h"
#include "session/ExtendedProfile.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"

namespace
{
// A page hot key: its control and its key in the HOTKEY section, in the
// order the keys are written.
struct HotKeyField
{
    CFlexHotKeyCtrl CSettingsDlg::*control;
    int id;
    const char* key;
};
const HotKeyField kHotKeys[] = {
    {&CSettingsDlg::m_hkFundDetails, IDC_SETTINGS_HK_ZJMX, "ZJMX"},
    {&CSettingsDlg::m_hkBank, IDC_SETTINGS_HK_YZYW, "YZYW"},
    {&CSettingsDlg::m_hkOrders, IDC_SETTINGS_HK_WTCX, "WTCX"},
    {&CSettingsDlg::m_hkHistory, IDC_SETTINGS_HK_LSCJ, "LSCJ"},
    {&CSettingsDlg::m_hkKline, IDC_SETTINGS_HK_KLINE, "KLINE"},
    {&CSettingsDlg::m_hkInfo, IDC_SETTINGS_HK_HTTP, "HTTP"},
    {&CSettingsDlg::m_hkTrades, IDC_SETTINGS_HK_DRCJ, "DRCJ"},
    {&CSettingsDlg::m_hkHoldings, IDC_SETTINGS_HK_CCCX, "CCCX"},
};

// A check box and the private store's flag it edits.
struct CheckField
{
    int CSettingsDlg::*member;
    int id;
    const char* section;
    const char* key;
    BOOL def;
};
const CheckField kChecks[] = {
    {&CSettingsDlg::m_bOrderConfirm, IDC_SETTINGS_ORDERCONFIRM, "TESSAM", "Order Confirm", TRUE},
    {&CSettingsDlg::m_bOrderPrompt, IDC_SETTINGS_ORDERPROMPT, "TESSAM", "Order Prompt", TRUE},
    {&CSettingsDlg::m_bWithdrawConfirm, IDC_SETTINGS_WITHDRAWCONFIRM, "TESSAM", "Withdraw Confirm", TRUE},
    {&CSettingsDlg::m_bWithdrawPrompt, IDC_SETTINGS_WITHDRAWPROMPT, "TESSAM", "Withdraw Prompt", TRUE},
    {&CSettingsDlg::m_bLeftAlign, IDC_SETTINGS_LEFTALIGN, "SYSTEM", "Numeric Leftalign", FALSE},
    {&CSettingsDlg::m_bOrderPrint, IDC_SETTINGS_ORDERPRINT, "TESSAM", "Order Print", TRUE},
};

// The message that tells the main window to re-read its settings.
const WPARAM kSettingsChanged = 0x2000000;

CString StoredText(const char* section, const char* key)
{
    return ReadPrivateConfigure(section, key);
}

// Writes a read-only value back: its stored text, untouched; nothing when
// none was stored.
void WriteBack(const char* section, const char* key, const CString& stored)
{
    if (!stored.IsEmpty())
        WritePrivateConfigure(section, key, (const char*)stored);
}

// A reminder delay: the extended setting when above 0, else the private one.
int ReminderMinutes(LONG extended, const char* key, int def)
{
    if (extended > 0)
        return (int)extended;
    return ReadPrivateConfigInt("TESSAM", key, def, 0, 0);
}
} // namespace

CSettingsDlg::CSettingsDlg(CWnd* parent) : CDialog(IDD_SETTINGS, parent) {}

void CSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (const HotKeyField& f : kHotKeys)
        DDX_Control(dx, f.id, this->*f.control);
    DDX_Text(dx, IDC_SETTINGS_QUOTEFRESH, m_nQuoteFresh);
    DDX_Text(dx, IDC_SETTINGS_AUTOLOCK, m_nAutoLock);
    for (const CheckField& f : kChecks)
        DDX_Check(dx, f.id, this->*f.member);
    DDX_Text(dx, IDC_SETTINGS_QUANTITYREMIND, m_nQuantityRemind);
    DDX_Text(dx, IDC_SETTINGS_NOTRADEREMIND, m_nNoTradeRemind);
}

BOOL CSettingsDlg::OnInitDialog()
{
    m_nQuoteFresh = ReadPrivateConfigInt("TESSAM", "Quote Fresh", 3, 1, 3600);
    m_nAutoLock = ReadPrivateConfigInt("SYSTEM", "Auto Lock", 0, 0, 3600);
    for (const CheckField& f : kChecks)
        this->*f.member = ReadPrivateConfigure(f.section, f.key, f.def);
    m_nQuantityRemind = ReminderMinutes(g_nExtWtslbztssj, "WTSLBZTSSJ", 5);
    m_nNoTradeRemind = ReminderMinutes(g_nExtWtwcjtssj, "WTWCJTSSJ", 15);
    m_strStoredQuoteFresh = StoredText("TESSAM", "Quote Fresh");
    m_strStoredQuantityRemind = StoredText("TESSAM", "WTSLBZTSSJ");
    m_strStoredNoTradeRemind = StoredText("TESSAM", "WTWCJTSSJ");

    CDialog::OnInitDialog();
    for (const HotKeyField& f : kHotKeys)
        (this->*f.control).ReadProfileHotKey("HOTKEY", f.key, 0);
    LayoutRows();
    for (int id : {IDC_SETTINGS_QUOTEFRESH, IDC_SETTINGS_QUANTITYREMIND, IDC_SETTINGS_NOTRADEREMIND})
        GetDlgItem(id)->EnableWindow(FALSE);
    return TRUE;
}

void CSettingsDlg::RemoveBand(int top, int bottom, bool hide)
{
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    const int shift = bottom - top + 4;
    for (HWND h : children)
    {
        CRect r;
        ::GetWindowRect(h, &r);
        ScreenToClient(&r);
        if (hide && r.top >= top - 2 && r.bottom <= bottom + 2)
            ::ShowWindow(h, SW_HIDE);
        else if (r.top > bottom + 2)
            ::SetWindowPos(h, nullptr, r.left, r.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect w;
    GetWindowRect(&w);
    SetWindowPos(nullptr, 0, 0, w.Width(), w.Height() - shift, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSettingsDlg::LayoutRows()
{
    auto clientRect = [this](int id)
    {
        CRect r;
        GetDlgItem(id)->GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    };
    if (g_recCustomerLimits.GetCount() <= 0)
        RemoveBand(clientRect(IDC_SETTINGS_QUANTITYREMIND).top, clientRect(IDC_SETTINGS_NOTRADEREMIND).bottom, true);
    if (g_nParam0609 == 0)
    {
        CRect r = clientRect(IDC_SETTINGS_ORDERPRINT);
        GetDlgItem(IDC_SETTINGS_ORDERPRINT)->ShowWindow(SW_HIDE);
        RemoveBand(r.top, r.bottom, false);
    }
    Invalidate();
}

void CSettingsDlg::OnOK()
{
    // A value that fails its check (an idle time that is no whole number)
    // has been named in a message and has the focus: the dialog stays open
    // with everything the user changed, to be corrected, as nothing read
    // after that field would be taken.
    if (!UpdateData(TRUE))
        return;
    WriteBack("TESSAM", "Quote Fresh", m_strStoredQuoteFresh);
    WritePrivateConfigure("SYSTEM", "Auto Lock", m_nAutoLock);
    for (const CheckField& f : kChecks)
        WritePrivateConfigure(f.section, f.key, this->*f.member);
    WriteBack("TESSAM", "WTSLBZTSSJ", m_strStoredQuantityRemind);
    WriteBack("TESSAM", "WTWCJTSSJ", m_strStoredNoTradeRemind);
    for (const HotKeyField& f : kHotKeys)
        (this->*f.control).WriteProfileHotKey("HOTKEY", f.key);
    ::PostMessage(g_hMainWnd, WM_DATA_CHANGED, kSettingsChanged, 0);
    EndDialog(IDOK);
}
