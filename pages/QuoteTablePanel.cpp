/*
 * Keeps a grid of product quotes, with a side panel at its right and two chart views that take the
 * grid's place when shown. The list record is built from the shared product table under a category
 * or watch-list filter, and a timer later copies changed products into it in short slices. Clicks
 * in the grid send an order ticket, open a chart or open an information page. Chart bars come from
 * a loader thread and from a push callback; both put work in a locked queue and post a message, so
 * that the views are changed on the window's own thread. Closing therefore first stops the
 * callback, then closes the queue, then joins the loader, and only then lets the windows go.
 */
#include "pages/QuoteTablePanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "pages/DeclareQueueDlg.h"
#include "pages/InfoPageAddress.h"
#include "pages/MarketMakerDlg.h"
#include "pages/ProductNoticeDlg.h"
#include "pages/QuoteKlineView.h"
#include "pages/QuoteResource.h"
#include "pages/QuoteSidePanel.h"
#include "pages/QuoteTlineView.h"
#include "pages/TickTradeDlg.h"
#include "platform/core/Shell.h"
#include "platform/harnbel/KData.h"
#include "platform/harnbel/StdTime.h"
#include "records/Configure.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/OrderTicket.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"

// The quote record. The issue date is as wide as the product table holds
// it (ten characters, "2020.01.01"), so none of it is cut.
const tagFIXHEADERINFO g_hdrQuoteTable[] = {
    {2007, "股权代码", "C8", 0},  {2010, "股权名称", "C10", 0},   {1757, "股权全称", "C255", 0},
    {1588, "买盘价", "R9.3", 0},  {1578, "买入量", "N1", 0},      {1593, "卖盘价", "R9.3", 0},
    {1583, "卖出量", "N1", 0},    {726, "昨收盘", "R9.3", 0},     {587, "开盘价", "R9.3", 0x10},
    {729, "最新价", "R9.3", 0},   {3023, "涨  跌", "R9.3", 0},    {3024, "涨跌幅", "C10", 0x2},
    {776, "现量", "N1", 0},       {707, "最高成交", "R9.3", 0},   {704, "最低成交", "R9.3", 0},
    {706, "涨停价格", "R9.3", 0}, {703, "跌停价格", "R9.3", 0},   {528, "成交数量", "N1", 0},
    {524, "成交金额", "R13.2", 0}, {1354, "交易基数", "N1", 0},   {2009, "股权类别", "C32", 0},
    {687, "委托下限", "N1", 0},   {1262, "状态", "C16", 0},       {2006, "发行价", "R9.3", 0},
    {1410, "发行日期", "C10", 0}, {639, "交易模式", "C16", 0},    {1734, "成交均价", "R9.3", 0},
    {3027, "振幅%", "R9.3", 0},   {1416, "总股本", "N16", 0},     {99996, "  资讯 ", "C16", 0},
    {100, "color", "N1", 0},      {842, "买盘价", "R9.3", 0},     {843, "买盘量", "N12", 0},
    {850, "卖盘价", "R9.3", 0},   {851, "卖盘量", "N12", 0},      {2005, "ENWTLB", "C64", 0},
    {3216, "image", "N1", 0},     {1695, "JYZT", "N1", 0},        {643, "PYDM", "C8", 0},
    {788, "COUNT", "N1", 0},      {2008, "ZQLB", "C4", 0},        {1894, "GFXZ", "N1", 0},
    {599, "JYS", "C6", 0},        {1713, "JGDW", "N1", 0},        {9025, "CPSET", "N2", 0},
    {2012, "DJRGQZH", "C10", 0},  {973, "DQSYL", "R9.6", 0},      {1693, "JJJYBZ", "N1", 0},
    {0, "", "", 0},
};

// Set at the end of CreateChartViews, once both views exist, and cleared by DestroyWindow or the
// destructor. The push callback has no other way to the panel and gives up when this is null.
CQuoteTablePanel* g_pQuoteTablePanel = nullptr;

namespace
{
// Guards g_pQuoteTablePanel against the push callback on the receive
// thread: the panel leaves it under this lock before it goes.
std::mutex g_panelLock;

constexpr UINT kRefreshTimer = 1;
// Quote notices only set a flag that this timer looks at, so a burst of them within 300 ms leads
// to one pass.
constexpr UINT kRefreshMs = 300;
// A refresh pass goes on in slices of a few milliseconds of work, the next
// one at the slice timer (the shortest a timer has), so that input and
// paints come between them.
constexpr UINT kSliceTimer = 2;
constexpr UINT kSliceTimerMs = 10;
// Colours are in COLORREF order, 0x00BBGGRR: 0xFFFF is yellow and 255 is red.
constexpr DWORD kFlashPrice = 0xFFFF;
constexpr DWORD kFlashVolume = 255;

// The watch list's items.
CStringArray WatchItems(const CString& list)
{
    CStringArray items;
    SplitString(list, ",", items);
    return items;
}

// Compares whole items instead of searching the text: with "830001,430002" stored, the code "8300"
// is not found although the text contains it.
BOOL InWatchList(const CString& list, const char* code)
{
    CStringArray items = WatchItems(list);
    for (int i = 0; i < items.GetSize(); ++i)
        if (items[i] == code)
            return TRUE;
    return FALSE;
}

// A product row updated after the stamp (32-bit millisecond stamps that
// may wrap: compared by their difference).
bool UpdatedAfter(LONG stamp, LONG since)
{
    // With since 0xFFFFFFF0 and a stamp of 0x10 taken after the wrap, the difference is 0x20, so
    // the stamp counts as newer. A plain comparison would call it older. Equal stamps give 0 and
    // count as not updated.
    return (LONG)((ULONG)stamp - (ULONG)since) > 0;
}

// Of these ids the list record carries 842 and 1588. TradeFromCell turns a click on one of them
// into category 2 at the cell's price.
bool IsBidPrice(UINT id)
{
    return id == 842 || id == 844 || id == 846 || id == 848 || id == 1357 || (id >= 1588 && id <= 1592);
}

// The list record carries 850 and 1593 of these. A click on one keeps TradeFromCell's default
// category 1 and takes the cell's price.
bool IsAskPrice(UINT id)
{
    return id == 850 || id == 852 || id == 854 || id == 856 || id == 1359 || (id >= 1593 && id <= 1597);
}

// The bar fields in the order MakeChartBar takes them.
const LONG kBarTags[11] = {587, 707, 704, 729, 726, 528, 524, 1563, 706, 703, 917};

kdata_t MakeBar(const char* code, int date, const char* time, const double values[11])
{
    return CQuoteTablePanel::MakeChartBar(code, date, time, values);
}

// Bars of a chart answer (rows with 507 < 0 skipped).
void AddAnswerBars(CFixRequest* request, const char* code, CKData& bars)
{
    // NextRow also steps to the first row, so no field is read before it has succeeded once, and
    // an answer without rows adds no bars.
    while (request->NextRow())
    {
        if (request->GetLong(507) < 0)
            continue;
        double values[11] = {};
        for (int i = 0; i < 11; ++i)
            values[i] = std::atof(request->GetString(kBarTags[i]));
        bars.Add(MakeBar(code, (int)request->GetLong(651), request->GetString(527), values));
    }
}

// The text functor's buffer, overwritten by the next call.
char g_szCellText[64];
} // namespace

