/*
 * Changes one of two passwords of an account row, chosen by m_nMode, which also selects the
 * caption, the function number and the row field updated at the end. OnOK compares the typed
 * texts, converts old and new to transport form, wipes the strings, sends the request and stores
 * the new form once the answer is positive. The edits keep their own text after WipeTyped, so the
 * next UpdateData fills the strings again.
 */
#include "app/ChangePasswordDlg.h"

#include "app/ChangeRequest.h"
#include "app/SettingsResource.h"
#include "platform/core/SecureZero.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
#include "session/TradeFixComm.h"

CChangePasswordDlg::CChangePasswordDlg(CWnd* parent) : CDialog(IDD_CHANGEPASSWORD, parent) {}

CChangePasswordDlg::~CChangePasswordDlg() { WipeTyped(); }

void CChangePasswordDlg::WipeTyped()
{
    WipePassword(m_strOld);
    WipePassword(m_strNew);
    WipePassword(m_strRepeat);
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PASSWORD_REPEAT, m_repeatEdit);
    DDX_Control(dx, IDC_PASSWORD_NEW, m_newEdit);
    DDX_Control(dx, IDC_PASSWORD_OLD, m_oldEdit);
    DDX_Text(dx, IDC_PASSWORD_OLD, m_strOld);
    DDV_MaxChars(dx, m_strOld, 16);
    DDX_Text(dx, IDC_PASSWORD_REPEAT, m_strRepeat);
    DDV_MaxChars(dx, m_strRepeat, 16);
    DDX_Text(dx, IDC_PASSWORD_NEW, m_strNew);
    DDV_MaxChars(dx, m_strNew, 16);
    // DDX_Radio yields the zero-based position in the button group, so the trade button gives 0
    // and the fund button 1.
    DDX_Radio(dx, IDC_PASSWORD_MODE_TRADE, m_nMode);
}

void CChangePasswordDlg::UpdateCaption()
{
    m_strCaption = m_nMode == 0 ? "修改交易密码" : "修改资金密码";
    SetWindowText(m_strCaption);
}

BOOL CChangePasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateCaption();
    if (m_nAccountRow < 0)
        m_nAccountRow = (int)g_nCurrentAccount;
    for (CFlexEdit* edit : {&m_oldEdit, &m_newEdit, &m_repeatEdit})
        edit->SetEditStyle(FES_KEYBOARD);
    return TRUE;
}

BOOL CChangePasswordDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    UINT id = LOWORD(wp);
    if ((id == IDC_PASSWORD_MODE_TRADE || id == IDC_PASSWORD_MODE_FUND) && HIWORD(wp) == BN_CLICKED)
    {
        UpdateData(TRUE);
        UpdateCaption();
        // UpdateData was needed for the mode alone but also copied the password edits into the
        // strings, so these are wiped again.
        WipeTyped();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CChangePasswordDlg::ClearNew()
{
    WipePassword(m_strNew);
    WipePassword(m_strRepeat);
    SetDlgItemText(IDC_PASSWORD_NEW, "");
    SetDlgItemText(IDC_PASSWORD_REPEAT, "");
    GotoDlgCtrl(&m_newEdit);
}

void CChangePasswordDlg::OnOK()
{
    UpdateData(TRUE);
    if (FocusFirstEmpty(this, {{&m_strOld, &m_oldEdit}, {&m_strNew, &m_newEdit}, {&m_strRepeat, &m_repeatEdit}}))
        return;
    if (m_strNew != m_strRepeat)
    {
        // The old and new edits keep their text here, so just the repeat has to be typed again.
        WipeTyped();
        MessageBox("两次输入的新密码不一致！", m_strCaption, MB_ICONEXCLAMATION);
        SetDlgItemText(IDC_PASSWORD_REPEAT, "");
        GotoDlgCtrl(&m_repeatEdit);
        return;
    }

    const int mode = GetPasswordMode();
    char oldForm[PASSWORD_BUFFER_SIZE] = {};
    char newForm[PASSWORD_BUFFER_SIZE] = {};
    CString error;
    // The new password is converted only if the old one succeeded, so error belongs to the
    // conversion that failed.
    BOOL made = MakeTransportPassword(m_strOld, mode, oldForm, &error) &&
                MakeTransportPassword(m_strNew, mode, newForm, &error);
    WipeTyped();
    if (!made)
    {
        // The old form may already be complete when converting the new password failed.
        SecureZeroMemory(oldForm, sizeof oldForm);
        MessageBox(error, m_strCaption, MB_ICONEXCLAMATION);
        ClearNew();
        return;
    }

    const int row = m_nAccountRow;
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(m_nMode == 0 ? 202010 : 202012);
    r->SetString(605, g_recAccounts.Get(605, row));
    r->SetLong(781, mode);
    r->SetString(1600, g_recAccounts.Get(1600, row));
    // The reverse of m_nMode: 1 for the trading password, 0 for the fund password.
    r->SetLong(735, 1 - m_nMode);
    r->SetString(1991, g_recAccounts.Get(697, row));
    r->SetString(610, g_recAccounts.Get(610, row));
    r->SetString(631, oldForm);
    r->SetString(640, newForm);
    SecureZeroMemory(oldForm, sizeof oldForm);
    CString text;
    LONG answer = SendChangeRequest(r, &text);

    // A text that came with a positive answer is kept; the fixed one fills in when there is none.
    if (answer > 0 && text.IsEmpty())
        text = m_nMode == 0 ? "交易密码修改成功." : "资金密码修改成功.";
    MessageBox(text, m_strCaption, MB_ICONINFORMATION);
    if (answer >= 1)
    {
        // Must come before newForm is wiped. The row keeps the transport form, in 598 for the
        // trading password and 714 for the fund password.
        g_recAccounts.Set(m_nMode == 0 ? 598 : 714, newForm, row);
        SecureZeroMemory(newForm, sizeof newForm);
        EndDialog(IDOK);
        return;
    }
    SecureZeroMemory(newForm, sizeof newForm);
    ClearNew();
}
