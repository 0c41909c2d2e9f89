/*
 * Lists the trades of one product in a grid. The record is bound to the grid when the dialog
 * opens, then one blocking query fills it row by row, sorts it by trade time and redraws the grid.
 */
#include "pages/TickTradeDlg.h"

#include "pages/QuoteResource.h"
#include "session/FixRequest.h"
#include "session/TradeFixComm.h"

// The row with id 0 ends the table, so new columns belong above it.
const tagFIXHEADERINFO g_hdrTickTrades[] = {
    {527, "成交时间", "C8", 0},   {681, "委托号", "C16", 0},   {2010, "股权名称", "C8", 0},
    {752, "类别", "C8", 0},       {528, "成交数量", "N8", 0},  {525, "成交价格", "R9.3", 0},
    {524, "成交金额", "R13.2", 0}, {522, "成交编号", "C18", 0}, {2007, "股权代码", "C8", 0},
    {2012, "股权帐号", "C10", 0}, {100, "color", "N1", 0},     {605, "客户号", "C16", 0},
    {683, "WTLB", "N1", 0},       {599, "JYS", "C8", 0},       {511, "BZ", "C4", 0},
    {0, "", "", 0},
};

CTickTradeDlg::CTickTradeDlg(CWnd* parent) : CFlexDialog(IDD_TICKTRADE, parent) {}

CTickTradeDlg::~CTickTradeDlg() = default;

void CTickTradeDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_QUOTEDLG_GRID, m_grid);
}

BOOL CTickTradeDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    SetItemAlign(IDC_QUOTEDLG_GRID, 12);
    m_record.Create(g_hdrTickTrades);
    m_grid.SetRecord(&m_record, "FBCJ", 0, 0);
    // The query runs during initialisation, so m_strCode must be set before the dialog is opened.
    Query();
    return TRUE;
}

void CTickTradeDlg::Query()
{
    m_record.Create(g_hdrTickTrades);
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(306201);
    request->SetString(2007, m_strCode);
    request->SetLong(9020, 1);
    request->SendAndWait();
    while (request->NextRow())
    {
        // Rows with a negative field 507 never reach the grid.
        if (request->GetLong(507) < 0)
            continue;
        m_record.GetMemRecord()->Append();
        request->CopyRowTo(&m_record);
    }
    // Sort takes a column index, not a field id, hence the lookup of 527.
    m_record.GetMemRecord()->Sort(m_record.FindIndex(527), true);
    CFixRequest::Release(request);
    m_grid.Refresh();
}
