/*
 * Runs the bank transfer form: it loads bank rules and signed accounts, narrows them through a
 * cascade of combos, and sends transfers or balance queries for the account finally chosen. Each
 * cascade step refills the next combo and calls the next handler itself, from business type down
 * to account. A balance query leaves its serial number in the signed-account row, where the poller
 * thread finds it and later replaces it with the outcome. That table is shared by the window's
 * thread and the poller, so its lock guards access once the poller runs; the other two tables are
 * used by the window's thread alone. Data-change bits are collected while the panel is hidden and
 * acted on when it is visible.
 */
#include "pages/BankTransferPanel.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "pages/ListPage.h"
#include "pages/QueryResource.h"
#include "platform/core/SecureZero.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/PageRegistry.h"
#include "session/PasswordTransport.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

// Besides the account itself a row carries the state of its balance query: 912 is the pending
// serial number, empty when nothing is pending, 1739 the clock stamp of the last poll, and 1575
// the text shown as the balance.
const tagFIXHEADERINFO g_hdrSignedAccounts[] = {
    {692, "YHDM", "C8", 0},  {693, "YHZH", "C48", 0}, {511, "BZ", "C4", 0},  {716, "ZJZH", "C16", 0},
    {1575, "YHYE", "C32", 0}, {912, "SQH", "C32", 0}, {1739, "BDSJ", "N1", 0}, {605, "KHH", "C16", 0},
    {0, "", "", 0},
};

// 904, 905 and 907 are bit masks tested against the business type, whose values 1, 2 and 4 are
// single bits. They say whether the type is offered, needs the trade password, and needs the bank
// password.
const tagFIXHEADERINFO g_hdrBankParams[] = {
    {692, "YHDM", "C8", 0}, {511, "BZ", "C4", 0},   {905, "ZJMMXY", "N1", 0},
    {907, "YHMMXY", "N1", 0}, {904, "ZQYW", "N1", 0}, {0, "", "", 0},
};

namespace
{
const char kNotUpdated[] = "余额未更新";
const char kQuerying[] = "正在查询...";

void EnableItem(CWnd* dialog, UINT id, BOOL enable)
{
    if (CWnd* item = dialog->GetDlgItem((int)id))
        item->EnableWindow(enable);
}

// A control missing from the dialog counts as disabled, so OnOK does not demand its value and the
// senders leave it out.
BOOL IsItemEnabled(CWnd* dialog, UINT id)
{
    CWnd* item = dialog->GetDlgItem((int)id);
    return item && item->IsWindowEnabled();
}

// Puts the distinct values of the field among the rows that pass into the
// combo (first seen first, each with its name) and selects the first.
template <class Pass, class Name>
void FillDistinct(CFlexComboBox& combo, CFixRecord& rows, int field, Pass pass, Name name)
{
    combo.ResetContent();
    CStringArray seen;
    for (int i = 0; i < rows.GetCount(); ++i)
    {
        if (!pass(i))
            continue;
        CString value = rows.Get(field, i);
        BOOL known = FALSE;
        for (int k = 0; k < seen.GetSize() && !known; ++k)
            known = seen[k] == value;
        if (known)
            continue;
        seen.Add(value);
        combo.AddString(value, name(value));
    }
    if (combo.GetCount() > 0)
        combo.SetCurSel(0);
}
} // namespace

CBankTransferPanel::CBankTransferPanel(CWnd* parent)
    : CFlexDialog(IDD_BANKTRANSFER, parent), m_nTemplateId(IDD_BANKTRANSFER)
{
}

CBankTransferPanel::~CBankTransferPanel()
{
    // Covers a panel deleted without DestroyWindow: destroying a std::thread that is still
    // joinable ends the program, and the poller uses members of this object. After DestroyWindow
    // the thread is already joined and this does nothing more.
    m_nPoller.fetch_or(POLLER_STOP);
    if (m_poller.joinable())
        m_poller.join();
    WipePassword(m_strBankPassword);
    WipePassword(m_strTradePassword);
}

BOOL CBankTransferPanel::Create(CWnd* parent)
{
    return CFlexDialog::Create(m_nTemplateId, parent);
}