// Both sources of bars, the loader's answers and the pushed ones, are converted here, so that they
// reach the chart library in the same units and field order.
kdata_t CQuoteTablePanel::MakeChartBar(const char* code, int date, const char* time, const double values[11])
{
    kdata_t bar;
    // strncpy below stops one byte short of the end of szCode, so a code that fills the field is
    // terminated only by this clearing.
    std::memset(&bar, 0, sizeof bar);
    std::memcpy(bar.szMarket, "ZQVN", 4);
    std::strncpy(bar.szCode, code ? code : "", sizeof bar.szCode - 1);
    bar.nDate = date;
    CStdTime t(date, time ? time : "");
    bar.nTime = t.m_nTime;
    // The indices follow kBarTags and must change together with it: slot 3 is the latest price
    // 729, taken as the close, and slot 4 is the previous close 726.
    bar.dOpen = values[0];
    bar.dHigh = values[1];
    bar.dLow = values[2];
    bar.dClose = values[3];
    bar.dPreClose = values[4];
    // Volume and amount are scaled on the way in: a volume of 12 is stored as 1200 and an amount
    // of 3.5 as 3500.
    bar.dVolume = values[5] * 100;
    bar.dAmount = values[6] * 1000;
    bar.dReserved = 0;
    bar.dExtra1 = values[7];
    bar.dUpperLimit = values[8];
    bar.dLowerLimit = values[9];
    bar.dExtra2 = values[10];
    bar.nReserved = 0;
    return bar;
}

CQuoteTablePanel::CQuoteTablePanel() : CFlexDialog(IDD_QUOTETABLE, nullptr) {}

// The loader is joined first because destroying a std::thread that is still joinable ends the
// process. The steps repeat part of DestroyWindow for a panel that is deleted without having gone
// through it.
CQuoteTablePanel::~CQuoteTablePanel()
{
    JoinChartLoader();
    {
        std::lock_guard<std::mutex> g(g_panelLock);
        if (g_pQuoteTablePanel == this)
            g_pQuoteTablePanel = nullptr;
    }
    // The panel owns this object. Deleting null does nothing, so a side panel that could not be
    // created needs no test.
    delete m_pSidePanel;
}

BOOL CQuoteTablePanel::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_QUOTETABLE, parent);
}

// Ends in delete this, so the panel must have been allocated with new and the caller may not touch
// it afterwards.
void CQuoteTablePanel::DeleteArea()
{
    if (m_hWnd)
        DestroyWindow();
    delete this;
}

// Goes from the sources of work to its users, and the order matters: a view may only go once
// nothing can bring it bars any more. The call can block while the loader waits for the answer to
// a request.
BOOL CQuoteTablePanel::DestroyWindow()
{
    UnregisterPageWnd(m_hWnd);
    // No push reaches the panel from here on: the subscription ends and
    // the callback no longer finds it.
    {
        std::lock_guard<std::mutex> g(g_panelLock);
        if (g_pQuoteTablePanel == this)
            g_pQuoteTablePanel = nullptr;
    }
    UnsubscribeIntraday();
    {
        std::lock_guard<std::mutex> g(m_workLock);
        // Set under the queue's lock, so QueueChartWork has either added its item before the clear
        // below or sees the flag and refuses.
        m_bClosing = true;
        m_work.clear();
    }
    // The queue's lock has been released before this join. The loader takes it in QueueChartWork,
    // and holding it here would leave both threads waiting for each other.
    JoinChartLoader();
    {
        std::lock_guard<std::mutex> g(m_workLock);
        m_work.clear();
    }
    if (m_hWnd)
    {
        KillTimer(kRefreshTimer);
        KillTimer(kSliceTimer);
    }
    // Only the window goes here; the object stays until the destructor deletes it.
    if (m_pSidePanel && m_pSidePanel->m_hWnd)
        m_pSidePanel->DestroyWindow();
    // Unbinds the grid from m_record, to which OnFirstShow bound it, while the grid's window still
    // exists.
    if (m_grid.m_hWnd)
        m_grid.SetRecord(nullptr, nullptr);
    // The views delete themselves with their windows.
    m_pKline = nullptr;
    // From here RunChartWork, PlaceChartViews and the show methods find no view and leave charts
    // alone.
    m_pTline = nullptr;
    return CFlexDialog::DestroyWindow();
}

void CQuoteTablePanel::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_QUOTETABLE_GRID, m_grid);
}

// The record gets its columns here but no rows; those are loaded by OnFirstShow when the panel is
// first shown. CreateChartViews comes after ShowSidePanel because it copies the grid's rectangle,
// which the side panel has narrowed by then.
BOOL CQuoteTablePanel::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    RegisterPageWnd(m_hWnd);
    SetItemAlign(IDC_QUOTETABLE_GRID, 12);
    ShowSidePanel(true);
    // The bitmap is cut into images 15 pixels wide, with magenta as the transparent colour.
    m_images.Create(IDB_QUOTEIMAGES, 15, 1, (COLORREF)0xFF00FF);
    m_record.Create(g_hdrQuoteTable);
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    CreateChartViews();
    return TRUE;
}

// ---- side panel ----

void CQuoteTablePanel::ShowSidePanel(bool show)
{
    CRect client;
    GetClientRect(&client);
    if (show)
    {
        if (!m_pSidePanel)
        {
            m_pSidePanel = new CQuoteSidePanel;
            if (!m_pSidePanel->Create(this))
            {
                // A failed creation leaves the pointer null, so the next call that shows the panel
                // tries again.
                delete m_pSidePanel;
                m_pSidePanel = nullptr;
            }
        }
        if (m_pSidePanel)
        {
            CRect side;
            m_pSidePanel->GetWindowRect(&side);
            int width = side.Width();
            // The side panel keeps its own width and the grid takes the rest: in a client area
            // 1000 wide a side panel of 240 sits at x = 760 and the grid is 760 wide. If the
            // client area is narrower than the side panel, the grid gets width 0 instead of a
            // negative one.
            m_pSidePanel->MoveWindow(client.right - width, 0, width, client.Height());
            SetItemAlign(m_pSidePanel, 9);
            m_pSidePanel->ShowWindow(SW_SHOW);
            if (m_grid.m_hWnd)
                m_grid.MoveWindow(0, 0, client.Width() - width > 0 ? client.Width() - width : 0, client.Height());
        }
    }
    else
    {
        // Hiding keeps the window, so showing it again reuses the same side panel.
        if (m_pSidePanel && m_pSidePanel->m_hWnd)
            m_pSidePanel->ShowWindow(SW_HIDE);
        if (m_grid.m_hWnd)
            m_grid.MoveWindow(&client);
    }
    if (m_grid.m_hWnd)
        SetItemAlign(&m_grid, 12);
    // The views occupy the grid's rectangle, which has just changed.
    PlaceChartViews();
}

// Takes a row of the product table, not a row of the list; under a filter or after sorting the two
// differ.
void CQuoteTablePanel::SetSideProduct(int productRow)
{
    if (m_pSidePanel && m_pSidePanel->m_hWnd)
        m_pSidePanel->SetProduct(productRow);
}

CWnd* CQuoteTablePanel::GetSidePanel()
{
    return m_pSidePanel && m_pSidePanel->m_hWnd ? m_pSidePanel : nullptr;
}

// ---- the list ----

