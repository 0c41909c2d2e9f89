/*
 * Fills a grid with the market makers of one product while the dialog opens. OnInitDialog binds
 * the table and calls Query, which sends the request and waits for the answer on the calling
 * thread. The caller must therefore set m_strCode and m_strName before the dialog is shown.
 */
#include "pages/MarketMakerDlg.h"

#include "pages/QuoteResource.h"
#include "session/FixRequest.h"
#include "session/TradeFixComm.h"

const tagFIXHEADERINFO g_hdrMarketMakers[] = {
    {2007, "股权代码", "C8", 0}, {2010, "股权名称", "C10", 0}, {613, "客户姓名", "C30", 0}, {0, "", "", 0}};

CMarketMakerDlg::CMarketMakerDlg(CWnd* parent) : CFlexDialog(IDD_MARKETMAKER, parent) {}

CMarketMakerDlg::~CMarketMakerDlg() = default;

void CMarketMakerDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_QUOTEDLG_GRID, m_grid);
}

BOOL CMarketMakerDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    SetItemAlign(IDC_QUOTEDLG_GRID, 12);
    m_record.Create(g_hdrMarketMakers);
    m_grid.SetRecord(&m_record, "ZSSXXCX", 0, 0);
    Query();
    return TRUE;
}

void CMarketMakerDlg::Query()
{
    // Creating the table again drops earlier rows, so a repeated query does not add to them.
    m_record.Create(g_hdrMarketMakers);
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(106008);
    request->SetString(2007, m_strCode);
    request->SendAndWait();
    while (request->NextRow())
    {
        if (request->GetLong(507) < 0)
            continue;
        m_record.GetMemRecord()->Append();
        request->CopyRowTo(&m_record);
        // Set after CopyRowTo, so that the caller's name replaces whatever the answer row put
        // there.
        m_record.Set(2010, (const char*)m_strName);
    }
    CFixRequest::Release(request);
    m_grid.Refresh();
}
