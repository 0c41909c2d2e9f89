/*
 * Feeds the quote board from one row of the product table. SetProduct stores the row and posts
 * WM_DATA_CHANGED to the panel itself; the handler marks the panel as stale, and Refill builds a
 * new record for the board once the panel is visible. While it is hidden only the mark is kept,
 * and showing the window does the pending refill. The window is registered as a page when the
 * dialog starts and unregistered before it is destroyed.
 */
#include "pages/QuoteSidePanel.h"

#include <cstring>

#include "pages/QuoteResource.h"
#include "session/ExtendedProfile.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradingSessions.h"

namespace
{
// A text into a fixed-width field: cut to the width, NUL-ended only when
// shorter.
void PutText(char* field, size_t width, const CString& text)
{
    size_t n = (size_t)text.GetLength();
    // Writes no NUL and leaves the rest of the field alone. Shorter texts end properly only
    // because FillRecord zeroes the record first.
    std::memcpy(field, (const char*)text, n < width ? n : width);
}

// The two books of five levels: prices and volumes of each side.
const UINT kBookABidPrice[5] = {842, 844, 846, 848, 1357};
const UINT kBookABidVolume[5] = {843, 845, 847, 849, 1358};
const UINT kBookAAskPrice[5] = {850, 852, 854, 856, 1359};
const UINT kBookAAskVolume[5] = {851, 853, 855, 857, 1360};
// Same order as the first book, entry i for level i + 1, so FillRecord can exchange the books by
// exchanging pointers.
const UINT kBookBBidPrice[5] = {1588, 1589, 1590, 1591, 1592};
const UINT kBookBBidVolume[5] = {1578, 1579, 1580, 1581, 1582};
const UINT kBookBAskPrice[5] = {1593, 1594, 1595, 1596, 1597};
const UINT kBookBAskVolume[5] = {1583, 1584, 1585, 1586, 1587};
} // namespace

CQuoteSidePanel::CQuoteSidePanel() : CFlexDialog(IDD_QUOTESIDE, nullptr) {}

CQuoteSidePanel::~CQuoteSidePanel() = default;

BOOL CQuoteSidePanel::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_QUOTESIDE, parent);
}

BOOL CQuoteSidePanel::DestroyWindow()
{
    // Done first, while m_hWnd still holds the handle that was registered.
    UnregisterPageWnd(m_hWnd);
    return CFlexDialog::DestroyWindow();
}

void CQuoteSidePanel::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_QUOTEBOARD, m_board);
}

int CQuoteSidePanel::BoardModeOf(int productRow)
{
    // A row outside the table gets the investor board. Otherwise the product's code decides: mode
    // 2 if it has a market-making row.
    if (productRow < 0 || productRow >= g_recProducts.GetCount())
        return 1;
    return FindMarketMakingRow(g_recProducts.Get(2007, productRow)) >= 0 ? 2 : 1;
}

BOOL CQuoteSidePanel::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    // The extended profile's layouts, kept by the session layer since its
    // loading (an empty one keeps the built-in layout).
    SetQuoteDetailLayout(g_strQuoteDetailLayout);
    SetQuoteAskLayout(g_strQuoteAskLayout);
    SetQuoteBidLayout(g_strQuoteBidLayout);
    SetMakerQuoteLayout(1, g_strMakerQuoteLayout1);
    SetMakerQuoteLayout(2, g_strMakerQuoteLayout2);
    SetMakerQuoteLayout(31, g_strMakerQuoteLayout31);
    SetMakerQuoteLayout(32, g_strMakerQuoteLayout32);
    RegisterPageWnd(m_hWnd);
    SetItemAlign(IDC_QUOTEBOARD, 12);
    // With no product chosen, the table's current record decides the mode. m_nProduct itself stays
    // negative, so Refill still does nothing until SetProduct is called.
    int row = m_nProduct >= 0 ? m_nProduct : g_recProducts.GetMemRecord()->GetNo();
    m_board.SetMode(BoardModeOf(row));
    return TRUE;
}

void CQuoteSidePanel::SetProduct(int productRow)
{
    m_nProduct = productRow;
    // Before the window exists no message is posted and only the row and the mode are kept. After
    // several quick calls only messages for the latest row match m_nProduct and cause a refill.
    if (m_hWnd)
        PostMessage(WM_DATA_CHANGED, 32, productRow);
    m_board.SetMode(BoardModeOf(productRow));
}

