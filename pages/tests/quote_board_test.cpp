// The quote side panel and its board against the loopback exchange: the
// 352-byte record filled from a product row (bytes at their offsets, text
// widths, a halted product, the swapped books), the decimals, the
// imbalance, the layout choice, when the panel refills, and what the board
// paints in each mode (through a recording DC).
#include <gtest/gtest.h>

#include <cstring>

#include "pages/QuoteBoard.h"
#include "pages/QuoteResource.h"
#include "pages/QuoteSidePanel.h"
#include "pages/tests/PageTest.h"
#include "pages/tests/RecordingDC.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"

using namespace pagetest;

namespace
{
// The tests fill a record from a row of the global product table and read it back by byte offset,
// so they pin the memory layout and not just the field values. The later ones hand such records to
// the board and check its texts, its layout and its painting. SetUp loads the tables in order and
// resets the globals that FillRecord depends on, so a test may change them freely.
class QuoteBoardTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        LoadReferenceData(comm);
        LoadProductList(comm);
        // The tests address products by row number, so the expected size of the table is confirmed
        // before any of them runs.
        ASSERT_EQ(g_recProducts.GetCount(), 30);
        LoadMakerOrderBook(comm, 0);
        g_nParam0612 = 0;
        // Row -1 stands for no current trading session. With the two values beside it, this gives
        // the unswapped books that most tests expect.
        g_nCurrentSessionRow = -1;
        g_nOrderEntryMode = 1;
    }
    void TearDown() override
    {
        // The layouts outlive a test. Layout 1 is emptied here because the layout test starts by
        // expecting the default.
        SetMakerQuoteLayout(1, "");
        PageTest::TearDown();
    }
    // Copies the bytes out instead of casting the pointer, so that any offset can be read without
    // alignment or aliasing trouble. T must be a plain type of exactly the field's width.
    template <class T> static T At(const tagQUOTEBOARDINFO& info, size_t offset)
    {
        T value;
        std::memcpy(&value, (const char*)&info + offset, sizeof value);
        return value;
    }
    // The length is given explicitly, so NUL bytes inside a field are kept and can be compared.
    static std::string Bytes(const tagQUOTEBOARDINFO& info, size_t offset, size_t n)
    {
        return std::string((const char*)&info + offset, n);
    }
};

