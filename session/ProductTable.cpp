/*
 * Holds the product table and brings quotes into it through blocking server requests, each
 * created, sent, read row by row and released inside one function. LoadProductList builds and
 * sorts the rows, LoadProductExtras fills further columns, and after that quotes arrive either for
 * one product (RefreshProductQuote) or for whatever changed (RefreshChangedQuotes). The refresh
 * paths share the flag bits in column 9020, which record whether a row has a quote and whether its
 * volume can serve as a baseline. Rows are addressed by number, and a sort can move them, so a row
 * number must be looked up again after a reload or after a product is added.
 */
#include "session/ProductTable.h"

#include <cstring>

#include "comm/StdFixComm.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"

// Has no columns until Create is called with g_hdrProducts; LoadProductQuote tests for that state.
CFixRecord g_recProducts;
// Empty means that the next incremental request goes out without tag 763.
char g_szQuotePosition[256] = {};

// Tag, column name and format of each column. The entry with tag 0 closes the list, so new columns
// go before it.
const tagFIXHEADERINFO g_hdrProducts[] = {
    {599, "JYS", "C4", 0},        {2007, "ZQDM", "C8", 0},     {2010, "ZQMC", "C8", 0},
    {643, "PYDM", "C8", 0},       {1757, "ZQQC", "C255", 0},   {2008, "ZQLB", "C4", 0},
    {594, "JYJW", "R8.5", 0},     {1354, "JYJS", "N1", 0},     {591, "JYDW", "N1", 0},
    {686, "WTSX", "N10", 0},      {687, "WTXX", "N10", 0},     {511, "BZ", "C4", 0},
    {729, "ZXJ", "R9.3", 0},      {706, "ZGBJ", "R9.3", 0},    {703, "ZDBJ", "R9.3", 0},
    {1706, "XJFS", "C64", 0},     {3113, "YXSJ", "N1", 0},     {632, "MMXZ", "N1", 0},
    {1410, "FXRQ", "C10", 0},     {1416, "ZGB", "N16", 0},     {726, "ZSP", "R9.3", 0},
    {587, "JKP", "R9.3", 0},      {1695, "JYZT", "N1", 0},     {883, "XQXZ", "C32", 0},
    {1709, "XGDM", "C32", 0},     {2006, "FXJ", "R9.3", 0},    {2005, "ENWTLB", "C64", 0},
    {707, "ZGJ", "R9.3", 0},      {704, "ZDJ", "R9.3", 0},     {528, "CJSL", "N1", 0},
    {776, "JCJSL", "N1", 0},      {524, "CJJE", "R13.2", 0},   {842, "MRJG1", "R9.3", 0},
    {844, "MRJG2", "R9.3", 0},    {846, "MRJG3", "R9.3", 0},   {848, "MRJG4", "R9.3", 0},
    {1357, "MRJG5", "R9.3", 0},   {1588, "MRJG6", "R9.3", 0},  {1589, "MRJG7", "R9.3", 0},
    {1590, "MRJG8", "R9.3", 0},   {1591, "MRJG9", "R9.3", 0},  {1592, "MRJG10", "R9.3", 0},
    {850, "MCJG1", "R9.3", 0},    {852, "MCJG2", "R9.3", 0},   {854, "MCJG3", "R9.3", 0},
    {856, "MCJG4", "R9.3", 0},    {1359, "MCJG5", "R9.3", 0},  {1593, "MCJG6", "R9.3", 0},
    {1594, "MCJG7", "R9.3", 0},   {1595, "MCJG8", "R9.3", 0},  {1596, "MCJG9", "R9.3", 0},
    {1597, "MCJG10", "R9.3", 0},  {843, "MRSL1", "N12", 0},    {845, "MRSL2", "N12", 0},
    {847, "MRSL3", "N12", 0},     {849, "MRSL4", "N12", 0},    {1358, "MRSL5", "N12", 0},
    {1578, "MRSL6", "N12", 0},    {1579, "MRSL7", "N12", 0},   {1580, "MRSL8", "N12", 0},
    {1581, "MRSL9", "N12", 0},    {1582, "MRSL10", "N12", 0},  {851, "MCSL1", "N12", 0},
    {853, "MCSL2", "N12", 0},     {855, "MCSL3", "N12", 0},    {857, "MCSL4", "N12", 0},
    {1360, "MCSL5", "N12", 0},    {1583, "MCSL6", "N12", 0},   {1584, "MCSL7", "N12", 0},
    {1585, "MCSL8", "N12", 0},    {1586, "MCSL9", "N12", 0},   {1587, "MCSL10", "N12", 0},
    {1713, "JGDW", "N1", 0},      {1739, "BDSJ", "N1", 0},     {9020, "FLAGS", "N1", 0},
    {9025, "CPSET", "N2", 0},     {2012, "DJRGQZH", "C10", 0}, {973, "DQSYL", "R9.4", 0},
    {1240, "DQRQ", "C8", 0},      {1693, "JJJYBZ", "N1", 0},   {1173, "ZXLX", "R9.4", 0},
    {1734, "CJJJ", "R9.3", 0},    {915, "CJBS", "N8", 0},      {4217, "CPTX", "C50", 0},
    {1526, "JGRQ", "C8", 0},      {1605, "KCL", "N16", 0},     {1722, "THSL", "N16", 0},
    {0, "", "", 0}};