void CQuoteTablePanel::OnFirstShow()
{
    // A WM_SHOWWINDOW that arrives during the setup below finds the flag set and does not start it
    // a second time.
    m_bShown = TRUE;
    RebuildList();
    m_grid.SetCtrlExStyle(0x2203);
    m_grid.SetImageList(&m_images, LVSIL_SMALL);
    m_grid.SetBkColor(0);
    m_grid.SetTextBkColor(0);
    m_grid.SetTextColor(0xFFFFFF);
    m_grid.SetGridlinesColor(128);
    m_grid.SetHeaderGridlinesColor(128);
    m_grid.SetFieldTextColor(&QuoteCellColour, (long)(intptr_t)&m_record);
    m_grid.SetRecordTextFunctor(&QuoteCellText, (long)(intptr_t)&m_record);
    // The colour and text functors are in place before the record is bound, so the first paint of
    // its rows can use them.
    m_grid.SetRecord(&m_record, "GQHQ", 0, 0);
    RefreshQuotes();
}

// Builds the list from nothing under the current filter, on the first show and whenever a rebuild
// is pending. It reads the product table and may send one request for each listed product, so it
// costs far more than a refresh pass.
void CQuoteTablePanel::RebuildList()
{
    // On the first load the grid has no record yet; OnFirstShow binds it afterwards, and only a
    // later rebuild has to refresh it here.
    const BOOL bound = m_grid.m_hWnd && m_grid.GetFixRecord() == &m_record;
    // A pass under way ends: every row is built afresh from the table.
    m_nPassDone = -1;
    m_record.Create(g_hdrQuoteTable);
    CString watch;
    if (m_nWatchList)
        watch = ReadPrivateConfigure("TESSAM", "ZXDM", "");
    const int products = g_recProducts.GetCount();
    for (int i = 0; i < products; ++i)
    {
        CString code = g_recProducts.Get(2007, i);
        if (m_nWatchList && !code.IsEmpty() && !InWatchList(watch, code))
            continue;
        if (!m_strFilter.IsEmpty() && m_strFilter != g_recProducts.Get(2008, i))
            continue;
        // The second book costs one request a product; while the link is
        // down every such request would wait out its whole limit.
        if (g_nConnState == 1 && g_pSession)
            LoadMakerOrderBook(g_pSession, i);
        // Takes over the product's fields by the record's header; the fields set below are then
        // added or replaced with display values.
        m_record.Append(&g_recProducts, i);
        int row = m_record.GetCount() - 1;
        // Field 788 leads from a list row back to the product table: under a filter, product 57
        // may stand in list row 3. Refreshing, trading and selecting go by this field, so it must
        // be right before any of them sees the row.
        m_record.Set(788, (LONG)i, row);
        m_record.Set(1713, (LONG)GetPriceDecimals(g_recProducts.GetDouble(594, i)), row);
        // Must follow Append, because it calculates from the prices that Append brought into the
        // row.
        UpdateDerivedFields(row);
        // These fields change from codes to texts in the list, so code that needs the code must
        // read another field: 2008 and 1695 keep theirs, and TradeFromCell uses those.
        // BuildContextMenu relies on the text in 639.
        m_record.Set(2009, (const char*)GetProductCategoryName(g_recProducts.Get(2008, i)), row);
        m_record.Set(1262, (const char*)GetTradeStatusText((int)g_recProducts.GetLong(1695, i)), row);
        m_record.Set(639, (const char*)GetProductSetText((int)g_recProducts.GetLong(9025, i)), row);
        m_record.Set(99996, "进入资讯", row);
        if (m_pKline)
            m_pKline->AppandCPDM(code, g_recProducts.Get(2010, i), g_recProducts.GetLong(591, i));
    }
    // The products were handed to the chart view one at a time above; they are saved once after
    // the last.
    if (m_record.GetCount() > 0 && m_pKline)
        m_pKline->SaveCpdm();
    // Only fills a gap: a product chosen earlier stays current even if the new filter hides it.
    if (g_strCurrentCode.IsEmpty() && m_record.GetCount() > 0)
        g_strCurrentCode = m_record.Get(2007, 0);
    if (bound)
        m_grid.Refresh();
}

// Works out change, percentage, amplitude and direction from the row's own prices. With previous
// close 10.00, latest 10.50, high 10.80 and low 9.90 it stores 0.50, "5.00%", 9.00 and direction
// 1. The return value says whether the direction changed, which is when the row's image needs
// redrawing.
BOOL CQuoteTablePanel::UpdateDerivedFields(int row)
{
    const double P = m_record.GetDouble(726, row);
    const double L = m_record.GetDouble(729, row);
    const double H = m_record.GetDouble(707, row);
    const double Lo = m_record.GetDouble(704, row);
    // Without a trade the latest price is 0; the change is then 0 rather than minus the whole
    // previous close.
    const double change = L > 0.001 ? L - P : 0;
    m_record.Set(3023, change, row);
    m_record.Set(3027, (H > 0.0001 && Lo > 0.0001 && P > 0.001) ? (H - Lo) * 100 / P : 0.0, row);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%0.2f%%", P > 0.001 ? change * 100 / P : 0.0);
    m_record.Set(3024, percent, row);
    // 1 means above the previous close and 2 below it; 0 covers both an equal price and no trade
    // yet.
    LONG direction = 0;
    if (L > 0.001)
        direction = L > P ? 1 : L < P ? 2 : 0;
    LONG before = m_record.GetLong(3216, row);
    m_record.Set(3216, direction, row);
    return before != direction;
}

// Prices are red above the previous close, green below it and white when equal. A field without a
// rule, like a missing record, gives 0xFFFFFFFF, which is no valid colour value.
DWORD CQuoteTablePanel::QuoteCellColour(CFixRecord* record, int row, int field, long)
{
    if (!record)
        return 0xFFFFFFFF;
    UINT id = record->GetIndexID(field);
    switch (id)
    {
    case 528:
    case 843:
    case 851:
        return 0x00FFFF;
    case 587:
    case 842:
    case 850:
    case 1588:
    case 1593:
    case 729:
    case 3023:
    case 3024:
    {
        double P = record->GetDouble(726, row);
        // Change and percentage are coloured by the latest price, since they cannot be compared
        // with a close themselves: with close 10.00 and latest 9.80 both cells are green, as is
        // the price.
        double V = record->GetDouble((id == 3023 || id == 3024) ? 729 : id, row);
        if (P < V)
            return 255;
        if (P > V)
            return 65280;
        return 0xFFFFFF;
    }
    case 99996:
        return 0xFFCD00;
    default:
        return 0xFFFFFFFF;
    }
}

// Returns a replacement text for the cell, or null when it has none to offer.
char* CQuoteTablePanel::QuoteCellText(CFixRecord* record, int row, int field, long)
{
    if (!record)
        return nullptr;
    UINT id = record->GetIndexID(field);
    auto value = [&]() {
        // 3024 is a text ("1.23%"); its number is what it starts with.
        return id == 3024 ? std::atof(record->Get(3024, row)) : record->GetDouble(id, row);
    };
    // A value smaller than 0.001 in size counts as no value, so a change of 0 shows "--" while
    // -0.02 is printed. Status 1 in field 1695 shows dashes whatever the value.
    auto dashes = [&]() {
        return std::fabs(value()) < 0.001 || record->GetLong(1695, row) == 1;
    };
    auto priced = [&]() {
        char format[16];
        // The format is itself printed first: three decimals in field 1713 give "%.3f", and 12.5
        // then becomes "12.500".
        std::snprintf(format, sizeof format, "%%.%df", (int)record->GetLong(1713, row));
        std::snprintf(g_szCellText, sizeof g_szCellText, format, value());
        return g_szCellText;
    };
    switch (id)
    {
    case 524:
    case 528:
    case 776:
    case 3024:
    case 3027:
        if (dashes())
        {
            std::strcpy(g_szCellText, "--");
            return g_szCellText;
        }
        return nullptr;
    case 587:
    case 703:
    case 704:
    case 706:
    case 707:
    case 729:
    case 842:
    case 850:
    case 1588:
    case 1593:
    case 3023:
        if (dashes())
        {
            std::strcpy(g_szCellText, "--");
            return g_szCellText;
        }
        return priced();
    case 2006:
        // This price is not replaced by dashes; a 0 is printed with the row's decimals.
        return priced();
    default:
        return nullptr;
    }
}