TEST_F(QuoteBoardTest, RecordHoldsTheProductRowAtItsOffsets)
{
    const int p = 0;
    // The value has a bit above the low 16. The record keeps 0x0080 of it and adds 0x200 because
    // tag 1693 is 1, so offset 34 holds 0x0280.
    g_recProducts.Set(632, (LONG)0x10080, p);
    g_recProducts.Set(1693, (LONG)1, p);
    g_recProducts.Set(776, (LONG)300, p);
    tagQUOTEBOARDINFO info;
    // Filled with a non-zero pattern first, so a byte expected to be zero passes only if
    // FillRecord really wrote it.
    std::memset(&info, 0x5A, sizeof info);
    CQuoteSidePanel::FillRecord(p, info);
    const CFixRecord& t = g_recProducts;
    CFixRecord& r = const_cast<CFixRecord&>(t);
    EXPECT_EQ(Bytes(info, 0, 4), std::string("CQ\0\0", 4));
    EXPECT_EQ(Bytes(info, 4, 8), std::string("100001\0\0", 8));
    // Only the name's own length is compared; the bytes after it in the field are not looked at.
    EXPECT_EQ(Bytes(info, 12, 12).substr(0, r.Get(2010, p).GetLength()), (const char*)r.Get(2010, p));
    // One character and nine NULs make up the ten bytes, so this also requires the text of tag
    // 2008 to be one character long.
    EXPECT_EQ(Bytes(info, 24, 10), std::string((const char*)r.Get(2008, p)) + std::string(9, '\0'));
    EXPECT_EQ(At<uint16_t>(info, 34), 0x0080 | 0x200) << "low 16 bits, 0x200 for JJJYBZ 1";
    EXPECT_EQ(Bytes(info, 36, 4), std::string(4, '\0'));
    EXPECT_EQ(At<uint16_t>(info, 40), 0);
    EXPECT_FLOAT_EQ(At<float>(info, 44), (float)r.GetDouble(594, p));
    EXPECT_EQ(At<int32_t>(info, 48), r.GetLong(1354, p));
    EXPECT_EQ(At<int32_t>(info, 52), r.GetLong(687, p));
    EXPECT_EQ(At<int32_t>(info, 56), r.GetLong(686, p));
    EXPECT_EQ(Bytes(info, 60, 4), std::string("RMB\0", 4));
    // Prices copied straight from one tag each. Offset 92 is missing because it is a quotient, and
    // 96 because it holds an integer; both are checked below.
    const struct
    {
        size_t offset;
        UINT tag;
    } prices[] = {{64, 706}, {68, 703}, {72, 726}, {76, 587}, {80, 707}, {84, 704}, {88, 729}, {100, 524}};
    for (const auto& f : prices)
        EXPECT_FLOAT_EQ(At<float>(info, f.offset), (float)r.GetDouble(f.tag, p)) << f.offset;
    EXPECT_EQ(At<int32_t>(info, 96), r.GetLong(528, p));
    // The quotient is checked just for a positive divisor, since there is nothing to divide by
    // otherwise.
    if (r.GetLong(528, p) > 0)
        EXPECT_FLOAT_EQ(At<float>(info, 92), (float)(r.GetDouble(524, p) / r.GetLong(528, p)));
    const UINT bookA[] = {842, 844, 846, 848, 1357}, bookB[] = {1588, 1589, 1590, 1591, 1592};
    const UINT bookAV[] = {843, 845, 847, 849, 1358}, bookBV[] = {1578, 1579, 1580, 1581, 1582};
    // The two books lie one behind the other, five levels of four bytes each. For i = 0 the first
    // book's price is at 104 and its volume at 144, the second book's at 124 and 164.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(At<float>(info, 104 + 4 * i), (float)r.GetDouble(bookA[i], p));
        EXPECT_FLOAT_EQ(At<float>(info, 104 + 4 * (i + 5)), (float)r.GetDouble(bookB[i], p));
        EXPECT_EQ(At<int32_t>(info, 144 + 4 * i), r.GetLong(bookAV[i], p));
        EXPECT_EQ(At<int32_t>(info, 144 + 4 * (i + 5)), r.GetLong(bookBV[i], p));
    }
    EXPECT_GT(At<float>(info, 104 + 20), 0) << "the second book arrived";
    EXPECT_FLOAT_EQ(At<float>(info, 184), (float)r.GetDouble(850, p));
    // The other side of the books is laid out the same way, so its second book also starts 20
    // bytes after the first.
    EXPECT_FLOAT_EQ(At<float>(info, 184 + 20), (float)r.GetDouble(1593, p));
    EXPECT_DOUBLE_EQ(At<double>(info, 264), r.GetDouble(1416, p));
    EXPECT_EQ(Bytes(info, 272, 12), std::string(12, '\0'));
    EXPECT_EQ(At<int32_t>(info, 284), 300);
    CString categories = r.Get(2005, p);
    EXPECT_EQ(Bytes(info, 288, (size_t)categories.GetLength()), (const char*)categories);
    // The field is 64 bytes from offset 288, which ends at 352, the end of the record. What the
    // text leaves over must be NUL.
    EXPECT_EQ(Bytes(info, 288 + categories.GetLength(), 64 - categories.GetLength()),
              std::string(64 - categories.GetLength(), '\0'));
}

TEST_F(QuoteBoardTest, TextsFillTheirFieldsAndAHaltedProductHasNoPrices)
{
    g_recProducts.Set(2007, "12345678", 1);
    tagQUOTEBOARDINFO info;
    CQuoteSidePanel::FillRecord(1, info);
    // A reader of this field has to limit itself to 8 bytes, because a full code has no
    // terminator.
    EXPECT_EQ(Bytes(info, 4, 8), "12345678") << "a code of 8 fills its field without a NUL";
    EXPECT_EQ(info.szName[0] != 0, true);

    int halted = FindProductIndex("100030");
    ASSERT_GE(halted, 0);
    ASSERT_NE(g_recProducts.GetLong(1695, halted), 0);
    CQuoteSidePanel::FillRecord(halted, info);
    EXPECT_EQ(At<uint16_t>(info, 40), (uint16_t)g_recProducts.GetLong(1695, halted));
    // Offsets 64 to 103 hold the prices and the total at 96. The record is reused from the call
    // above, so the zeros must come from this call and not from a fresh buffer.
    EXPECT_EQ(Bytes(info, 64, 40), std::string(40, '\0'));
    EXPECT_EQ(At<int32_t>(info, 284), 0);
    EXPECT_NE(At<int32_t>(info, 48), 0) << "the static fields stay";
}