namespace
{
// Set once when the incremental refresh has asked for a list reload.
volatile LONG g_bReloadAsked = 0;

// Moves rows, so it runs after the appending is done; a caller that still needs a particular row
// must find it again by code.
void SortProducts()
{
    CMemRecord* set = g_recProducts.GetMemRecord();
    if (g_nExtOrderMode > 0)
        set->Sort(g_recProducts.FindIndex(1410), false, 0, -1);
    else
        set->Sort(g_recProducts.FindIndex(2007), true, 0, -1);
}

// Tags of levels 1 to 5, index i being level i + 1. They are listed because the fifth level breaks
// the sequence (842, 844, 846, 848, then 1357). The four arrays are read with one index and must
// stay parallel.
const LONG kBidPrices[] = {842, 844, 846, 848, 1357};
const LONG kAskPrices[] = {850, 852, 854, 856, 1359};
const LONG kBidVolumes[] = {843, 845, 847, 849, 1358};
const LONG kAskVolumes[] = {851, 853, 855, 857, 1360};
} // namespace

// Row numbers obtained before this call must not be used after it, since the table is rebuilt and
// sorted anew.
void LoadProductList(OrloComm::CStdFixComm* comm)
{
    g_recProducts.Create(g_hdrProducts);
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(106001);
    r->SetLong(9020, 1);
    r->SetLong(988, 1);
    r->SendAndWait();
    // Room for every row at once: the table does not grow block by block
    // and its record list by doubling.
    g_recProducts.GetMemRecord()->InitStorage(r->GetRowCount());
    while (r->NextRow())
    {
        if (r->GetLong(507) < 0)
            continue;
        // A failed append ends the loading, but the rows already copied are kept and sorted.
        int row = g_recProducts.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
            break;
        r->CopyRowTo(&g_recProducts, row);
    }
    CFixRequest::Release(r);
    SortProducts();
}

// Must follow LoadProductList, as it only fills rows that exist. Without a delivery list it waits
// for one answer per product and parameter: with both parameters at 1, 300 products mean 600
// requests in sequence. A product whose request fails keeps its former values.
void LoadProductExtras(OrloComm::CStdFixComm* comm)
{
    int n = g_recProducts.GetCount();
    if (g_nParam0611 == 1)
    {
        for (int row = 0; row < n; ++row)
        {
            CFixRequest* r = CFixRequest::Create(comm);
            r->SetFunction(106017);
            r->SetString(2007, (const char*)g_recProducts.Get(2007, row));
            r->SendAndWait();
            if (r->NextRow() && r->GetLong(507) >= 0)
            {
                g_recProducts.Set(2012, (const char*)r->GetString(2012), row);
                // The answer's value is scaled by 100 for the table, so 0.045 is stored as 4.5.
                g_recProducts.Set(973, r->GetDouble(973) * 100, row);
                g_recProducts.Set(1240, (const char*)r->GetString(1240), row);
            }
            CFixRequest::Release(r);
        }
    }
    if (g_nParam0625 == 1)
    {
        // A configured delivery time replaces the requests: dates come from g_recDeliveryDates and
        // only 1526 is filled, while 1605 and 1722 are left as they are.
        if (!g_strDeliveryTime.IsEmpty())
        {
            int dates = g_recDeliveryDates.GetCount();
            for (int i = 0; i < dates; ++i)
            {
                CString code = g_recDeliveryDates.Get(2007, i);
                // An entry without a code is skipped rather than searched for, and a code the
                // table lacks is ignored.
                int row = code.IsEmpty() ? -1 : g_recProducts.Find(2007, code);
                if (row >= 0)
                    g_recProducts.Set(1526, (const char*)g_recDeliveryDates.Get(1526, i), row);
            }
        }
        else
        {
            for (int row = 0; row < n; ++row)
            {
                CFixRequest* r = CFixRequest::Create(comm);
                r->SetFunction(6994);
                r->SetString(2007, (const char*)g_recProducts.Get(2007, row));
                r->SendAndWait();
                if (r->NextRow() && r->GetLong(507) >= 0)
                {
                    g_recProducts.Set(1526, (const char*)r->GetString(1526), row);
                    g_recProducts.Set(1605, (const char*)r->GetString(1605), row);
                    g_recProducts.Set(1722, (const char*)r->GetString(1722), row);
                }
                CFixRequest::Release(r);
            }
        }
    }
}