// Runs a complete pass in one call: the budget of -1 switches the time limit off.
void CQuoteTablePanel::RefreshQuotes()
{
    BeginQuotePass();
    RefreshQuoteRows(-1);
}

// Fixes the time limit and the order of a pass, then leaves the work to RefreshQuoteRows. It must
// come before the first slice, which otherwise finds no pass to work on.
void CQuoteTablePanel::BeginQuotePass()
{
    // A pass that had not ended yet is taken over with its own limit: the
    // rows it had not reached may have changed since then.
    if (m_nPassDone < 0)
        m_nPassSince = m_nLastRefresh;
    // Taken before any product is read, so a change made while the pass runs counts as newer for
    // the next pass even if this one missed it.
    m_nLastRefresh = GetMilliseconds();
    const int count = m_record.GetCount();
    const int top = m_grid.m_hWnd && m_grid.GetFixRecord() == &m_record ? m_grid.GetTopIndex() : 0;
    const int first = top > 0 && top < count ? top : 0;
    // The products in the order of their rows now, from the first on screen.
    m_passOrder.clear();
    m_passOrder.reserve((size_t)count);
    // Starts with the rows on screen and wraps round: with 5 rows and row 3 on top the order is 3,
    // 4, 0, 1, 2. Product numbers are stored instead of rows, because sorting may move the rows
    // before the pass ends.
    for (int k = 0; k < count; ++k)
        m_passOrder.push_back((int)m_record.GetLong(788, (first + k) % count));
    // Zero or more means a pass is under way and counts the products done; -1 means there is none.
    m_nPassDone = 0;
}

// Goes on with the current pass for about budgetMs and returns TRUE when it has ended or none was
// running. FALSE means products remain and the caller must call again. A negative budget runs to
// the end.
BOOL CQuoteTablePanel::RefreshQuoteRows(int budgetMs)
{
    const int count = m_record.GetCount();
    const int passLength = (int)m_passOrder.size();
    if (m_nPassDone < 0 || m_nPassDone >= passLength)
    {
        m_nPassDone = -1;
        return TRUE;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(budgetMs, 0));
    // Flashing is kept for a panel the user can see; while it is hidden or minimised, changed
    // cells are only marked fresh.
    const BOOL flash = IsWindowVisible() && !::IsIconic(::GetAncestor(m_hWnd, GA_ROOT));
    const LONG since = m_nPassSince;
    const BOOL grid = m_grid.m_hWnd && m_grid.GetFixRecord() == &m_record;
    const int top = grid ? m_grid.GetTopIndex() : 0;
    // Without a bound grid the range runs from 0 to -1 and contains no row.
    const int bottom = grid ? top + m_grid.GetCountPerPage() : -1;
    const int products = g_recProducts.GetCount();
    // The grid's column of each field is looked up once a slice: a lookup
    // asks the header about every column, and a refresh of a long list asks
    // for the same few fields thousands of times.
    std::unordered_map<UINT, int> columns;
    auto column = [&](UINT id) {
        auto known = columns.find(id);
        if (known != columns.end())
            return known->second;
        // A field without a column gives -1, and that is remembered too, so a missing column is
        // not looked up again for each row.
        const int c = grid ? m_grid.GetColumnIndex(m_record.FindIndex(id)) : -1;
        columns.emplace(id, c);
        return c;
    };
    auto redraw = [&](int row, UINT id) {
        int c = column(id);
        if (c >= 0)
            m_grid.FreshItem(row, c);
    };
    auto animate = [&](int row, UINT id, DWORD colour) {
        int c = column(id);
        if (c < 0)
            return;
        if (flash && row >= top && row <= bottom)
            m_grid.SetItemAnimate(row, c, colour, 0);
        else
            m_grid.FreshItem(row, c);
    };
    // Sorted by a column that moves, the rows stay where they are during the
    // slice (a row is changed by its index) and the set is sorted once at
    // its end. Between two slices the rows may move (that sort, or a header
    // click), so the pass goes by product, each found at its row now.
    struct SortHold
    {
        CGridCtrl* grid;
        explicit SortHold(CGridCtrl* g) : grid(g)
        {
            if (grid)
                grid->HoldSort(TRUE);
        }
        // Being a destructor, this ends the hold on the early return as well. The table hold is
        // declared later and therefore released first, so the sort does not run while the product
        // table is locked.
        ~SortHold()
        {
            if (grid)
                grid->HoldSort(FALSE);
        }
    } sortHold(grid ? &m_grid : nullptr);
    // These two lists decide what a pass copies. Apart from the status and the derived fields, a
    // field in neither of them keeps its value until the list is rebuilt.
    static const UINT doubles[] = {726, 587, 729, 707, 704, 842, 850, 524, 2006, 706, 703, 1588, 1593, 1734};
    static const UINT longs[] = {528, 776, 843, 851, 1354, 687, 1578, 1583};
    // One shared hold of the product table for the slice: every read takes
    // the table's lock, and while the background cycle writes a poll's
    // quotes into it, a read of its own each time waited behind the writer's
    // next change. Held, the reads below go on at once (a thread holding a
    // shared hold does not defer to a waiting writer), and the writer waits
    // for the slice once.
    struct SharedHold
    {
        SharedHold() { g_recProducts.acquireLockShared(); }
        ~SharedHold() { g_recProducts.releaseLockShared(); }
    } hold;
    // Every slice refreshes one row at least, so that a pass always ends.
    std::vector<int> rowOf((size_t)std::max(products, 0), -1);
    // Turns field 788 round for this slice: if row 4 shows product 7, rowOf[7] is 4. Products not
    // in the list stay at -1 and are skipped below. It is rebuilt for each slice because rows may
    // have moved in between.
    for (int r = 0; r < count; ++r)
    {
        const LONG p = m_record.GetLong(788, r);
        if (p >= 0 && p < products)
            rowOf[(size_t)p] = r;
    }
    for (int done = 0; m_nPassDone < passLength; ++done)
    {
        // The test comes before the next product is taken, so m_nPassDone still points at it and
        // the next slice resumes there. With a budget of 0, done > 0 still lets one product
        // through.
        if (budgetMs >= 0 && done > 0 && std::chrono::steady_clock::now() >= deadline)
            return FALSE;
        const int p = m_passOrder[(size_t)m_nPassDone++];
        const int row = p >= 0 && p < products ? rowOf[(size_t)p] : -1;
        // A product whose stamp is not newer than the pass's limit is left without comparing its
        // fields, which keeps a pass over a quiet list cheap.
        if (row < 0 || !UpdatedAfter(g_recProducts.GetLong(1739, p), since))
            continue;
        BOOL image = FALSE;
        for (UINT id : doubles)
        {
            // Exact comparison is enough here: the record holds a copy of the table's value, with
            // no arithmetic in between that could round it.
            double now = g_recProducts.GetDouble(id, p);
            if (now == m_record.GetDouble(id, row))
                continue;
            m_record.Set(id, now, row);
            if (id == 726 || id == 729)
            {
                // The |= runs the update each time and keeps an earlier TRUE. If both 726 and 729
                // changed, the second call may report no new direction while the first did; a
                // short-circuiting || could skip the second update.
                image |= UpdateDerivedFields(row);
                if (grid)
                {
                    redraw(row, 3023);
                    redraw(row, 3024);
                }
            }
            if (grid)
                animate(row, id, kFlashPrice);
        }
        for (UINT id : longs)
        {
            LONG now = g_recProducts.GetLong(id, p);
            if (now == m_record.GetLong(id, row))
                continue;
            m_record.Set(id, now, row);
            if (grid)
                animate(row, id, kFlashVolume);
        }
        // The status is compared apart from the lists because it drives no animation, although
        // QuoteCellText uses it to choose dashes.
        LONG status = g_recProducts.GetLong(1695, p);
        if (status != m_record.GetLong(1695, row))
        {
            m_record.Set(1695, status, row);
            image |= UpdateDerivedFields(row);
        }
        // Done once per row after its fields are settled, in column 0.
        if (image && grid)
            m_grid.FreshItem(row, 0);
    }
    m_nPassDone = -1;
    return TRUE;
}