TEST_F(QuoteBoardTest, TheBooksChangePlacesInATradingSessionOfType16)
{
    ASSERT_GT(g_recTradeSessions.GetCount(), 0);
    // The session table is global, so its value is kept here and put back at the end.
    const LONG saved = g_recTradeSessions.GetLong(2017, 0);
    g_recTradeSessions.Set(2017, (LONG)16, 0);
    struct Case
    {
        LONG param, mode;
        bool swapped;
    } cases[] = {{2, 1, true}, {2, 2, false}, {0, 1, false}};
    for (const auto& c : cases)
    {
        g_nParam0612 = c.param;
        g_nOrderEntryMode = c.mode;
        g_nCurrentSessionRow = 0;
        tagQUOTEBOARDINFO info;
        CQuoteSidePanel::FillRecord(0, info);
        // Offset 104 is the first level of the first book and 124 the first level of the second.
        // When swapped, tag 1588 lands in the lower place and 842 in the upper.
        float low = At<float>(info, 104), high = At<float>(info, 124);
        EXPECT_FLOAT_EQ(low, (float)g_recProducts.GetDouble(c.swapped ? 1588 : 842, 0)) << c.param << c.mode;
        EXPECT_FLOAT_EQ(high, (float)g_recProducts.GetDouble(c.swapped ? 842 : 1588, 0)) << c.param << c.mode;
    }
    g_recTradeSessions.Set(2017, saved, 0);
}

TEST_F(QuoteBoardTest, DecimalsOfTheTick)
{
    const struct
    {
        double tick;
        int decimals;
    } cases[] = {{0.01, 2}, {0.001, 3}, {1, 1}, {0, 2}, {0.05, 2}, {0.5, 1}, {5, 1}, {0.0001, 4}, {0.00001, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CQuoteBoard::DecimalsOfTick((float)c.tick), c.decimals) << c.tick;
}

TEST_F(QuoteBoardTest, ImbalanceOverTheSecondBook)
{
    const struct
    {
        int bids[5], asks[5];
        const char* ratio;
        const char* difference;
        COLORREF colour;
    } cases[] = {
        {{300, 100, 0, 0, 0}, {100, 0, 0, 0, 0}, "60.00%", "300", 255},
        {{100, 0, 0, 0, 0}, {100, 200, 0, 0, 0}, "50.00%", "200", 65280},
        {{100, 100, 0, 0, 0}, {200, 0, 0, 0, 0}, "0.00%", "0", 0xC0C0C0},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, "0.00", "0", 0xC0C0C0},
    };
    for (const auto& c : cases)
    {
        tagQUOTEBOARDINFO info{};
        for (int i = 0; i < 5; ++i)
        {
            info.nBidVolume[i + 5] = c.bids[i];
            info.nAskVolume[i + 5] = c.asks[i];
            info.nBidVolume[i] = 999; // levels 1-5 take no part
        }
        CString ratio, difference;
        COLORREF colour;
        CQuoteBoard::FormatImbalance(info, ratio, difference, colour);
        EXPECT_EQ(ratio, c.ratio);
        EXPECT_EQ(difference, c.difference);
        EXPECT_EQ(colour, c.colour) << c.ratio;
    }
}

TEST_F(QuoteBoardTest, LevelLayoutFollowsTheAllowedCategories)
{
    CQuoteBoard board;
    // The record starts zeroed, so the list is terminated and every other field is empty when the
    // board takes it.
    auto withCategories = [&](const char* list) {
        tagQUOTEBOARDINFO info{};
        std::strncpy(info.szCategories, list, sizeof info.szCategories);
        board.SetData(&info);
    };
    const CString bidDefault = "买①,MRJG1|买②,MRJG2|买③,MRJG3|买④,MRJG4|买⑤,MRJG5";
    withCategories("1,55");
    EXPECT_EQ(board.ChooseLevelLayout(TRUE), bidDefault) << "MMP1 not set";
    SetMakerQuoteLayout(1, "做买,MRJG1");
    // None of the category lists used here contains 7, so this text must not turn up in any
    // result.
    SetMakerQuoteLayout(7, "ignored");
    EXPECT_EQ(board.ChooseLevelLayout(TRUE), "做买,MRJG1");
    // 11 contains the digit 1 but is a different category, so the default comes back although
    // layout 1 is set.
    withCategories("11,55");
    EXPECT_EQ(board.ChooseLevelLayout(TRUE), bidDefault) << "items are compared whole";
    // 01 finds layout 1, so the items are compared by number and not as text.
    withCategories("01");
    EXPECT_EQ(board.ChooseLevelLayout(TRUE), "做买,MRJG1");
    // The asks run from level 5 down to 1 and the bids from 1 up to 5, so the best levels of both
    // sides meet when asks are drawn above bids.
    EXPECT_EQ(board.ChooseLevelLayout(FALSE), "卖⑤,MCJG5|卖④,MCJG4|卖③,MCJG3|卖②,MCJG2|卖①,MCJG1");
}