BOOL CBankTransferPanel::DestroyWindow()
{
    // The stop bit has to be set before the join, or the loop in RunPoller would not end. The
    // passwords are wiped while the window still exists, so that the edits can be emptied too.
    UnregisterPageWnd(m_hWnd);
    m_nPoller.fetch_or(POLLER_STOP);
    // The poller's request wait is bounded (and ends at once once the
    // program's requests are stopped).
    if (m_poller.joinable())
        m_poller.join();
    WipePasswords();
    return CFlexDialog::DestroyWindow();
}

void CBankTransferPanel::DeletePanel()
{
    // The panel must have been allocated with new, and the caller must not touch it afterwards.
    if (m_hWnd)
        DestroyWindow();
    delete this;
}

void CBankTransferPanel::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BANK_KIND, m_cbKind);
    DDX_Control(dx, IDC_BANK_ACCOUNT, m_cbAccount);
    DDX_Control(dx, IDC_BANK_BANK, m_cbBank);
    DDX_Control(dx, IDC_BANK_CURRENCY, m_cbCurrency);
    DDX_Text(dx, IDC_BANK_BANKPASSWORD, m_strBankPassword);
    DDX_Text(dx, IDC_BANK_TRADEPASSWORD, m_strTradePassword);
    DDX_Control(dx, IDC_BANK_AMOUNT, m_edAmount);
}

BOOL CBankTransferPanel::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    RegisterPageWnd(m_hWnd);
    m_edAmount.SetEditStyle(FES_NONEGATIVE);
    m_edAmount.SetDecimals(2);
    // Both tables must be filled before OnKindChanged joins them, and a type must be selected
    // before it reads the combo. The poller starts last, so loading and the first cascade run
    // without a second thread.
    LoadBankParams();
    LoadSignedAccounts();
    m_cbKind.ResetContent();
    m_cbKind.AddString("1", "银行转交易所");
    m_cbKind.AddString("2", "交易所转银行");
    m_cbKind.AddString("4", "查询银行余额");
    m_cbKind.SetSel("1");
    OnKindChanged();
    EnableItem(this, IDOK, g_nConnState == 1);
    m_poller = std::thread([this] { RunPoller(); });
    return TRUE;
}

void CBankTransferPanel::LoadBankParams()
{
    m_recParams.Create(g_hdrBankParams);
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(101009);
    request->SetString(566, "tYZZZCS");
    request->SetLong(1332, 1);
    request->SendAndWait();
    // The first row is not data: its 1815 holds the field list by which the following rows are
    // read into the table.
    if (request->NextRow())
    {
        CString fields = request->GetString(1815);
        while (request->NextRow())
            AppendDictRow(&m_recParams, request, fields);
    }
    CFixRequest::Release(request);
}

void CBankTransferPanel::LoadSignedAccounts()
{
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(303103);
    // A customer number that cannot go into a tag asks nothing: no accounts.
    const BOOL items = SetRequestAccount(request, GetCurrentCustomerNo());
    // The wait for the server comes before the lock is taken, so the poller is not held up by it.
    // The table is rebuilt even when nothing was asked, which leaves it without accounts.
    if (items)
        request->SendAndWait();
    m_recSigned.acquireLockExclusive();
    m_recSigned.Create(g_hdrSignedAccounts);
    while (items && request->NextRow())
    {
        // A row with a negative 507 is not taken as an account.
        if (request->GetLong(507) < 0)
            continue;
        m_recSigned.GetMemRecord()->Append();
        request->CopyRowTo(&m_recSigned);
    }
    m_recSigned.releaseLockExclusive();
    CFixRequest::Release(request);
}

