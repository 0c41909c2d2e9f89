// CQuoteBoard: the self-painted quote board of the quote side panel: the
// product's name and code, the order-book imbalance, the detail rows and
// the bid and ask levels with volume bars. It paints only from the one
// 352-byte record the side panel hands it, laid out by the QUOTESCRIPT
// layout texts (built-in defaults when the profile gives none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/Afx.h"

#pragma pack(push, 1)
struct tagQUOTEBOARDINFO
{
    char szExchange[4];   // JYS 599
    char szCode[8];       // ZQDM 2007
    char szName[12];      // ZQMC 2010
    char szCategory[10];  // ZQLB 2008
    uint16_t wRestrict;   // MMXZ 632 (low 16 bits), 0x200 when JJJYBZ 1693 is 1
    uint8_t reserved1[4];
    uint16_t wStatus;     // JYZT 1695 (low 16 bits), 0 trading
    uint8_t reserved2[2];
    float fTick;          // JYJW 594
    int32_t nUnit;        // JYJS 1354
    int32_t nMinQuantity; // WTXX 687
    int32_t nMaxQuantity; // WTSX 686
    char szCurrency[4];   // BZ 511
    // Only while the product trades (status 0):
    float fUpperLimit;    // ZGBJ 706
    float fLowerLimit;    // ZDBJ 703
    float fPrevClose;     // ZSP 726
    float fOpen;          // JKP 587
    float fHigh;          // ZGJ 707
    float fLow;           // ZDJ 704
    float fLast;          // ZXJ 729
    float fAverage;       // amount / volume, when the volume > 0
    int32_t nVolume;      // CJSL 528
    float fAmount;        // CJJE 524
    // Levels 1-10 a side.
    float fBidPrice[10];
    int32_t nBidVolume[10];
    float fAskPrice[10];
    int32_t nAskVolume[10];
    double dTotalShares;  // ZGB 1416
    uint8_t reserved3[4];
    float fReserved;
    uint8_t reserved4[4];
    int32_t nCurrentVolume; // JCJSL 776, while trading
    char szCategories[64];  // ENWTLB 2005, a comma list
};
#pragma pack(pop)

static_assert(sizeof(tagQUOTEBOARDINFO) == 352, "the board record is 352 bytes");
static_assert(offsetof(tagQUOTEBOARDINFO, szCode) == 4 && offsetof(tagQUOTEBOARDINFO, szName) == 12 &&
              offsetof(tagQUOTEBOARDINFO, szCategory) == 24 && offsetof(tagQUOTEBOARDINFO, wRestrict) == 34);
static_assert(offsetof(tagQUOTEBOARDINFO, wStatus) == 40 && offsetof(tagQUOTEBOARDINFO, fTick) == 44 &&
              offsetof(tagQUOTEBOARDINFO, nUnit) == 48 && offsetof(tagQUOTEBOARDINFO, nMinQuantity) == 52 &&
              offsetof(tagQUOTEBOARDINFO, nMaxQuantity) == 56 && offsetof(tagQUOTEBOARDINFO, szCurrency) == 60);
static_assert(offsetof(tagQUOTEBOARDINFO, fUpperLimit) == 64 && offsetof(tagQUOTEBOARDINFO, fLast) == 88 &&
              offsetof(tagQUOTEBOARDINFO, fAverage) == 92 && offsetof(tagQUOTEBOARDINFO, nVolume) == 96 &&
              offsetof(tagQUOTEBOARDINFO, fAmount) == 100);
static_assert(offsetof(tagQUOTEBOARDINFO, fBidPrice) == 104 && offsetof(tagQUOTEBOARDINFO, nBidVolume) == 144 &&
              offsetof(tagQUOTEBOARDINFO, fAskPrice) == 184 && offsetof(tagQUOTEBOARDINFO, nAskVolume) == 224);
static_assert(offsetof(tagQUOTEBOARDINFO, dTotalShares) == 264 && offsetof(tagQUOTEBOARDINFO, fReserved) == 276 &&
              offsetof(tagQUOTEBOARDINFO, nCurrentVolume) == 284 &&
              offsetof(tagQUOTEBOARDINFO, szCategories) == 288);

// The layouts (program-wide); a null or empty text keeps the one in place.
void SetQuoteDetailLayout(const char* text);
void SetQuoteAskLayout(const char* text);
void SetQuoteBidLayout(const char* text);
// type 1, 2, 31 or 32 (MMP1, MMP2, MMP31, MMP32); another type is ignored.
void SetMakerQuoteLayout(int type, const char* text);

class CQuoteBoard : public CWnd
{
public:
    CQuoteBoard();
    ~CQuoteBoard() override;

    // Copies the record, takes the decimals from its tick and repaints.
    void SetData(const tagQUOTEBOARDINFO* info);
    // 1 investor board (levels 6-10), 2 market-maker board (1-5 as well).
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    int GetDecimals() const { return m_nDecimals; }
    const tagQUOTEBOARDINFO& GetData() const { return m_info; }

    // The decimals a tick gives (1..4, else 2).
    static int DecimalsOfTick(double tick);
    // The imbalance texts and their colour over levels 6-10.
    static void FormatImbalance(const tagQUOTEBOARDINFO& info, CString& ratio, CString& difference,
                                COLORREF& colour);
    // The text and colour of a detail field name; FALSE when the name is
    // no field.
    BOOL FormatDetailField(const char* name, CString& text, COLORREF& colour) const;
    // The layout the bid (TRUE) or ask rows use for the record's categories.
    CString ChooseLevelLayout(BOOL bid) const;
    // Draws the whole board into the DC over the rectangle (what WM_PAINT
    // draws into its memory bitmap).
    void Paint(CDC& dc, const CRect& client);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    COLORREF PriceColour(double value) const;
    CString FormatPrice(double value) const;
    int DrawHeader(CDC& dc, const CRect& area);
    int DrawImbalance(CDC& dc, const CRect& area);
    int DrawDetails(CDC& dc, const CRect& area);
    int DrawSection(CDC& dc, const CRect& area, const char* caption);
    int DrawLevels(CDC& dc, const CRect& area, const CString& layout, int base);

    tagQUOTEBOARDINFO m_info;
    int m_nMode = 1;
    int m_nDecimals = 2;
    CFont m_font;
    int m_nTextHeight = 0;
};
