/*
 * Shows one product's open declarations in two grids. OnInitDialog sends a single request, waits
 * for the answer and sorts its rows into a buy and a sell record, which are bound to the grids
 * only once they are filled. The product's exchange, code and name are read at that moment, so
 * they have to be set before the dialog opens. OnCancel unbinds the records again before it ends
 * the dialog.
 */
#include "pages/DeclareQueueDlg.h"

#include "pages/AgreementOrderPage.h"
#include "pages/OrderResource.h"
#include "session/FixRequest.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/TradeFixComm.h"

CDeclareQueueDlg::CDeclareQueueDlg(CWnd* parent) : CFlexDialog(IDD_DECLAREQUEUE, parent) {}

CDeclareQueueDlg::~CDeclareQueueDlg() = default;

void CDeclareQueueDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DECLARE_BUYGRID, m_gridBuys);
    DDX_Control(dx, IDC_DECLARE_SELLGRID, m_gridSells);
}

BOOL CDeclareQueueDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    UpdateData(FALSE);
    CString caption;
    caption.Format("%s(%s) 允许协议委托的申报记录", (const char*)m_strName, (const char*)m_strCode);
    SetWindowText(caption);
    m_recBuys.Create(g_hdrDeclarations);
    m_recSells.Create(g_hdrDeclarations);
    int product = FindProductIndex(m_strCode);
    // A product that is not in the table goes by its code.
    const CString name = product >= 0 ? g_recProducts.Get(2010, product) : m_strCode;

    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(306111);
    // One refused item ends the chain: nothing is sent and both grids open without rows.
    if (r->SetString(2007, m_strCode) && r->SetString(599, m_strExchange) && r->SetString(763, "") &&
        r->SetLong(9110, 200))
    {
        r->SendAndWait();
        while (r->NextRow())
        {
            const LONG category = r->GetLong(683);
            CFixRecord* target = category == 1 ? &m_recBuys : category == 2 ? &m_recSells : nullptr;
            // Checked before Append, so a skipped row leaves no blank line in either record.
            if (!target || r->GetLong(507) < 0)
                continue;
            target->GetMemRecord()->Append();
            r->CopyRowTo(target);
            // Set after the copy, so these three columns hold the local texts whatever the answer
            // brought.
            target->Set(752, (const char*)GetOrderCategoryText((int)category));
            target->Set(2007, (const char*)m_strCode);
            target->Set(2010, (const char*)name);
        }
    }
    CFixRequest::Release(r);
    m_gridBuys.SetRecord(&m_recBuys, "GQMRWTMX", 682, 1);
    m_gridSells.SetRecord(&m_recSells, "GQMCWTMX", 682, 0);
    m_gridBuys.Refresh();
    m_gridSells.Refresh();
    return TRUE;
}

void CDeclareQueueDlg::OnCancel()
{
    m_gridBuys.SetRecord(nullptr, nullptr);
    m_gridSells.SetRecord(nullptr, nullptr);
    EndDialog(IDCANCEL);
}