void CBankTransferPanel::OnKindChanged()
{
    const int sel = m_cbKind.GetCurSel();
    // Without a selection the type is 0, which matches no mask, so the filtered table and the
    // combos below it end up empty.
    m_nKind = sel >= 0 ? (int)m_cbKind.GetLong(sel) : 0;
    const BOOL amount = m_nKind == 1 || m_nKind == 2;
    EnableItem(this, IDC_BANK_AMOUNT_LABEL, amount);
    EnableItem(this, IDC_BANK_AMOUNT, amount);

    m_recSigned.acquireLockShared();
    // Keeps the signed accounts whose bank and currency have a parameter row that allows the type.
    // With 904 = 5, types 1 and 4 pass (5 & 1 = 1, 5 & 4 = 4) and type 2 does not (5 & 2 = 0).
    m_recFiltered.Create(g_hdrSignedAccounts);
    for (int s = 0; s < m_recSigned.GetCount(); ++s)
        for (int p = 0; p < m_recParams.GetCount(); ++p)
            if (m_recParams.Get(692, p) == m_recSigned.Get(692, s) &&
                m_recParams.Get(511, p) == m_recSigned.Get(511, s) && (m_recParams.GetLong(904, p) & m_nKind))
                m_recFiltered.Append(&m_recSigned, s);
    m_recSigned.releaseLockShared();

    FillDistinct(m_cbCurrency, m_recFiltered, 511, [](int) { return true; }, GetCurrencyName);
    // Selecting an entry from code does not raise the combo's change notification, so the next
    // step of the cascade is called directly here and in the handlers below.
    OnCurrencyChanged();
}

void CBankTransferPanel::OnCurrencyChanged()
{
    const int sel = m_cbCurrency.GetCurSel();
    m_strCurrency = sel >= 0 ? m_cbCurrency.GetString(sel) : CString();
    UpdatePasswordFields();
    FillDistinct(
        m_cbBank, m_recFiltered, 692, [&](int i) { return m_recFiltered.Get(511, i) == m_strCurrency; },
        GetInstitutionName);
    OnBankChanged();
}

void CBankTransferPanel::OnBankChanged()
{
    const int sel = m_cbBank.GetCurSel();
    m_strBank = sel >= 0 ? m_cbBank.GetString(sel) : CString();
    UpdatePasswordFields();
    m_cbAccount.ResetContent();
    for (int i = 0; i < m_recFiltered.GetCount(); ++i)
        if (m_recFiltered.Get(511, i) == m_strCurrency && m_recFiltered.Get(692, i) == m_strBank)
        {
            int item = m_cbAccount.AddString(m_recFiltered.Get(693, i));
            // The item data ties the entry to its row in m_recFiltered, so the lookup does not
            // depend on the entry's position in the list. The index stays valid because that table
            // is rebuilt only in OnKindChanged, which also refills this combo.
            if (item >= 0)
                m_cbAccount.SetItemData(item, (DWORD_PTR)i);
        }
    // Cleared first so that a bank without accounts does not keep the previous choice.
    m_strBankAccount.Empty();
    m_strFundAccount.Empty();
    if (m_cbAccount.GetCount() > 0)
    {
        m_cbAccount.SetCurSel(0);
        OnAccountChanged();
    }
}

// Sets the password edits by the first parameter row of the chosen currency and bank; without such
// a row they keep their state. With 907 = 3 the bank password is asked for types 1 and 2 but not
// 4, since 3 & 4 = 0. OnOK and the senders later read the enabled state of the edits to decide
// which passwords are needed.
void CBankTransferPanel::UpdatePasswordFields()
{
    for (int p = 0; p < m_recParams.GetCount(); ++p)
        if (m_recParams.Get(511, p) == m_strCurrency && m_recParams.Get(692, p) == m_strBank)
        {
            const BOOL bank = (m_recParams.GetLong(907, p) & m_nKind) != 0;
            const BOOL trade = (m_recParams.GetLong(905, p) & m_nKind) != 0;
            EnableItem(this, IDC_BANK_BANKPASSWORD_LABEL, bank);
            EnableItem(this, IDC_BANK_BANKPASSWORD, bank);
            EnableItem(this, IDC_BANK_TRADEPASSWORD_LABEL, trade);
            EnableItem(this, IDC_BANK_TRADEPASSWORD, trade);
            return;
        }
}

void CBankTransferPanel::OnAccountChanged()
{
    const int sel = m_cbAccount.GetCurSel();
    if (sel < 0)
        return;
    const int row = (int)m_cbAccount.GetItemData(sel);
    if (row < 0 || row >= m_recFiltered.GetCount())
        return;
    m_strBankAccount = m_recFiltered.Get(693, row);
    m_strFundAccount = m_recFiltered.Get(716, row);
    ShowWithdrawable();
    ShowBankBalance();
}