void CQuoteSidePanel::FillRecord(int p, tagQUOTEBOARDINFO& info)
{
    // Whatever is not filled below stays zero, including the whole record for a row outside the
    // table.
    std::memset(&info, 0, sizeof info);
    if (p < 0 || p >= g_recProducts.GetCount())
        return;
    CFixRecord& t = g_recProducts;
    PutText(info.szExchange, sizeof info.szExchange, t.Get(599, p));
    PutText(info.szCode, sizeof info.szCode, t.Get(2007, p));
    PutText(info.szName, sizeof info.szName, t.Get(2010, p));
    PutText(info.szCategory, sizeof info.szCategory, t.Get(2008, p));
    PutText(info.szCurrency, sizeof info.szCurrency, t.Get(511, p));
    PutText(info.szCategories, sizeof info.szCategories, t.Get(2005, p));
    const LONG status = t.GetLong(1695, p);
    info.wStatus = (uint16_t)status;
    uint16_t restrict = (uint16_t)t.GetLong(632, p);
    if (t.GetLong(1693, p) == 1)
        restrict |= 0x200;
    info.wRestrict = restrict;
    info.fTick = (float)t.GetDouble(594, p);
    info.nUnit = t.GetLong(1354, p);
    info.nMinQuantity = t.GetLong(687, p);
    info.nMaxQuantity = t.GetLong(686, p);
    info.dTotalShares = t.GetDouble(1416, p);
    // With any other status these fields stay zero; the order-book levels further down are filled
    // regardless.
    if (status == 0)
    {
        info.fUpperLimit = (float)t.GetDouble(706, p);
        info.fLowerLimit = (float)t.GetDouble(703, p);
        info.fPrevClose = (float)t.GetDouble(726, p);
        info.fOpen = (float)t.GetDouble(587, p);
        info.fHigh = (float)t.GetDouble(707, p);
        info.fLow = (float)t.GetDouble(704, p);
        info.fLast = (float)t.GetDouble(729, p);
        info.nVolume = t.GetLong(528, p);
        info.fAmount = (float)t.GetDouble(524, p);
        // Skips a division by zero and divides the table's double, not the amount already rounded
        // to float.
        if (info.nVolume > 0)
            info.fAverage = (float)(t.GetDouble(524, p) / info.nVolume);
        info.nCurrentVolume = t.GetLong(776, p);
    }
    // -1 stands for no valid session row and cannot match the 16 tested below.
    LONG sessionType = -1;
    if (g_nCurrentSessionRow >= 0 && g_nCurrentSessionRow < g_recTradeSessions.GetCount())
        sessionType = g_recTradeSessions.GetLong(2017, g_nCurrentSessionRow);
    // All three conditions must hold. Normally the first book goes to entries 0 to 4 and the
    // second to 5 to 9; swapped, they change places. The investor board and the imbalance read
    // only entries 5 to 9, so this decides which book they show.
    const bool swapped = g_nParam0612 == 2 && sessionType == 16 && g_nOrderEntryMode == 1;
    const UINT* lowBidP = swapped ? kBookBBidPrice : kBookABidPrice;
    const UINT* lowBidV = swapped ? kBookBBidVolume : kBookABidVolume;
    const UINT* lowAskP = swapped ? kBookBAskPrice : kBookAAskPrice;
    const UINT* lowAskV = swapped ? kBookBAskVolume : kBookAAskVolume;
    const UINT* highBidP = swapped ? kBookABidPrice : kBookBBidPrice;
    const UINT* highBidV = swapped ? kBookABidVolume : kBookBBidVolume;
    const UINT* highAskP = swapped ? kBookAAskPrice : kBookBAskPrice;
    const UINT* highAskV = swapped ? kBookAAskVolume : kBookBAskVolume;
    for (int i = 0; i < 5; ++i)
    {
        info.fBidPrice[i] = (float)t.GetDouble(lowBidP[i], p);
        info.nBidVolume[i] = t.GetLong(lowBidV[i], p);
        info.fAskPrice[i] = (float)t.GetDouble(lowAskP[i], p);
        info.nAskVolume[i] = t.GetLong(lowAskV[i], p);
        info.fBidPrice[i + 5] = (float)t.GetDouble(highBidP[i], p);
        info.nBidVolume[i + 5] = t.GetLong(highBidV[i], p);
        info.fAskPrice[i + 5] = (float)t.GetDouble(highAskP[i], p);
        info.nAskVolume[i + 5] = t.GetLong(highAskV[i], p);
    }
}

void CQuoteSidePanel::Refill()
{
    // Without a mark there is nothing new to show. With no product the mark is kept, so a later
    // call can still use it.
    if (!(m_nFlags & SIDEPANEL_REFILL) || m_nProduct < 0)
        return;
    m_nFlags &= ~SIDEPANEL_REFILL;
    tagQUOTEBOARDINFO info;
    // The record can be a local because SetData copies it.
    FillRecord(m_nProduct, info);
    m_board.SetData(&info);
}

LRESULT CQuoteSidePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DATA_CHANGED:
        // A change to another row sets no mark, but a visible panel still works off one left from
        // earlier.
        if (wParam == 32 && lParam == m_nProduct)
            m_nFlags |= SIDEPANEL_REFILL;
        if (IsWindowVisible())
            Refill();
        return 1;
    case WM_SHOWWINDOW:
    {
        // The base class handles the message first; then a panel being shown catches up on changes
        // that arrived while it was hidden.
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (wParam)
            Refill();
        return r;
    }
    default:
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

void CQuoteSidePanel::OnOK()
{
    // Enter and Esc end up in OnOK and OnCancel. Hiding instead of calling the base class keeps
    // the window and its registration alive, so the panel can be shown again.
    ShowWindow(SW_HIDE);
}

void CQuoteSidePanel::OnCancel()
{
    ShowWindow(SW_HIDE);
}
