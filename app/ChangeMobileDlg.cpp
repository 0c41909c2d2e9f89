/*
 * Checks a newly typed mobile number and sends it for the current account row. OnOK copies both
 * edits into the strings, stops at an empty field, a mismatch or a number under 9 characters, and
 * then hands the request to SendChangeRequest, which also releases it. A mismatch, a short number
 * or a refused answer empties fields through Clear and leaves the dialog open.
 */
#include "app/ChangeMobileDlg.h"

#include "app/ChangeRequest.h"
#include "app/SettingsResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/TradeFixComm.h"

namespace
{
const char kTitle[] = "信息修改";
} // namespace

CChangeMobileDlg::CChangeMobileDlg(CWnd* parent) : CDialog(IDD_CHANGEMOBILE, parent) {}

void CChangeMobileDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MOBILE_REPEAT, m_repeatEdit);
    DDX_Control(dx, IDC_MOBILE_NEW, m_newEdit);
    DDX_Text(dx, IDC_MOBILE_NEW, m_strNew);
    DDX_Text(dx, IDC_MOBILE_REPEAT, m_strRepeat);
}

BOOL CChangeMobileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CFlexEdit* edit : {&m_newEdit, &m_repeatEdit})
    {
        edit->SetDecimals(0);
        edit->SetEditStyle(FES_NONEGATIVE | FES_DIGITS);
        // OnOK checks just the lower bound of 9, so this limit is what keeps longer typed numbers
        // out.
        edit->LimitText(11);
    }
    m_newEdit.SetDimText("输入新手机号码");
    m_repeatEdit.SetDimText("再输入一次新号码");
    return TRUE;
}

// The focus goes to the first field emptied: after a mismatch the first number stays and is
// repeated, after a short or refused one both are typed anew.
void CChangeMobileDlg::Clear(bool both)
{
    m_strRepeat.Empty();
    SetDlgItemText(IDC_MOBILE_REPEAT, "");
    if (both)
    {
        m_strNew.Empty();
        SetDlgItemText(IDC_MOBILE_NEW, "");
        GotoDlgCtrl(&m_newEdit);
    }
    else
        GotoDlgCtrl(&m_repeatEdit);
}

void CChangeMobileDlg::OnOK()
{
    UpdateData(TRUE);
    if (FocusFirstEmpty(this, {{&m_strNew, &m_newEdit}, {&m_strRepeat, &m_repeatEdit}}))
        return;
    if (m_strNew != m_strRepeat)
    {
        MessageBox("两次输入的号码不一样！", kTitle, MB_ICONEXCLAMATION);
        Clear(false);
        return;
    }
    if (m_strNew.GetLength() < 9)
    {
        MessageBox("请输入符合格式的手机号码！", kTitle, MB_ICONEXCLAMATION);
        Clear(true);
        return;
    }

    const int row = (int)g_nCurrentAccount;
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(202002);
    r->SetString(605, g_recAccounts.Get(605, row));
    r->SetString(1991, g_recAccounts.Get(697, row));
    r->SetString(610, g_recAccounts.Get(610, row));
    r->SetString(694, "20002");
    r->SetString(1779, m_strNew);
    CString text;
    LONG answer = SendChangeRequest(r, &text);

    // On success the fixed text replaces whatever the request returned; otherwise its error text
    // is shown.
    if (answer > 0)
        text = "手机号码修改成功.";
    MessageBox(text, kTitle, MB_ICONINFORMATION);
    if (answer > 0)
    {
        EndDialog(IDOK);
        return;
    }
    Clear(true);
}