TEST_F(QuoteBoardTest, PaintShowsTheRecordInItsColoursAndTheSectionsOfItsMode)
{
    CQuoteBoard board;
    tagQUOTEBOARDINFO info;
    CQuoteSidePanel::FillRecord(0, info);
    // Prices around a known close: 6.60 is 0.10 above it and is drawn in red with an up arrow,
    // 6.40 is below it and is drawn in green. Index 5 is the first level of the second book.
    info.fPrevClose = 6.50f;
    info.fLast = 6.60f;
    info.fAskPrice[5] = 6.70f;
    info.fBidPrice[5] = 6.40f;
    info.nBidVolume[5] = 500;
    info.nAskVolume[5] = 100;
    board.SetData(&info);
    for (int mode : {1, 2})
    {
        board.SetMode(mode);
        // A new recorder for each mode, so texts drawn in the first mode cannot be found or
        // counted in the second.
        RecordingDC dc(200, 600);
        board.Paint(dc, CRect(0, 0, 200, 600));
        const DrawnText* name = dc.Find((const char*)g_recProducts.Get(2010, 0));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->colour, 0x00FFFFu);
        ASSERT_TRUE(dc.Find("100001"));
        EXPECT_EQ(dc.Find("100001")->colour, 0xFFFF00u);
        ASSERT_TRUE(dc.Find("委比"));
        EXPECT_EQ(dc.Find("委比")->colour, 0xC0C0C0u);
        ASSERT_TRUE(dc.Find("6.60"));
        EXPECT_EQ(dc.Find("6.60")->colour, 255u) << "the last price above the previous close";
        ASSERT_TRUE(dc.Find("↑0.10"));
        ASSERT_TRUE(dc.Find("6.40"));
        EXPECT_EQ(dc.Find("6.40")->colour, 65280u);
        ASSERT_TRUE(dc.Find("500"));
        EXPECT_EQ(dc.Find("500")->colour, 0x00FFFFu);
        // In mode 2 the board draws a section for each book, so the label of the first ask level
        // appears twice.
        EXPECT_EQ(dc.Count("卖①"), mode == 2 ? 2 : 1) << mode;
        EXPECT_EQ(dc.Find("投资者行情") != nullptr, mode == 2);
        EXPECT_EQ(dc.Find("做市商行情") != nullptr, mode == 2);
    }
}

TEST_F(QuoteBoardTest, SidePanelRefillsForItsProductWhileVisibleOrWhenShown)
{
    PageHost host;
    CQuoteSidePanel panel;
    ASSERT_TRUE(panel.Create(&host));
    EXPECT_GE(FindPageWnd(panel.m_hWnd), 0);
    // The panel is still hidden, so this only notes the product and sets the refill flag; the
    // record is filled when the panel is shown.
    panel.SetProduct(2);
    EXPECT_EQ(panel.GetBoard().GetMode(), 1);
    uitest::Pump();
    EXPECT_EQ(panel.GetBoard().GetData().szCode[0], 0) << "hidden: nothing filled yet";
    EXPECT_TRUE(panel.GetFlags() & CQuoteSidePanel::SIDEPANEL_REFILL);
    panel.ShowWindow(SW_SHOW);
    uitest::Pump();
    // Rows count from 0, so row 2 is the product 100003.
    EXPECT_EQ(std::string(panel.GetBoard().GetData().szCode, 6), "100003");

    // A change of another product does not refill; one of its own does.
    g_recProducts.Set(729, 7.77, 2);
    // The last argument is the row that changed. The message is sent and not posted, so its effect
    // can be checked as soon as the call returns.
    panel.SendMessage(WM_DATA_CHANGED, 32, 5);
    EXPECT_NE(panel.GetBoard().GetData().fLast, 7.77f);
    panel.SendMessage(WM_DATA_CHANGED, 32, 2);
    EXPECT_FLOAT_EQ(panel.GetBoard().GetData().fLast, 7.77f);
    // Esc hides it.
    panel.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(panel.IsWindowVisible());
    panel.DestroyWindow();
    EXPECT_LT(FindPageWnd(panel.m_hWnd), 0);
}
} // namespace