// Starts from 617 of the first funds row with the chosen account and currency, or 0 when there is
// none. With the parameter set to 1 it waits for a server answer on the calling thread, after
// releasing the funds lock. An amount of 1000.00 with two matching rows of 12.50 and 7.50 in 766
// is shown as 980.00. OnOK reads this text back as the transfer limit.
void CBankTransferPanel::ShowWithdrawable()
{
    double amount = 0;
    g_recFunds.acquireLockShared();
    for (int i = 0; i < g_recFunds.GetCount(); ++i)
        if (g_recFunds.Get(716, i) == m_strFundAccount && g_recFunds.Get(511, i) == m_strCurrency)
        {
            amount = g_recFunds.GetDouble(617, i);
            break;
        }
    g_recFunds.releaseLockShared();
    if (g_nParam0625 == 1)
    {
        // The fixed fees still owed on the account are not withdrawable.
        CFixRequest* request = CFixRequest::Create(g_pSession);
        request->SetFunction(106019);
        const BOOL items = SetRequestAccount(request, GetCurrentCustomerNo()) &&
                           request->SetLong(1332, 0) && request->SetLong(9109, 1) &&
                           request->SetLong(9110, 200);
        if (items)
            request->SendAndWait();
        while (items && request->NextRow())
            if (request->GetString(795) == m_strFundAccount)
                amount -= atof(request->GetString(766));
        CFixRequest::Release(request);
    }
    CString text;
    text.Format("%.2lf", amount);
    SetDlgItemText(IDC_BANK_WITHDRAWABLE, text);
}

// The caller must hold the lock of m_recSigned, also while it uses the returned row, because a
// reload can renumber the rows.
int CBankTransferPanel::FindChosenAccount()
{
    const CFixFieldValue key[] = {{692, (const char*)m_strBank},
                                  {693, (const char*)m_strBankAccount},
                                  {511, (const char*)m_strCurrency}};
    return m_recSigned.LocateEx(key, 3);
}

void CBankTransferPanel::ShowBankBalance()
{
    m_recSigned.acquireLockShared();
    const int row = FindChosenAccount();
    CString text = row >= 0 ? m_recSigned.Get(1575, row) : CString();
    m_recSigned.releaseLockShared();
    SetDlgItemText(IDC_BANK_BALANCE, text.IsEmpty() ? kNotUpdated : (const char*)text);
}

void CBankTransferPanel::WipePasswords()
{
    // Emptying the members alone would not be enough: the edits keep their own copy, which the
    // next UpdateData would bring back.
    WipePassword(m_strBankPassword);
    WipePassword(m_strTradePassword);
    if (m_hWnd)
    {
        SetDlgItemText(IDC_BANK_BANKPASSWORD, "");
        SetDlgItemText(IDC_BANK_TRADEPASSWORD, "");
    }
}

void CBankTransferPanel::ClearAmount()
{
    SetDlgItemText(IDC_BANK_AMOUNT, "");
}

