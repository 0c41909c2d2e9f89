// The product and quote table: one row a product with its static data and
// its live quote (levels 1-5 the ordinary book, 6-10 the market makers'
// book). A product's row number is the product identifier that window
// messages carry. Loaded at login, refreshed by the background cycle, read
// by the quote pages and the order entry.
#pragma once

#include "platform/core/CString.h"
#include "records/FixRecord.h"

namespace OrloComm
{
class CStdFixComm;
}

// Columns: 599 JYS, 2007 ZQDM, 2010 ZQMC, 643 PYDM, 1757 ZQQC, 2008 ZQLB,
// 594 JYJW, 1354 JYJS, 591 JYDW, 686 WTSX, 687 WTXX, 511 BZ, 729 ZXJ,
// 706 ZGBJ, 703 ZDBJ, 1706, 3113, 632 MMXZ, 1410 FXRQ, 1416, 726 ZSP,
// 587 JKP, 1695 JYZT, 883, 1709, 2006 FXJ, 2005 ENWTLB, 707 ZGJ, 704 ZDJ,
// 528 CJSL, 776 JCJSL, 524 CJJE, the bid prices 842 844 846 848 1357
// 1588-1592, the ask prices 850 852 854 856 1359 1593-1597, the bid
// volumes 843 845 847 849 1358 1578-1582, the ask volumes 851 853 855 857
// 1360 1583-1587, 1713 JGDW, 1739 BDSJ (millisecond stamp), 9020 FLAGS,
// 9025 CPSET, 2012 DJRGQZH, 973 DQSYL, 1240 DQRQ, 1693, 1173, 1734 CJJJ,
// 915 CJBS, 4217 CPTX, 1526 JGRQ, 1605 KCL, 1722 THSL.
extern CFixRecord g_recProducts;
extern const tagFIXHEADERINFO g_hdrProducts[];

// 9020 FLAGS bits of a product row.
enum
{
    PRODUCT_QUOTE_LOADED = 1,     // a quote has been loaded
    PRODUCT_VOLUME_BASELINE = 8, // 528 holds a volume to measure 776 against
};

// Position text of the incremental refresh, kept between calls.
extern char g_szQuotePosition[256];

// Re-creates g_recProducts from 106001 (rows with 507 < 0 skipped) and
// sorts it: by 2007 ascending, or by 1410 descending when the extended
// profile's ORDERMODE is above 0.
void LoadProductList(OrloComm::CStdFixComm* comm);
// Per-product extras: market-making data (106017) when parameter 0611 is 1,
// delivery data (Deliverytime, else 6994) when parameter 0625 is 1.
void LoadProductExtras(OrloComm::CStdFixComm* comm);
// Row whose 2007 equals the text exactly, else the first row whose 643
// equals the text upper-cased (ASCII only, never inside a double-byte
// character); -1 when none.
int FindProductIndex(const char* code);
// Finds the product, sets g_nOrderEntryMode (2 when FindMarketMakingRow
// >= 0, else 1) and refreshes its quote on g_pSession; the row or -1.
int SelectProduct(const char* code);
// Full or book refresh of one product; nothing for a negative row or
// without a connection. Stamps 1739.
void RefreshProductQuote(int row, OrloComm::CStdFixComm* comm);
// Loads one product's full quote (106202, 1332 = 1); row -1 appends a new
// product when the answer names one (then re-sorts and posts
// WM_TRADE_COMMAND (25, 0) and WM_DATA_CHANGED (16, 0)). Returns the row.
int LoadProductQuote(OrloComm::CStdFixComm* comm, int row, const char* code,
                     const char* exchange);
// Loads the second book (106202, 1332 = 2) into levels 6-10; returns row.
int LoadMakerOrderBook(OrloComm::CStdFixComm* comm, int row);
// Incremental refresh of the products that changed (106201 with 763 from
// the last call); posts WM_DATA_CHANGED (32, row) per changed product and
// (32, 0) at the end, and (16, 0) once when the answer names a product the
// table lacks.
void RefreshChangedQuotes(OrloComm::CStdFixComm* comm, BOOL clearPosition);