void CQuoteTablePanel::RebuildIfPending()
{
    if (!(m_nFlags & QUOTEPANEL_REBUILD))
        return;
    // Cleared before the work, so a rebuild asked for while this one runs stays pending instead of
    // being wiped out at the end.
    m_nFlags &= ~QUOTEPANEL_REBUILD;
    RebuildList();
    if (m_grid.m_hWnd)
        m_grid.Invalidate(FALSE);
}

// An lp of 0 or more is a row of g_recProductCategories whose code becomes the filter; -2 selects
// the watch list and other negative values select all products. Both filters are set before the
// rebuild, which reads them.
void CQuoteTablePanel::OnQuoteFilter(LPARAM lp)
{
    if (lp >= 0)
        m_strFilter = g_recProductCategories.Get(2008, (int)lp);
    else
        m_strFilter.Empty();
    m_nWatchList = lp == -2 ? 1 : 0;
    m_nFlags |= QUOTEPANEL_REBUILD;
    // A new list always brings back the grid, so the charts are hidden and the intraday
    // subscription that feeds them ends.
    ShowGrid();
    UnsubscribeIntraday();
    m_grid.SetFocus();
    RebuildIfPending();
    if (m_pSidePanel && m_pSidePanel->m_hWnd && m_pSidePanel->IsWindowVisible())
    {
        int product = FindProductIndex(m_record.Get(2007));
        if (product >= 0 && g_hMainWnd)
            ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 13, product);
    }
}

// ---- watch list ----

void CQuoteTablePanel::AddToWatchList(int row)
{
    CString code = m_record.Get(2007, row);
    CString list = ReadPrivateConfigure("TESSAM", "ZXDM", "");
    if (code.IsEmpty() || InWatchList(list, code))
        return;
    // The comma only goes between items: an empty list becomes "830001", and adding 430002 then
    // gives "830001,430002".
    if (!list.IsEmpty())
        list += ",";
    list += code;
    WritePrivateConfigure("TESSAM", "ZXDM", list);
}

void CQuoteTablePanel::RemoveFromWatchList(int row)
{
    CString code = m_record.Get(2007, row);
    CString list = ReadPrivateConfigure("TESSAM", "ZXDM", "");
    if (!InWatchList(list, code))
        return;
    CStringArray items = WatchItems(list);
    // Each matching item is left out, so a code stored twice disappears completely, and no stray
    // comma remains.
    CString kept;
    for (int i = 0; i < items.GetSize(); ++i)
        if (items[i] != code)
        {
            if (!kept.IsEmpty())
                kept += ",";
            kept += items[i];
        }
    WritePrivateConfigure("TESSAM", "ZXDM", kept);
    // Only when the watch list is on show does the row have to vanish. The command is posted, so
    // the list is rebuilt after the current menu command has finished with its row number.
    if (m_nWatchList)
        PostMessage(WM_TRADE_COMMAND, 27, -2);
}

// ---- tickets ----

void CQuoteTablePanel::TradeFromCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_record.GetCount())
        return;
    // Goes from the clicked column to the record's field, so the result does not depend on the
    // order of the columns.
    UINT id = m_record.GetIndexID(m_grid.GetFieldIndex(column));
    // A click on 842 showing 9.80 gives category 2 at 9.80; on 850 showing 9.85 it gives category
    // 1 at 9.85. Other cells give category 1 at the latest price, except the code cell 2007, which
    // leaves the price at 0 for the fallback below.
    int category = 1;
    double price = 0;
    if (IsBidPrice(id))
    {
        category = 2;
        price = m_record.GetDouble(id, row);
    }
    else if (IsAskPrice(id))
        price = m_record.GetDouble(id, row);
    else if (id != 2007)
        price = m_record.GetDouble(729, row);
    // This category code overrides the one derived from the cell, while the price stays as chosen.
    if (m_record.Get(2008, row) == "8A")
        category = 3;
    LONG status = m_record.GetLong(1695, row);
    // With these two statuses, or when no price was found, the previous close is proposed: a click
    // on the code of a product closed at 10.00 gives a ticket at 10.00.
    if (status == -1 || status == -2 || price == 0)
        price = m_record.GetDouble(726, row);
    CString code = m_record.Get(2007, row);
    if (g_hMainWnd)
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 13, m_record.GetLong(788, row));
    LONG session = GetTradingSession(code);
    if (session != g_nCurrentSessionRow)
        g_nCurrentSessionRow = session;
    // Sent rather than posted, so the command to show the order panel has been handled before
    // SendOrderTicket reads g_hOrderPanel below.
    if ((!g_hOrderPanel || !::IsWindow(g_hOrderPanel) || !::IsWindowVisible(g_hOrderPanel)) && g_hMainWnd)
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 2, 1);
    if (g_nParam0611 != 0 && g_hAgreementPage && ::IsWindow(g_hAgreementPage))
        ::SendMessage(g_hAgreementPage, WM_AGREEMENT_REFRESH, 1, 0);
    SendOrderTicket(g_hOrderPanel, 0, m_record.Get(599, row), code, "", category, 0, price,
                    TICKETFOCUS_QUANTITY, 0);
}

void CQuoteTablePanel::SelectRowAndTrade(int product)
{
    // The caller names a product-table row; under a filter the list row of
    // that product differs from it.
    int row = -1;
    for (int i = 0; i < m_record.GetCount(); ++i)
        if (m_record.GetLong(788, i) == product)
        {
            row = i;
            break;
        }
    // A product that the filter keeps out of the list leaves row at -1, and the call ends without
    // touching the selection or the ticket.
    if (!m_grid.m_hWnd || row < 0 || row >= m_grid.GetItemCount())
        return;
    m_grid.SetActiveItem(row);
    m_grid.EnsureVisible(row, FALSE);
    m_grid.SetFocus();
    if (g_hMainWnd)
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 13, product);
    TradeFromCell(row, 1);
}

// ---- grid input ----