// The text is tried unchanged against 2007 first, and only the fallback on 643 ignores case. For
// "abc" the lookups are 2007 = "abc", then 643 = "ABC".
int FindProductIndex(const char* code)
{
    if (!code || !*code)
        return -1;
    int row = g_recProducts.Find(2007, code);
    if (row >= 0)
        return row;
    CString upper(code);
    // ASCII letters only; the bytes of a double-byte character stay.
    upper.MakeUpper();
    return g_recProducts.LocateEx({{643, (const char*)upper}});
}

int SelectProduct(const char* code)
{
    int row = FindProductIndex(code);
    if (row < 0)
        return -1;
    // Must be set before the refresh below, which reads it: mode 2 forces a full reload even when
    // the row already has a quote.
    g_nOrderEntryMode = FindMarketMakingRow(code) >= 0 ? 2 : 1;
    RefreshProductQuote(row, g_pSession);
    return row;
}

void RefreshProductQuote(int row, OrloComm::CStdFixComm* comm)
{
    if (row < 0 || !comm || row >= g_recProducts.GetCount())
        return;
    // Outside mode 2 the full quote is requested only until the row's loaded bit is set. The row
    // is valid here, so LoadProductQuote neither appends nor sorts, and the number still fits for
    // the calls below.
    if (!(g_recProducts.GetLong(9020, row) & PRODUCT_QUOTE_LOADED) || g_nOrderEntryMode == 2)
        LoadProductQuote(comm, row, g_recProducts.Get(2007, row), g_recProducts.Get(599, row));
    LoadMakerOrderBook(comm, row);
    g_recProducts.Set(1739, GetMilliseconds(), row);
}

// A failed or empty answer leaves the row's quote and flags untouched, so a product not yet loaded
// is requested again at the next refresh.
int LoadProductQuote(OrloComm::CStdFixComm* comm, int row, const char* code, const char* exchange)
{
    (void)exchange;
    if (!comm || !code || !*code)
        return row;
    // Taken before the answer is copied over the row and written back afterwards, so bits set by
    // earlier refreshes survive the copy. A new product starts with the loaded bit alone.
    LONG flags = (row >= 0 ? g_recProducts.GetLong(9020, row) : 0) | PRODUCT_QUOTE_LOADED;
    bool added = false;
    CString answered;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(106202);
    r->SetString(2007, code);
    r->SetLong(1332, 1);
    r->SendAndWait();
    // An answer without a product code is rejected, so no nameless row can be appended.
    if (r->NextRow() && r->GetLong(507) > 0 && !r->GetString(2007).IsEmpty())
    {
        answered = r->GetString(2007);
        if (row < 0)
        {
            // Lets a single quote be loaded before the product list has ever been built.
            if (g_recProducts.GetFCount() == 0)
                g_recProducts.Create(g_hdrProducts);
            row = g_recProducts.GetMemRecord()->Append(nullptr, true);
            added = row >= 0;
        }
        if (row >= 0)
        {
            // Must be read before the copy replaces 528.
            LONG old = g_recProducts.GetLong(528, row);
            r->CopyRowTo(&g_recProducts, row);
            LONG now = g_recProducts.GetLong(528, row);
            // 776 receives the growth of 528 since the last refresh: from 1200 to 1500 it is 300,
            // and a fall gives 0. An unchanged volume leaves 776 alone. Without the baseline bit
            // there is no earlier volume to compare with, and the first total would pass for
            // growth.
            if (old != now && (flags & PRODUCT_VOLUME_BASELINE))
                g_recProducts.Set(776, now > old ? now - old : 0, row);
            g_recProducts.Set(9020, flags | PRODUCT_VOLUME_BASELINE, row);
            // Average price, 524 divided by 528: 15750 over 1500 gives 10.5. The test keeps a zero
            // volume out of the division.
            if (now > 0)
                g_recProducts.Set(1734, g_recProducts.GetDouble(524, row) / now, row);
        }
    }
    CFixRequest::Release(r);
    // The stamp is set even when the request brought nothing, so it tells when a refresh was last
    // tried, not that it succeeded.
    if (row >= 0)
        g_recProducts.Set(1739, GetMilliseconds(), row);
    if (added)
    {
        SortProducts();
        // The sort may have moved the new row. It is found by the code in the answer, which is
        // what the row holds, rather than by the code asked for.
        row = g_recProducts.Find(2007, answered);
        PostToMainWindow(WM_TRADE_COMMAND, 25, 0);
        PostToMainWindow(WM_DATA_CHANGED, 16, 0);
    }
    return row;
}