void CBankTransferPanel::OnOK()
{
    UpdateData(TRUE);
    const double amount = m_edAmount.GetDouble();
    // The small threshold stands for zero in floating point. Only the two transfer types need an
    // amount.
    if ((m_nKind == 1 || m_nKind == 2) && IsItemEnabled(this, IDC_BANK_AMOUNT) && amount < 0.000001)
    {
        GotoDlgCtrl(GetDlgItem(IDC_BANK_AMOUNT));
        return;
    }
    if (IsItemEnabled(this, IDC_BANK_BANKPASSWORD) && m_strBankPassword.IsEmpty())
    {
        GotoDlgCtrl(GetDlgItem(IDC_BANK_BANKPASSWORD));
        return;
    }
    if (IsItemEnabled(this, IDC_BANK_TRADEPASSWORD) && m_strTradePassword.IsEmpty())
    {
        GotoDlgCtrl(GetDlgItem(IDC_BANK_TRADEPASSWORD));
        return;
    }
    if (m_nKind == 2)
    {
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS, 0);
        // Recomputes the limit just before the comparison, which uses the displayed text: against
        // 980.00 an amount of 980.01 is refused and 980.00 passes.
        ShowWithdrawable();
        if (amount > GetDlgItemDouble(IDC_BANK_WITHDRAWABLE))
        {
            MessageBox("转帐金额大于可取金额", "转帐错误", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    if (m_nKind == 1 || m_nKind == 2)
        SendTransfer(amount);
    else if (m_nKind == 4)
        SendBalanceQuery();
}

// Prepares the passwords before creating the request, so a refused password costs no request. On
// success the chosen row's balance is marked as not updated, because the transfer changes it.
// Passwords and amount are cleared after a failure as well, so another attempt has to be typed in
// again.
void CBankTransferPanel::SendTransfer(double amount)
{
    const BOOL bankPassword = IsItemEnabled(this, IDC_BANK_BANKPASSWORD);
    const BOOL tradePassword = IsItemEnabled(this, IDC_BANK_TRADEPASSWORD);
    const int mode = GetPasswordMode();
    char bankBuffer[PASSWORD_BUFFER_SIZE] = {};
    char tradeBuffer[PASSWORD_BUFFER_SIZE] = {};
    CString error;
    UINT refused = 0;
    // The else branch means only the first refused password is reported, and focus goes to its
    // edit. The bank password is always prepared with mode 0, the trade password with the
    // configured mode.
    if (bankPassword && !MakeTransportPassword(m_strBankPassword, 0, bankBuffer, &error))
        refused = IDC_BANK_BANKPASSWORD;
    else if (tradePassword && !MakeTransportPassword(m_strTradePassword, mode, tradeBuffer, &error))
        refused = IDC_BANK_TRADEPASSWORD;
    if (refused)
    {
        // Both buffers are wiped because the bank password may already be prepared when the trade
        // password is refused.
        SecureZeroMemory(bankBuffer, sizeof bankBuffer);
        SecureZeroMemory(tradeBuffer, sizeof tradeBuffer);
        WipePasswords();
        MessageBox(error, "银商转账", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem((int)refused));
        return;
    }

    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(m_nKind == 1 ? 203111 : 203113);
    // The chain stops at the first value that cannot be set, and the request is then not sent at
    // all rather than sent with a field missing.
    BOOL items = SetRequestAccount(request, GetCurrentCustomerNo()) &&
                 request->SetString(692, m_strBank) && request->SetString(716, m_strFundAccount) &&
                 request->SetString(693, m_strBankAccount) &&
                 request->SetString(511, m_strCurrency) && request->SetDouble(733, amount) &&
                 request->SetLong(680, g_nOrderMethod);
    if (items && bankPassword)
        items = request->SetString(910, bankBuffer);
    // The mode goes along in 781, since the content of 714 was prepared according to it.
    if (items && tradePassword)
        items = request->SetLong(781, mode) && request->SetString(714, tradeBuffer);
    // Wiped before the wait for the server, and on the path that sends nothing too.
    SecureZeroMemory(bankBuffer, sizeof bankBuffer);
    SecureZeroMemory(tradeBuffer, sizeof tradeBuffer);
    CString message;
    LONG result = 0;
    if (items)
    {
        request->SendAndWait();
        request->NextRow();
        message = request->GetErrorText();
        result = request->GetLong(507);
    }
    else
        message = "转帐申请含有无效字符,未发送";
    CFixRequest::Release(request);
    // Comes before the message box, which could otherwise stay open with the passwords still in
    // memory.
    WipePasswords();
    // A 507 of 1 or more means accepted. The initial 0 makes an unsent request take the failure
    // path and show its own message.
    if (result >= 1)
    {
        ClearAmount();
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS | PAGEBIT_TRANSFERS, 0);
        m_recSigned.acquireLockExclusive();
        const int row = FindChosenAccount();
        if (row >= 0)
            m_recSigned.Set(1575, kNotUpdated, row);
        m_recSigned.releaseLockExclusive();
        SetDlgItemText(IDC_BANK_BALANCE, kNotUpdated);
        message = "转帐申请成功，请稍后刷新查看转帐处理结果";
    }
    MessageBox(message, "银商转账", MB_OK | MB_ICONINFORMATION);
    ClearAmount();
}

// Only starts the query: acceptance returns a serial number in 912, and the balance arrives later
// through PollOnce.
void CBankTransferPanel::SendBalanceQuery()
{
    const BOOL bankPassword = IsItemEnabled(this, IDC_BANK_BANKPASSWORD);
    char bankBuffer[PASSWORD_BUFFER_SIZE] = {};
    CString error;
    if (bankPassword && !MakeTransportPassword(m_strBankPassword, 0, bankBuffer, &error))
    {
        WipePasswords();
        MessageBox(error, "查询银行金额", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_BANK_BANKPASSWORD));
        return;
    }
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(203119);
    BOOL items = SetRequestAccount(request, GetCurrentCustomerNo()) &&
                 request->SetString(692, m_strBank) && request->SetString(716, m_strFundAccount) &&
                 request->SetString(693, m_strBankAccount) &&
                 request->SetString(511, m_strCurrency) && request->SetLong(680, g_nOrderMethod);
    if (items && bankPassword)
        items = request->SetString(910, bankBuffer);
    SecureZeroMemory(bankBuffer, sizeof bankBuffer);
    CString message, serial;
    LONG result = 0;
    if (items)
    {
        request->SendAndWait();
        request->NextRow();
        message = request->GetErrorText();
        result = request->GetLong(507);
        serial = request->GetString(912);
    }
    else
        message = "查询申请含有无效字符,未发送";
    CFixRequest::Release(request);
    WipePasswords();
    if (result < 1)
        MessageBox(message, "查询银行金额", MB_OK | MB_ICONINFORMATION);
    else
    {
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_TRANSFERS, 0);
        m_strSerial = serial;
        // Serial number, text and stamp are written under one lock, so the poller cannot see the
        // new serial number with an old stamp.
        m_recSigned.acquireLockExclusive();
        const int row = FindChosenAccount();
        if (row >= 0)
        {
            m_recSigned.Set(912, (const char*)serial, row);
            m_recSigned.Set(1575, kQuerying, row);
            // Due for its first poll at once.
            m_recSigned.Set(1739, (LONG)(GetMilliseconds() - kPollIntervalMs - 1), row);
        }
        m_recSigned.releaseLockExclusive();
        SetDlgItemText(IDC_BANK_BALANCE, kQuerying);
    }
    ClearAmount();
}