BOOL CQuoteTablePanel::HitTestGrid(CPoint point, int& row, int& column)
{
    // The point must be in the grid's client coordinates. Row and column are written even when the
    // result is FALSE, so callers must test the result before using them.
    LVHITTESTINFO info{};
    info.pt = point;
    m_grid.SubItemHitTest(&info);
    row = info.iItem;
    column = info.iSubItem;
    return row >= 0 && row < m_record.GetCount() && column >= 0;
}

void CQuoteTablePanel::OnGridClick(NMHDR* nm, BOOL doubleClick, LRESULT* result)
{
    NMITEMACTIVATE* act = (NMITEMACTIVATE*)nm;
    int row, column;
    if (HitTestGrid(act->ptAction, row, column))
    {
        // A list view reports the first click of a double click as NM_CLICK, so on a double click
        // the ticket is sent twice before the chart opens.
        TradeFromCell(row, column);
        *result = 1;
        if (doubleClick)
            ShowKLine();
        else if (m_record.GetIndexID(m_grid.GetFieldIndex(column)) == 99996 && !g_strParam0652.IsEmpty())
        {
            CStringArray parts;
            // The parameter is a prefix and an optional suffix parted by "|", with the product
            // code put between them: "A|B" and 830001 give "A830001B".
            SplitString(g_strParam0652, "|", parts);
            CString address = parts.GetSize() > 0 ? parts[0] : CString();
            address += m_record.Get(2007, row);
            if (parts.GetSize() > 1)
                address += parts[1];
            // Only an http or https address is handed to the shell (never a
            // local file or another scheme a parameter could name), and the
            // shell starts its opener without a command interpreter.
            if (IsWebAddress(address))
                ShellExecute(m_hWnd, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    // The daily chart now counts as shown, so the next F5 goes on to the time line.
    if (doubleClick)
        m_nF5Toggle = 1;
}

BOOL CQuoteTablePanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->idFrom == IDC_QUOTETABLE_GRID && (nm->code == NM_CLICK || nm->code == NM_DBLCLK))
    {
        OnGridClick(nm, nm->code == NM_DBLCLK, result);
        return TRUE;
    }
    return CFlexDialog::OnNotify(wParam, lParam, result);
}

void CQuoteTablePanel::BuildContextMenu(HMENU menu)
{
    // Where the cursor was when the click that opened the menu arrived.
    DWORD at = ::GetMessagePos();
    // The casts to short keep the sign: on a monitor left of the main one 0xFFF6 must read as -10,
    // not as 65526.
    CPoint point((short)LOWORD(at), (short)HIWORD(at));
    m_grid.ScreenToClient(&point);
    int row, column;
    // Reset first, so that after a click beside the rows a menu command finds -1 and does not act
    // on the row of an earlier menu.
    m_nMenuRow = m_nMenuColumn = -1;
    if (!HitTestGrid(point, row, column))
        return;
    m_nMenuRow = row;
    m_nMenuColumn = column;
    ::AppendMenu(menu, MF_STRING, ID_QUOTE_REFRESH, "刷新     ");
    if (m_record.Get(639, row).Find("做市商") >= 0)
        ::AppendMenu(menu, MF_STRING, ID_QUOTE_MARKETMAKERS, "查看做市商信息 ");
    if (g_nParam0612 == 5)
        ::AppendMenu(menu, MF_STRING, ID_QUOTE_TICKTRADES, "分笔成交 ");
    // The choice depends on which list is shown, not on whether the product is already watched;
    // AddToWatchList ignores a code it already holds.
    if (m_nWatchList)
        ::AppendMenu(menu, MF_STRING, ID_QUOTE_UNWATCH, "撤销自选 ");
    else
        ::AppendMenu(menu, MF_STRING, ID_QUOTE_WATCH, "添加自选 ");
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
}

BOOL CQuoteTablePanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The row remembered when the menu was built, since the cursor has usually moved by the time a
    // command is chosen. The cases below test it against the record again because the list may
    // have become shorter.
    const int row = m_nMenuRow;
    switch (LOWORD(wParam))
    {
    case ID_QUOTE_REFRESH:
        // Nothing is requested here: only the loaded mark is taken off each product, and the other
        // bits of field 9020 stay as they are.
        for (int i = 0; i < g_recProducts.GetCount(); ++i)
            g_recProducts.Set(9020, g_recProducts.GetLong(9020, i) & ~(LONG)PRODUCT_QUOTE_LOADED, i);
        return TRUE;
    case ID_QUOTE_MARKETMAKERS:
        if (row >= 0 && row < m_record.GetCount())
        {
            CMarketMakerDlg dlg(this);
            dlg.m_strCode = m_record.Get(2007, row);
            dlg.m_strName = m_record.Get(2010, row);
            dlg.DoModal();
        }
        return TRUE;
    case ID_QUOTE_TICKTRADES:
        if (row >= 0 && row < m_record.GetCount())
        {
            CTickTradeDlg dlg(this);
            dlg.m_strCode = m_record.Get(2007, row);
            dlg.DoModal();
        }
        return TRUE;
    case ID_QUOTE_DECLAREQUEUE:
        if (row >= 0 && row < m_record.GetCount())
        {
            CDeclareQueueDlg dlg(this);
            dlg.m_strExchange = m_record.Get(599, row);
            dlg.m_strCode = m_record.Get(2007, row);
            dlg.m_strName = m_record.Get(2010, row);
            dlg.DoModal();
        }
        return TRUE;
    case ID_QUOTE_WATCH:
        if (row >= 0 && row < m_record.GetCount())
            AddToWatchList(row);
        return TRUE;
    case ID_QUOTE_UNWATCH:
        if (row >= 0 && row < m_record.GetCount())
            RemoveFromWatchList(row);
        return TRUE;
    default:
        break;
    }
    return CFlexDialog::OnCommand(wParam, lParam);
}

BOOL CQuoteTablePanel::IsChartShown() const
{
    return GetShownChart() != nullptr;
}

// A window counts as visible only while its parents are, so with the panel hidden no chart counts
// as shown and no keys are passed on.
CWnd* CQuoteTablePanel::GetShownChart() const
{
    if (m_pKline && m_pKline->m_hWnd && m_pKline->IsWindowVisible())
        return m_pKline;
    if (m_pTline && m_pTline->m_hWnd && m_pTline->IsWindowVisible())
        return m_pTline;
    return nullptr;
}

// Gives messages that arrive at the main window the same treatment as the panel's own; TRUE means
// the message has been used up.
BOOL CQuoteTablePanel::HandleMainWindowKey(MSG* msg)
{
    return PreTranslateMessage(msg);
}

