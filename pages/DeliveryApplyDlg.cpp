/*
 * Applies for the delivery of a holding and then sends a notice about it. OnOK does all the work
 * in one pass: it reads the quantity, checks it against the holding, asks for confirmation, sends
 * the application and, only if that was accepted, the notice. Until the application is accepted,
 * each failure returns with the dialog still open, so the user can correct the quantity or try
 * again.
 */
#include "pages/DeliveryApplyDlg.h"

#include "pages/OrderResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

CDeliveryApplyDlg::CDeliveryApplyDlg(CWnd* parent) : CDialog(IDD_DELIVERYAPPLY, parent) {}

CDeliveryApplyDlg::~CDeliveryApplyDlg() = default;

void CDeliveryApplyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_DELIVERY_CODE, m_strCode);
    DDX_Text(dx, IDC_DELIVERY_NAME, m_strName);
    DDX_Text(dx, IDC_DELIVERY_MAXQTY, m_nMaxQuantity);
    DDX_Text(dx, IDC_DELIVERY_QUANTITY, m_nQuantity);
    // On saving, a number outside 0 to 99999999 brings up a message and makes UpdateData return
    // FALSE, which ends OnOK. Zero passes here and is caught by OnOK itself.
    DDV_MinMaxInt(dx, m_nQuantity, 0, 99999999);
}

BOOL CDeliveryApplyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CDeliveryApplyDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CString text;
    if (m_nQuantity > m_nMaxQuantity)
    {
        text.Format("提货数量:%d 大于最大可提数量:%d，请重新填写!", m_nQuantity, m_nMaxQuantity);
        MessageBox(text, "提货申请", MB_OK);
        return;
    }
    if (m_nQuantity <= 0)
    {
        GetDlgItem(IDC_DELIVERY_QUANTITY)->SetFocus();
        MessageBox("提货数量必须大于0,请重新填写!", "提货申请", MB_OK);
        return;
    }
    if (MessageBox("提货确认", "提货申请", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206012);
    SetRequestAccount(r, m_strCustomer);
    BOOL items = r->SetLong(958, m_nQuantity) && r->SetString(2012, m_strAccount) && r->SetString(2007, m_strCode) &&
                 r->SetDouble(1209, m_dAveragePrice) && r->SetLong(1894, m_nShareNature) &&
                 r->SetString(730, "客户通过网上交易客户端自提货");
    // Stays 0 if an item is refused, so an unsent application takes the same failure path as a
    // rejected one.
    LONG result = 0;
    if (items)
    {
        r->SendAndWait();
        r->NextRow();
        result = r->GetLong(507);
    }
    if (result <= 0)
    {
        CFixRequest::Release(r);
        MessageBox("提货申请失败!", "提货申请", MB_OK);
        return;
    }
    CFixRequest::Release(r);
    // Posted before the notice is sent, so the main window learns of the application whatever
    // becomes of the notice.
    PostToMainWindow(WM_DATA_CHANGED, 12, 0);
    // The notice follows in a request of its own: a wrapper is sent once.
    r = CFixRequest::Create(g_pSession);
    r->SetFunction(206041);
    const int account = (int)g_nCurrentAccount;
    // The name is empty when no valid account is current.
    const CString holderName =
        account >= 0 && account < g_recAccounts.GetCount() ? g_recAccounts.Get(613, account) : CString();
    items = r->SetString(605, m_strCustomer) && r->SetLong(958, m_nQuantity) && r->SetString(2012, m_strAccount) &&
            r->SetString(2007, m_strCode) && r->SetString(2010, m_strName) && r->SetString(613, holderName);
    LONG notice = 0;
    if (items)
    {
        r->SendAndWait();
        r->NextRow();
        notice = r->GetLong(507);
    }
    CFixRequest::Release(r);
    // An application the server accepted stands even when its notice is
    // refused: the customer is told both.
    MessageBox(notice > 0 ? "提货申请成功!" : "提货申请成功,但提货通知发送失败!", "提货申请", MB_OK);
    EndDialog(IDOK);
}