// The second book arrives in the same tags as the first and is told apart only by 1332 in the
// request. When the answer fails, the levels stored before remain.
int LoadMakerOrderBook(OrloComm::CStdFixComm* comm, int row)
{
    if (!comm || row < 0 || row >= g_recProducts.GetCount())
        return row;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(106202);
    r->SetString(2007, (const char*)g_recProducts.Get(2007, row));
    r->SetLong(1332, 2);
    r->SendAndWait();
    if (r->NextRow() && r->GetLong(507) > 0)
    {
        for (int i = 0; i < 5; ++i)
        {
            // The target tags of levels 6 to 10 are consecutive, so they can be computed: for i =
            // 1, bid price 844 goes to 1589 and bid volume 845 to 1579.
            g_recProducts.Set(1588 + i, r->GetDouble(kBidPrices[i]), row);
            g_recProducts.Set(1593 + i, r->GetDouble(kAskPrices[i]), row);
            g_recProducts.Set(1578 + i, r->GetLong(kBidVolumes[i]), row);
            g_recProducts.Set(1583 + i, r->GetLong(kAskVolumes[i]), row);
        }
    }
    CFixRequest::Release(r);
    return row;
}

// Each accepted row carries a position in 763, and the last one received is sent with the next
// call so that the server can continue from there.
void RefreshChangedQuotes(OrloComm::CStdFixComm* comm, BOOL clearPosition)
{
    if (clearPosition)
        g_szQuotePosition[0] = 0;
    if (g_recProducts.GetCount() == 0 || !comm)
        return;
    bool positionSent = false, firstSeen = false, missing = false;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(106201);
    r->SetLong(988, 1);
    if (g_szQuotePosition[0])
    {
        r->SetString(763, g_szQuotePosition);
        positionSent = true;
    }
    r->SendAndWait();
    while (r->NextRow())
    {
        if (r->GetLong(507) < 0)
            continue;
        // Stored before the product lookup, so rows of unknown products advance the position too.
        snprintf(g_szQuotePosition, sizeof g_szQuotePosition, "%s", (const char*)r->GetString(763));
        CString code = r->GetString(2007);
        int row = code.IsEmpty() ? -1 : g_recProducts.Find(2007, code);
        // An unknown product is not appended here, which would require a sort in the middle of the
        // loop; it is only noted, and a list reload is asked for at the end.
        if (row < 0)
        {
            missing = true;
            continue;
        }
        LONG flags = g_recProducts.GetLong(9020, row);
        LONG old = g_recProducts.GetLong(528, row);
        r->CopyRowTo(&g_recProducts, row);
        LONG now = g_recProducts.GetLong(528, row);
        if (now > 0)
            g_recProducts.Set(1734, g_recProducts.GetDouble(524, row) / now, row);
        if (now != old)
        {
            if (flags & PRODUCT_VOLUME_BASELINE)
                g_recProducts.Set(776, now > old ? now - old : 0, row);
            PostToMainWindow(WM_DATA_CHANGED, 32, (LPARAM)row);
        }
        flags |= PRODUCT_VOLUME_BASELINE;
        // The row had no quote until now. This matters to the position only if one was sent; see
        // the reset after the loop.
        if (!(flags & PRODUCT_QUOTE_LOADED))
        {
            PostToMainWindow(WM_DATA_CHANGED, 32, (LPARAM)row);
            flags |= PRODUCT_QUOTE_LOADED;
            if (positionSent)
                firstSeen = true;
        }
        g_recProducts.Set(9020, flags, row);
        g_recProducts.Set(1739, GetMilliseconds(), row);
        // Only the first level of the second book is set here, from the first level of this
        // answer; the deeper levels are left to LoadMakerOrderBook.
        g_recProducts.Set(1588, r->GetDouble(842), row);
        g_recProducts.Set(1578, r->GetLong(843), row);
        g_recProducts.Set(1593, r->GetDouble(850), row);
        g_recProducts.Set(1583, r->GetLong(851), row);
    }
    CFixRequest::Release(r);
    // When a request with a position brought some product its first quote, the position is
    // dropped, so the next call asks without one.
    if (positionSent && firstSeen)
        g_szQuotePosition[0] = 0;
    PostToMainWindow(WM_DATA_CHANGED, 32, 0);
    // The exchange returns the former value, so only the first caller that finds 0 posts the
    // reload, even if two threads get here together.
    if (missing && !InterlockedExchange(&g_bReloadAsked, 1))
        PostToMainWindow(WM_DATA_CHANGED, 16, 0);
}