BOOL CQuoteTablePanel::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd)
        return FALSE;
    // F10 is a system key: its key-down comes as WM_SYSKEYDOWN (without
    // Alt) or, when sent on by a program, as WM_KEYDOWN.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_F10 &&
        !(msg->message == WM_SYSKEYDOWN && (msg->lParam & (1 << 29))))
    {
        CProductNoticeDlg notice(this);
        notice.DoModal();
        return CFlexDialog::PreTranslateMessage(msg);
    }
    switch (msg->message)
    {
    case WM_KEYDOWN:
        if (msg->wParam == VK_ESCAPE)
        {
            ShowGrid();
            UnsubscribeIntraday();
            m_grid.SetFocus();
            return TRUE;
        }
        if (msg->wParam == VK_F5)
        {
            // The toggle names what the next F5 shows: 0 the daily chart, 1 the time line. F5
            // itself is not passed on to a chart.
            if (m_nF5Toggle == 0)
            {
                ShowKLine();
                m_nF5Toggle = 1;
            }
            else
            {
                ShowTimeLine();
                m_nF5Toggle = 0;
            }
            break;
        }
        // Other keys are passed on to the visible chart in the same way as the mouse messages
        // below.
        [[fallthrough]];
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        if (CWnd* chart = GetShownChart())
            if (msg->hwnd != chart->m_hWnd)
            {
                // Only a message for another window is passed on, since the chart receives its own
                // anyway. The original is not used up here and goes on to the base class.
                chart->SendMessage(msg->message, msg->wParam, msg->lParam);
                chart->SetFocus();
            }
        break;
    default:
        break;
    }
    return CFlexDialog::PreTranslateMessage(msg);
}

LRESULT CQuoteTablePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Data notices are collected as flag bits. Quotes wait for the refresh timer, while a rebuild
    // is carried out at once by RebuildIfPending.
    case WM_DATA_CHANGED:
        if (wParam == QUOTEPANEL_QUOTES)
            m_nFlags |= QUOTEPANEL_QUOTES;
        else if (wParam != 4 && wParam != 8 && wParam != 0x2000000)
            m_nFlags |= (DWORD)wParam;
        RebuildIfPending();
        return 1;
    case WM_TRADE_COMMAND:
        if (wParam == 27)
            OnQuoteFilter(lParam);
        else
            m_nFlags |= (DWORD)wParam;
        return 1;
    // The low word of lParam is normally the submenu's position; the grid's control id in it marks
    // the menu that is filled here.
    case WM_INITMENUPOPUP:
        if (LOWORD(lParam) == IDC_QUOTETABLE_GRID)
            BuildContextMenu((HMENU)wParam);
        break;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (wParam && !m_bShown)
            OnFirstShow();
        return r;
    }
    case WM_TIMER:
        if (wParam == kRefreshTimer)
        {
            // A pass still under way takes in the changes at its end.
            if ((m_nFlags & QUOTEPANEL_QUOTES) && m_nPassDone < 0)
            {
                // Stopped and set again around the slice, so the next tick comes a full 300 ms
                // after the slice has ended.
                KillTimer(kRefreshTimer);
                // Cleared before the pass reads anything; a notice handled later sets it again and
                // gets a pass of its own.
                m_nFlags &= ~QUOTEPANEL_QUOTES;
                BeginQuotePass();
                if (!RefreshQuoteRows(m_nSliceMs))
                    SetTimer(kSliceTimer, kSliceTimerMs, nullptr);
                SetTimer(kRefreshTimer, kRefreshMs, nullptr);
            }
            return 0;
        }
        if (wParam == kSliceTimer)
        {
            // The timer repeats until the pass has ended. A rebuild that drops the pass also makes
            // this return TRUE, so the timer stops in that case too.
            if (RefreshQuoteRows(m_nSliceMs))
                KillTimer(kSliceTimer);
            return 0;
        }
        break;
    case WM_SIZE:
    {
        // The base class goes first, so that PlaceChartViews reads the grid's rectangle after the
        // resize has been handled.
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (IsWindowVisible())
            PlaceChartViews();
        return r;
    }
    case WM_QUOTE_CHARTWORK:
        RunChartWork();
        return 0;
    default:
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

// ---- chart views ----

void CQuoteTablePanel::CreateChartViews()
{
    CRect area;
    m_grid.GetWindowRect(&area);
    ScreenToClient(&area);
    auto make = [&](CView* view) -> bool {
        if (!view->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), this, 0, nullptr))
        {
            if (!view->m_hWnd)
                delete view;
            AfxMessageBox("Create view1 failed");
            return false;
        }
        view->OnInitialUpdate();
        view->MoveWindow(&area);
        m_grid.ShowWindow(SW_HIDE);
        view->ShowWindow(SW_HIDE);
        return true;
    };
    CQuoteKlineView* kline = new CQuoteKlineView;
    if (!make(kline))
        return;
    // Assigned only after the view was created, so a non-null pointer means that its window was
    // set up.
    m_pKline = kline;
    CQuoteTlineView* tline = new CQuoteTlineView;
    if (!make(tline))
        return;
    m_pTline = tline;
    m_grid.ShowWindow(SW_SHOW);
    // Publishing the panel comes last: from this point the receive thread can find it, and both
    // views are ready by then.
    std::lock_guard<std::mutex> g(g_panelLock);
    g_pQuoteTablePanel = this;
}

void CQuoteTablePanel::PlaceChartViews()
{
    if (!m_grid.m_hWnd)
        return;
    // A hidden window keeps its place and size, so this works while a chart covers the grid's area
    // as well.
    CRect area;
    m_grid.GetWindowRect(&area);
    ScreenToClient(&area);
    for (CWnd* view : {(CWnd*)m_pKline, (CWnd*)m_pTline})
        if (view && view->m_hWnd)
        {
            view->MoveWindow(&area);
            SetItemAlign(view, 12);
        }
}

void CQuoteTablePanel::ShowGrid()
{
    m_grid.ShowWindow(SW_SHOW);
    if (m_pKline && m_pKline->m_hWnd)
        m_pKline->ShowWindow(SW_HIDE);
    if (m_pTline && m_pTline->m_hWnd)
        m_pTline->ShowWindow(SW_HIDE);
}

// An empty list gives an empty code, with which the loader sends no request and only reports that
// it is done.
CString CQuoteTablePanel::GetCursorCode()
{
    return m_record.GetCount() > 0 ? m_record.Get(2007) : CString();
}

void CQuoteTablePanel::ShowKLine()
{
    if (!m_pKline || !m_pTline)
        return;
    // The panel may have been sized while hidden: the views take the
    // grid's place now.
    PlaceChartViews();
    m_grid.ShowWindow(SW_HIDE);
    m_pTline->ShowWindow(SW_HIDE);
    m_pKline->ShowWindow(SW_SHOW);
    // The code is set before the chart kind is changed and the view updated, so both steps apply
    // to the chosen product.
    m_pKline->SetCpdm(GetCursorCode());
    m_pKline->ChangeKType(KTYPE_DAY);
    m_pKline->OnInitialUpdate();
    m_pKline->SetFocus();
    // The chart is already on screen with what the library holds; the loader adds missing history
    // and has the view updated again.
    StartChartLoader(1);
}

void CQuoteTablePanel::ShowTimeLine()
{
    if (!m_pKline || !m_pTline)
        return;
    PlaceChartViews();
    m_grid.ShowWindow(SW_HIDE);
    m_pKline->ShowWindow(SW_HIDE);
    m_pTline->ShowWindow(SW_SHOW);
    // The code goes in through the daily view here too; the time-line view is only told to update.
    m_pKline->SetCpdm(GetCursorCode());
    m_pTline->OnInitialUpdate();
    m_pTline->SetFocus();
    StartChartLoader(2);
}

// Blocks until the loader has ended, which may take as long as the request it is waiting for. The
// loader hands over its results with PostMessage, which does not wait for this thread; SendMessage
// would deadlock with this join.
void CQuoteTablePanel::JoinChartLoader()
{
    if (m_loader.joinable())
        m_loader.join();
}

