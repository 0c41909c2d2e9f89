/*
 * Has the server check a typed trading password before the dialog ends with IDOK. One OnOK serves
 * both uses chosen by m_nAccountRow: unlocking for the current customer, or logging a given row in
 * again and storing the accepted password there. A conversion error or a broken link leaves the
 * failure count alone, while an answer below 1 over an unbroken link raises it until the limit
 * ends the dialog with IDCANCEL.
 */
#include "app/LockDlg.h"

#include "app/ConnectResource.h"
#include "platform/core/SecureZero.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

namespace
{
const char kCaption[] = "解除锁定";
// The library's answer code of a request whose link broke while it waited.
const LONG kLinkBroken = -105;
} // namespace

CLockDlg::CLockDlg(CWnd* parent) : CDialog(IDD_LOCK, parent) {}

CLockDlg::~CLockDlg() { ClearPassword(); }

void CLockDlg::ClearPassword()
{
    WipePassword(m_strPassword);
}

void CLockDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOCK_PASSWORD, m_password);
    DDX_Control(dx, IDC_LOCK_BANNER, m_banner);
    DDX_Text(dx, IDC_LOCK_PASSWORD, m_strPassword);
}

BOOL CLockDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_LOCK_TITLE, GetProgramTitle());
    if (m_nAccountRow >= 0)
    {
        // Nothing is locked: the box asks for the password to log in again.
        SetWindowText("重新登录");
        SetDlgItemText(IDC_LOCK_PROMPT, "请输入交易密码重新登录");
        SetDlgItemText(IDOK, "登录");
    }
    // The flag is added to the style already set, so the edit's other style bits survive.
    m_password.SetEditStyle(m_password.GetEditStyle() | FES_KEYBOARD);
    return TRUE;
}

LRESULT CLockDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CTLCOLORSTATIC && ::GetDlgCtrlID((HWND)lp) == IDC_LOCK_TITLE)
    {
        HDC dc = (HDC)wp;
        ::SetBkMode(dc, TRANSPARENT);
        // The heading font may not have been created; the title then keeps the font already
        // selected in the device context.
        if (g_fontHeading.m_hObject)
            ::SelectObject(dc, g_fontHeading.m_hObject);
        return (LRESULT)::GetStockObject(NULL_BRUSH);
    }
    return CDialog::WindowProc(msg, wp, lp);
}

void CLockDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_strPassword.IsEmpty())
    {
        GotoDlgCtrl(&m_password);
        return;
    }
    // The password just typed, in its transport form.
    char buffer[PASSWORD_BUFFER_SIZE] = {};
    int mode = GetPasswordMode();
    CString error;
    BOOL made = MakeTransportPassword(m_strPassword, mode, buffer, &error);
    // From here on just the transport form in buffer is needed, so the typed text goes before any
    // further exit.
    ClearPassword();
    if (!made)
    {
        MessageBox(error, kCaption, MB_ICONEXCLAMATION);
        SetDlgItemText(IDC_LOCK_PASSWORD, "");
        GotoDlgCtrl(&m_password);
        return;
    }
    // The row has to exist at this moment, because it is read for the request and written after
    // the answer.
    const BOOL relogin = m_nAccountRow >= 0 && m_nAccountRow < g_recAccounts.GetCount();
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(190101);
    r->SetString(605, relogin ? g_recAccounts.Get(605, m_nAccountRow) : GetCurrentCustomerNo());
    r->SetLong(781, mode);
    r->SetString(598, buffer);
    r->SendAndWait();
    BOOL row = r->NextRow();
    // A complete answer without a row, or one with the library's code, is a
    // link that broke while the request waited; a wait that ran out is not.
    BOOL linkBroken = (r->IsAnswered() && !row) || (row && r->GetLong(507) == kLinkBroken);
    LONG answer = r->GetLong(507);
    // The text is copied out now because r is released before it is shown.
    CString failure = r->GetErrorText();
    CFixRequest::Release(r);
    if (!linkBroken && answer >= 1)
    {
        // An unlock changes no stored data; a new login replaces the row's password, and this must
        // happen before buffer is wiped.
        if (relogin)
            g_recAccounts.Set(598, buffer, m_nAccountRow);
        SecureZeroMemory(buffer, sizeof buffer);
        EndDialog(IDOK);
        return;
    }
    SecureZeroMemory(buffer, sizeof buffer);
    SetDlgItemText(IDC_LOCK_PASSWORD, "");
    if (linkBroken)
    {
        // The link broke: that says nothing about the password.
        MessageBox(failure, kCaption, MB_ICONEXCLAMATION);
        GotoDlgCtrl(&m_password);
        return;
    }
    // With a limit of 3 the first two failures show the message below and the third ends the
    // dialog without it.
    if (++m_nFailures >= kMaxFailures)
    {
        EndDialog(IDCANCEL);
        return;
    }
    CString text;
    text.Format("输入密码错误，连续%d次错误后程序将自动退出", kMaxFailures);
    MessageBox(text, kCaption, MB_ICONEXCLAMATION);
    GotoDlgCtrl(&m_password);
}

void CLockDlg::OnCancel()
{
    // CDialog::OnCancel is not called, so the dialog stays open; the forced exit button and the
    // failure limit are what end it with IDCANCEL.
    ClearPassword();
    SetDlgItemText(IDC_LOCK_PASSWORD, "");
}

BOOL CLockDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    if (LOWORD(wp) == IDC_LOCK_FORCEEXIT && HIWORD(wp) == BN_CLICKED)
    {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}