// Holds the lock only to pick a row and to store the result, not during the request, so the
// window's thread can use the table meanwhile. Row numbers may change in that time, which is why
// the row is found again by its serial number; if it is gone, the answer is dropped.
BOOL CBankTransferPanel::PollOnce()
{
    const LONG now = GetMilliseconds();
    CString bank, serial;
    m_recSigned.acquireLockShared();
    for (int i = 0; i < m_recSigned.GetCount() && serial.IsEmpty(); ++i)
    {
        CString pending = m_recSigned.Get(912, i);
        // Stamps of the millisecond clock wrap: compared by difference.
        if (!pending.IsEmpty() && (LONG)((ULONG)now - (ULONG)m_recSigned.GetLong(1739, i)) > kPollIntervalMs)
        {
            serial = pending;
            bank = m_recSigned.Get(692, i);
        }
    }
    m_recSigned.releaseLockShared();
    if (serial.IsEmpty())
        return FALSE;

    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(303111);
    // A serial number that cannot go into a tag is never asked for; the
    // row stays pending and is looked at again after the interval.
    const BOOL items = SetRequestAccount(request, GetCurrentCustomerNo()) &&
                       request->SetString(692, bank) && request->SetString(912, serial);
    if (items)
        request->SendAndWait();
    // Without an answer row the state stays 0, which is not final, so the query is repeated after
    // the interval.
    LONG state = 0;
    CString text;
    if (items && request->NextRow())
    {
        state = request->GetLong(880);
        text = request->GetString(state == 111 ? 501 : 830);
    }
    CFixRequest::Release(request);

    // 111 ends the query with the text of 501, a negative state ends it with the text of 830;
    // every other state keeps it pending.
    BOOL final = state == 111 || state < 0;
    m_recSigned.acquireLockExclusive();
    const int row = m_recSigned.LocateEx({{912, (const char*)serial}});
    if (row >= 0)
    {
        if (final)
        {
            // An empty serial number takes the row out of polling.
            m_recSigned.Set(912, "", row);
            m_recSigned.Set(1575, (const char*)text, row);
        }
        else
            m_recSigned.Set(1739, now, row);
    }
    m_recSigned.releaseLockExclusive();
    // The poller touches no control itself; the panel redraws the balance on its own thread when
    // it receives this bit.
    if (final)
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_TRANSFERS, 0);
    return TRUE;
}