void CQuoteTablePanel::StartChartLoader(int mode)
{
    // One loader at a time: a new one waits for the previous one to end.
    JoinChartLoader();
    // Read on the window's thread and given to the loader by value, so the loader does not touch
    // the record or the views.
    CString code = GetCursorCode();
    m_nLoaderMode = mode;
    // The chart library is asked on this thread whether it already holds
    // the code's daily history.
    long history = (mode == 1 && m_pKline && !code.IsEmpty()) ? m_pKline->GetHisKLineDate(code) : 1;
    // The subscription starts before the loader asks for the bars so far, so a bar pushed during
    // that request is queued as well. With mode 0 the loader requests nothing and only has the
    // code selected.
    if (mode == 2 && !code.IsEmpty() && code != m_strSubscribed)
        SubscribeIntraday(code);
    else if (mode == 2)
        mode = 0; // the running subscription already feeds this product
    m_bLoaderRunning = true;
    // The thread uses this, which stays valid because DestroyWindow and the destructor both join
    // it.
    m_loader = std::thread([this, mode, code, history] { LoadChartData(mode, code, history); });
}

// Runs on the loader thread, where results only leave through QueueChartWork. Mode 2 fetches
// intraday bars, and mode 1 fetches daily bars if historyDate is 0.
void CQuoteTablePanel::LoadChartData(int mode, CString code, long historyDate)
{
    if (!code.IsEmpty())
    {
        if (mode == 2)
        {
            CFixRequest* request = CFixRequest::Create(g_pSession);
            request->SetFunction(106207);
            request->SetString(1756, code);
            request->SendAndWait();
            auto bars = std::make_unique<CKData>();
            AddAnswerBars(request, code, *bars);
            // Released only after its rows have been copied into bars, which the queue then owns.
            CFixRequest::Release(request);
            if (bars->GetSize() > 0)
                QueueChartWork(ChartWork{ChartWork::SaveBars, std::move(bars), 0, 1, CString()});
        }
        // Queued after the intraday bars: the queue keeps its order, so the view is updated when
        // they have already been saved.
        QueueChartWork(ChartWork{ChartWork::SelectCode, nullptr, 0, 0, code});
        // A historyDate other than 0 means the library already holds daily bars, and the request
        // is spared.
        if (mode == 1 && historyDate == 0)
        {
            CFixRequest* request = CFixRequest::Create(g_pSession);
            request->SetFunction(106209);
            request->SetString(1756, code);
            request->SendAndWait();
            auto bars = std::make_unique<CKData>();
            AddAnswerBars(request, code, *bars);
            CFixRequest::Release(request);
            if (bars->GetSize() > 0)
                QueueChartWork(ChartWork{ChartWork::SaveBars, std::move(bars), 1, 1, CString()});
            QueueChartWork(ChartWork{ChartWork::Refresh, nullptr, 0, 0, CString()});
        }
    }
    m_nLoaderMode = 0;
    m_bLoaderRunning = false;
    QueueChartWork(ChartWork{ChartWork::LoaderDone, nullptr, 0, 0, CString()});
}

// Used by the loader and by the push callback. FALSE means the panel is closing, has no window or
// the post failed; in the last two cases the item stays queued and goes with the next message that
// arrives.
BOOL CQuoteTablePanel::QueueChartWork(ChartWork work)
{
    HWND window;
    {
        std::lock_guard<std::mutex> g(m_workLock);
        if (m_bClosing)
            return FALSE;
        m_work.push_back(std::move(work));
        window = m_hWnd;
    }
    return window && ::PostMessage(window, WM_QUOTE_CHARTWORK, 0, 0);
}

// Empties the whole queue for one message, so the messages posted for the later items may find
// nothing left to do.
void CQuoteTablePanel::RunChartWork()
{
    for (;;)
    {
        ChartWork work;
        {
            // Held only while an item is taken out, so the loader and the callback do not wait
            // while the chart library saves bars.
            std::lock_guard<std::mutex> g(m_workLock);
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Without a daily view the item is dropped, but the loop goes on, so that the queue still
        // empties.
        if (!m_pKline || !m_pKline->m_hWnd)
            continue;
        switch (work.kind)
        {
        case ChartWork::SaveBars:
            // barKind is 0 for intraday bars and 1 for daily ones; batch is 1 for a loader's
            // answer and 0 for a single pushed bar.
            m_pKline->SaveKData(*work.bars, work.barKind, work.batch);
            m_nBarsSaved[work.barKind ? 1 : 0] += work.bars->GetSize();
            break;
        case ChartWork::SelectCode:
            m_pKline->SetCpdm(work.code);
            m_pKline->OnInitialUpdate();
            break;
        case ChartWork::Refresh:
            m_pKline->OnInitialUpdate();
            break;
        case ChartWork::LoaderDone:
            break;
        }
    }
}

// At most one product is subscribed at a time: an earlier subscription is ended before the new one
// is requested. Returns 0 without a session or a code.
int CQuoteTablePanel::SubscribeIntraday(const char* code)
{
    if (!g_pSession || !code || !*code)
        return 0;
    // The exchange takes the id away in one step, so it is unsubscribed once, and a late push of
    // the old product no longer matches and is dropped by the callback.
    if (LONG id = m_nPushId.exchange(0))
        g_pSession->Unsubscribe(id);
    g_pSession->SetPushCallback(&OnIntradayPush);
    g_pSession->BeginRequest(660004);
    char range[64];
    // For the code 830001 this gives "range(1756:830001)".
    std::snprintf(range, sizeof range, "range(%d:%s)", 1756, code);
    g_pSession->SetString(220, range);
    m_nPushId = g_pSession->Subscribe(&OnIntradayPush, 0);
    m_strSubscribed = code;
    return 1;
}

void CQuoteTablePanel::UnsubscribeIntraday()
{
    if (LONG id = m_nPushId.exchange(0))
    {
        if (g_pSession)
            g_pSession->Unsubscribe(id);
    }
    // Forgetting the code makes the next ShowTimeLine subscribe again, even for the same product.
    m_strSubscribed.Empty();
}

// Runs on the receive thread, so it only builds one bar and queues it; the window's thread saves
// it later.
void CQuoteTablePanel::OnIntradayPush(OrloComm::CStdFixComm* comm, LONG pushId, LONG)
{
    CTradeFixComm* trade = dynamic_cast<CTradeFixComm*>(comm);
    if (!trade)
        return;
    CString code = trade->GetPushText(1756);
    if (code.IsEmpty())
        return;
    // Held to the end of the function. DestroyWindow needs the same lock to clear the pointer, so
    // the panel cannot go while it is used here.
    std::lock_guard<std::mutex> g(g_panelLock);
    CQuoteTablePanel* panel = g_pQuoteTablePanel;
    // Drops pushes from a subscription that has been replaced or ended; its bars would belong to
    // another product.
    if (!panel || pushId != panel->m_nPushId.load())
        return;
    double values[11] = {};
    for (int i = 0; i < 11; ++i)
        values[i] = std::atof(trade->GetPushText(kBarTags[i]));
    auto bars = std::make_unique<CKData>();
    bars->Add(MakeBar(code, (int)comm->GetPushLong(651), trade->GetPushText(527), values));
    // QueueChartWork takes the queue's lock while the panel lock is held. DestroyWindow takes the
    // two one after the other and not nested, which keeps this order free of deadlock; new code
    // must not take them the other way round.
    panel->QueueChartWork(ChartWork{ChartWork::SaveBars, std::move(bars), 0, 0, CString()});
}