void CBankTransferPanel::RunPoller()
{
    // Running and stop share one word and are set from different threads; the atomic bit
    // operations keep either from erasing the other.
    m_nPoller.fetch_or(POLLER_RUNNING);
    while (!(m_nPoller.load() & POLLER_STOP))
    {
        // After a poll the next pass follows at once, in case another row is due. Otherwise the
        // 300 ms pause is cut into six steps of 50, so a stop request is noticed quickly and the
        // join stays short.
        int delay = PollOnce() ? 0 : 300;
        for (; delay > 0 && !(m_nPoller.load() & POLLER_STOP); delay -= 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_nPoller.fetch_and(~(DWORD)POLLER_RUNNING);
}

void CBankTransferPanel::ActOnBits()
{
    // The bits stay in m_nPending while the panel is hidden, so several changes lead to one update
    // later.
    if (!IsWindowVisible())
        return;
    if (m_nPending & PAGEBIT_ACCOUNT)
    {
        // The account change is handled first because it rebuilds the cascade that the other two
        // displays depend on. It then sets their bits, so the blocks below run in this same call.
        m_nPending &= ~PAGEBIT_ACCOUNT;
        LoadSignedAccounts();
        OnKindChanged();
        WipePasswords();
        ClearAmount();
        UpdateData(FALSE);
        m_nPending |= PAGEBIT_TRANSFERS | PAGEBIT_FUNDS;
    }
    if (m_nPending & PAGEBIT_TRANSFERS)
    {
        m_nPending &= ~PAGEBIT_TRANSFERS;
        ShowBankBalance();
    }
    if (m_nPending & PAGEBIT_FUNDS)
    {
        m_nPending &= ~PAGEBIT_FUNDS;
        ShowWithdrawable();
    }
}

BOOL CBankTransferPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK)
    {
        // A choice made with the list closed arrives as a selection change and is handled
        // directly. Notifications from other controls go on to the base class.
        CWnd* combo = GetDlgItem((int)id);
        // While the list is open a selection change only follows the
        // highlight; the choice counts when it ends.
        if (code == CBN_SELCHANGE && combo && combo->SendMessage(CB_GETDROPPEDSTATE))
            return TRUE;
        switch (id)
        {
        case IDC_BANK_KIND:
            OnKindChanged();
            return TRUE;
        case IDC_BANK_CURRENCY:
            OnCurrencyChanged();
            return TRUE;
        case IDC_BANK_BANK:
            OnBankChanged();
            return TRUE;
        case IDC_BANK_ACCOUNT:
            OnAccountChanged();
            return TRUE;
        }
    }
    return CFlexDialog::OnCommand(wParam, lParam);
}

LRESULT CBankTransferPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DATA_CHANGED:
        // Other bits are masked out, since ActOnBits would never clear them.
        m_nPending |= (DWORD)wParam & (PAGEBIT_ACCOUNT | PAGEBIT_TRANSFERS | PAGEBIT_FUNDS);
        ActOnBits();
        return 1;
    case WM_DATA_REFRESH:
        return 1;
    case WM_TRADE_COMMAND:
        // Keeps the OK button in step with the connection after OnInitDialog has set it once; only
        // the value 1 enables it.
        if (wParam == 24)
            EnableItem(this, IDOK, lParam == 1);
        return 1;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (wParam)
        {
            // Acted on once the window is visible.
            PostMessage(WM_DATA_CHANGED, 0, 0);
        }
        return r;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    {
        // The base class runs first because it may set colours on the same device context; the
        // dark blue for the two amounts must come after it. The brush it returns is passed on
        // unchanged.
        LRESULT brush = CFlexDialog::WindowProc(message, wParam, lParam);
        const int id = ::GetDlgCtrlID((HWND)lParam);
        if (id == IDC_BANK_WITHDRAWABLE || id == IDC_BANK_BALANCE)
            ::SetTextColor((HDC)wParam, RGB(0, 0, 0x80));
        return brush;
    }
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}
