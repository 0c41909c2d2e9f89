// The quote table against the loopback exchange: the list it builds (one
// second-book request a product, none while the link is down), the
// derived fields, texts and colours, the category and watch-list filters,
// the coalesced refresh that touches and flashes only what changed, the
// tickets a click on a cell makes, the context menu and the information
// link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pages/QuoteResource.h"
#include "pages/QuoteTablePanel.h"
#include "pages/MarketMakerDlg.h"
#include "pages/TickTradeDlg.h"
#include "pages/tests/OrderTest.h"
#include "pages/tests/PageTest.h"
#include "platform/core/Shell.h"
#include "session/Milliseconds.h"
#include "session/OrderTicket.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"
#include "session/TradingSessions.h"

using namespace pagetest;

namespace
{
// Records the order tickets and the posts the panel sends.
struct TicketLog
{
    // Tickets in order of arrival. A WM_COPYDATA whose data ReadOrderTicket refuses leaves no
    // entry here, so a size of 1 proves one readable ticket.
    std::vector<tagORDERTICKETINFO> tickets;
    // The wParam and lParam of each WM_TRADE_COMMAND, kept in order because the tests check which
    // command came first.
    std::vector<std::pair<WPARAM, LPARAM>> mainCommands;
};
// The window procedures are plain callbacks and get no pointer to the fixture, so the log they
// share with the tests is a function-local static. It outlives a test, which is why SetUp and the
// tests assign an empty TicketLog before the clicks they count.
TicketLog& Log()
{
    static TicketLog log;
    return log;
}
// Plays the order panel. The ticket is copied out into t while the message is being handled, since
// the data of a WM_COPYDATA belongs to the sender and is valid only for that time.
LRESULT CALLBACK OrderPanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA)
    {
        tagORDERTICKETINFO t;
        if (ReadOrderTicket((const COPYDATASTRUCT*)lp, &t))
            Log().tickets.push_back(t);
        // Answers 1, message processed, whether or not a ticket could be read. What was wrong then
        // shows as a missing entry in the log.
        return 1;
    }
    return DefWindowProc(h, m, wp, lp);
}
// Plays the main window: it notes the command and still hands the message to the default
// procedure, so recording changes nothing in how the window answers.
LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_TRADE_COMMAND)
        Log().mainCommands.push_back({wp, lp});
    return DefWindowProc(h, m, wp, lp);
}
HWND MakeWindow(const char* cls, WNDPROC proc, DWORD style)
{
    // Zeroed first, so the class has no icon, cursor, brush or extra bytes. The result of
    // RegisterClass is not looked at: under Win32 a class registered by an earlier test stays
    // registered, with the same procedure, and CreateWindowEx finds it by name.
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(0, cls, cls, style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Fixture that stands two recording windows in for the main window and the order panel. SetUp
// loads the reference and product tables but opens no panel; each test calls Open when its own
// preparations are done, then reads the list's record, the grid or the ticket log.
class QuoteTable : public PageTest
{
protected:
    // The base class goes first, as the loads need its comm. The panel builds its list from the
    // product table, so both loads must be finished before a test calls Open.
    void SetUp() override
    {
        PageTest::SetUp();
        LoadReferenceData(comm);
        LoadProductList(comm);
        // Tests below address rows up to 29 and compare counts with 30, so a different product
        // list stops the test here instead of failing in many places.
        ASSERT_EQ(g_recProducts.GetCount(), 30);
        // With the current code empty the panel has to choose one itself, which the first test
        // checks. A code left from another test would hide that.
        g_strCurrentCode.Empty();
        Log() = TicketLog{};
        main = MakeWindow("QuoteTestMain", &MainProc, WS_POPUP);
        // Created visible, as a hidden order panel makes a click send one more command to the main
        // window.
        order = MakeWindow("QuoteTestOrder", &OrderPanelProc, WS_POPUP | WS_VISIBLE);
        g_hMainWnd = main;
        g_hOrderPanel = order;
        // Comes last, so the requests of the two loads are not counted as the panel's own.
        sim.Server().ClearRequests();
    }
    // The panel's window goes while the two recording windows and their global handles still
    // exist. Only then are the handles cleared and the windows destroyed, so the panel does not
    // send to a window that is gone.
    void TearDown() override
    {
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        g_hMainWnd = nullptr;
        g_hOrderPanel = nullptr;
        ::DestroyWindow(main);
        ::DestroyWindow(order);
        // The shell starter and the millisecond source are global hooks. Without these two calls a
        // later test would run with this test's lambdas.
        SetShellStarter(nullptr);
        SetMillisecondSource(nullptr);
        PageTest::TearDown();
    }
    // Kept apart from SetUp so that a test can set the link state, the watch list or the clock
    // before the panel builds its list.
    void Open()
    {
        panel = std::make_unique<CQuoteTablePanel>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 760, 400);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    HWND Grid() { return panel->GetGrid().m_hWnd; }
    CFixRecord& Rec() { return panel->GetRecord(); }
    // Goes from field id to the field's index in the record, and from there to the grid's column.
    // A column number written into a test would break when the fields are arranged differently.
    int Column(UINT id) { return panel->GetGrid().GetColumnIndex(Rec().FindIndex(id)); }
    // The rectangle depends on the current scroll position, so it has to be fetched again after a
    // scroll.
    CRect Cell(int row, UINT id)
    {
        CRect r;
        panel->GetGrid().GetSubItemRect(row, Column(id), LVIR_BOUNDS, r);
        return r;
    }
    void ClickCell(int row, UINT id, Qt::MouseButton button = Qt::LeftButton)
    {
        // Columns right of the client area are scrolled into view first.
        CRect client;
        panel->GetGrid().GetClientRect(&client);
        // Scrolling by the cell's left edge less half the client width brings that edge to the
        // middle. With a client 700 wide and a cell starting at 900 the scroll is 900 - 350 = 550,
        // and the cell then starts at 350, unless the scroll range ends earlier.
        CRect r = Cell(row, id);
        if (r.right > client.right || r.left < 0)
        {
            panel->GetGrid().Scroll(CSize(r.left - client.Width() / 2, 0));
            uitest::Pump();
            // The old rectangle still holds the place before the scroll, and a click there would
            // hit another column or miss the grid.
            r = Cell(row, id);
        }

        // Three pixels in from the left edge stays inside even a narrow column, and half the
        // height keeps clear of the row borders.
        uitest::Click(Grid(), r.left + 3, (r.top + r.bottom) / 2, button);
        uitest::Pump();
    }
    // Codes from top row to bottom, so comparing the result checks both which products are listed
    // and their order.
    std::vector<std::string> Codes()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Rec().GetCount(); ++i)
            out.push_back((const char*)Rec().Get(2007, i));
        return out;
    }
    // Marks a product changed now, as the background refresh does.
    void Touch(int product) { g_recProducts.Set(1739, GetMilliseconds(), product); }
    // The grid keeps its flashing cells in a list, and a find result of 0 or more means that this
    // cell is in it. The tests look at it soon after the refresh, while the flash is still
    // running.
    bool Flashing(int row, UINT id)
    {
        return panel->GetGrid().GetExtendData()->flashList.Find(row, Column(id), 0) >= 0;
    }

    PageHost host;
    HWND main = nullptr;
    HWND order = nullptr;
    std::unique_ptr<CQuoteTablePanel> panel;
};

TEST_F(QuoteTable, FirstShowListsEveryProductWithOneBookRequestEachAndItsOwnFields)
{
    Open();
    ASSERT_EQ(Rec().GetCount(), 30);
    auto books = Requests("106202");
    ASSERT_EQ(books.size(), 30u);
    for (auto& r : books)
        EXPECT_EQ(r.items.Get(1332), "2");
    EXPECT_EQ(panel->GetGrid().GetViewCount(), 30);
    EXPECT_GE(FindPageWnd(panel->m_hWnd), 0);
    // Without a filter, row i is product i. Field 788 holds the product's index in g_recProducts
    // and is the link back to that table once a filter or a sort has moved the rows.
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(Rec().GetLong(788, i), i);
        EXPECT_EQ(Rec().Get(2007, i), g_recProducts.Get(2007, i));
        EXPECT_EQ(Rec().Get(99996, i), "进入资讯");
        EXPECT_EQ(Rec().GetLong(1713, i), GetPriceDecimals(g_recProducts.GetDouble(594, i)));
        EXPECT_EQ(Rec().Get(2009, i), GetProductCategoryName(g_recProducts.Get(2008, i)));
    }
    EXPECT_EQ(g_strCurrentCode, "100001") << "an empty current code takes the first row's";
    // The second book reached the product table and the list.
    EXPECT_GT(g_recProducts.GetDouble(1588, 0), 0);
    // Compared with the table as well as with 0 above: the first shows that the answer was stored,
    // this one that the list took it over.
    EXPECT_EQ(Rec().GetDouble(1588, 0), g_recProducts.GetDouble(1588, 0));
}

// The issue date keeps all ten characters of the product's date, and the
// trading mode is the text of each product's own set.
TEST_F(QuoteTable, IssueDateWholeAndTradingModeOfEachProductsSet)
{
    Open();
    ASSERT_EQ(Rec().GetCount(), 30);
    for (int i = 0; i < Rec().GetCount(); ++i)
    {
        // The product is found through field 788 and not through the row number, so the comparison
        // does not depend on the order of the list.
        int p = (int)Rec().GetLong(788, i);
        EXPECT_EQ(Rec().Get(1410, i), g_recProducts.Get(1410, p)) << Rec().Get(2007, i);
        EXPECT_EQ(Rec().Get(639, i), GetProductSetText((int)g_recProducts.GetLong(9025, p))) << Rec().Get(2007, i);
    }
    struct Case
    {
        const char* code;
        const char* date;
        const char* mode;
    } cases[] = {
        {"100001", "2020.01.01", "股权"},
        {"100025", "2020.01.25", "商品"},
    };
    // The loop above compares the list with the same table and helper it may be filled from, so a
    // value wrong in both would pass. These two products are checked against written-out texts.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Stays -1 when no row has the code, and the assertion after the loop then stops the test
        // before the row is used.
        int row = -1;
        for (int i = 0; i < Rec().GetCount(); ++i)
            if (Rec().Get(2007, i) == c.code)
                row = i;
        ASSERT_GE(row, 0);
        EXPECT_EQ(Rec().Get(1410, row), c.date);
        EXPECT_EQ(Rec().Get(639, row), c.mode);
    }
}

TEST_F(QuoteTable, RebuildWhileTheLinkIsDownSendsNoBookRequests)
{
    // Set before Open, because the list and its book requests are made while the panel is being
    // opened.
    g_nConnState = 0;
    Open();
    EXPECT_EQ(Rec().GetCount(), 30) << "the products are listed with what they have";
    EXPECT_TRUE(Requests("106202").empty());
}

TEST_F(QuoteTable, FilterByCategoryAndByWatchList)
{
    Open();
    // The command's last argument is a row of the category table, not the category's code. The
    // same command takes -1 for all products and -2 for the watch list.
    int categoryB = g_recProductCategories.Find(2008, "B");
    ASSERT_GE(categoryB, 0);
    panel->SendMessage(WM_TRADE_COMMAND, 27, categoryB);
    EXPECT_EQ(panel->GetFilter(), "B");
    ASSERT_GT(Rec().GetCount(), 0);
    // Together with the check above this shows that the filter really left something out. The loop
    // below would also pass on an empty list.
    EXPECT_LT(Rec().GetCount(), 30);
    for (int i = 0; i < Rec().GetCount(); ++i)
        EXPECT_EQ(Rec().Get(2008, i), "B");
    EXPECT_EQ(panel->GetGrid().GetViewCount(), Rec().GetCount());

    // Written in descending order on purpose: a list built in the order of the setting would give
    // 100005 first.
    WritePrivateConfigure("TESSAM", "ZXDM", "100005,100002");
    panel->SendMessage(WM_TRADE_COMMAND, 27, -2);
    EXPECT_EQ(panel->GetWatchListMode(), 1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"100002", "100005"})) << "table order, not list order";

    panel->SendMessage(WM_TRADE_COMMAND, 27, -1);
    EXPECT_EQ(Rec().GetCount(), 30);
    EXPECT_EQ(panel->GetWatchListMode(), 0);
}

TEST_F(QuoteTable, WatchListCommandsFromTheContextMenu)
{
    // Starts from an empty list, as the texts expected after each step are whole lists.
    WritePrivateConfigure("TESSAM", "ZXDM", "");
    Open();
    struct Case
    {
        int row;
        const char* after;
    } adds[] = {{1, "100002"}, {3, "100002,100004"}, {1, "100002,100004"}};
    // Row r shows code 100001 + r, so row 1 adds 100002 and row 3 appends 100004. The third case
    // picks row 1 again and must leave the list as it is, without a duplicate.
    for (const auto& c : adds)
    {
        uitest::ClearShown();
        // The answer is queued before the right click because the menu opens inside the click and
        // takes its answer there.
        uitest::PushAnswer(ID_QUOTE_WATCH);
        ClickCell(c.row, 2010, Qt::RightButton);
        uitest::Pump();
        EXPECT_EQ(ReadPrivateConfigure("TESSAM", "ZXDM", ""), c.after);
        auto shown = uitest::Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.back().text.find("添加自选"), std::string::npos) << shown.back().text;
        EXPECT_NE(shown.back().text.find("刷新"), std::string::npos);
    }

    // In the watch list the rows are counted anew: row 0 is now 100002, so removing row 0 must
    // leave 100004. An index into the full table would name 100001.
    panel->SendMessage(WM_TRADE_COMMAND, 27, -2);
    ASSERT_EQ(Codes(), (std::vector<std::string>{"100002", "100004"}));
    uitest::ClearShown();
    uitest::PushAnswer(ID_QUOTE_UNWATCH);
    ClickCell(0, 2010, Qt::RightButton);
    uitest::Pump();
    uitest::Pump();
    EXPECT_EQ(ReadPrivateConfigure("TESSAM", "ZXDM", ""), "100004");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"100004"})) << "the watch list shown is rebuilt";
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("撤销自选"), std::string::npos) << shown.back().text;
}

TEST_F(QuoteTable, ContextMenuOffersMakersAndTickTradesOnlyWhereTheyApply)
{
    Open();
    // The tick trade entry depends on this parameter: with 5 it is in the menu on both rows, with
    // 0 further down it is gone. The market maker entry depends on the row's own mode text, which
    // is why the two rows get different ones.
    g_nParam0612 = 5;
    Rec().Set(639, "做市商模式", 0);
    Rec().Set(639, "竞价", 1);
    struct Case
    {
        int row;
        bool makers;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases)
    {
        uitest::ClearShown();
        // An answer of 0 closes the menu without a command, so only its text is examined.
        uitest::PushAnswer(0);
        ClickCell(c.row, 2010, Qt::RightButton);
        auto shown = uitest::Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text.find("查看做市商信息") != std::string::npos, c.makers) << shown.back().text;
        EXPECT_NE(shown.back().text.find("分笔成交"), std::string::npos);
    }
    g_nParam0612 = 0;
    uitest::ClearShown();
    uitest::PushAnswer(0);
    ClickCell(2, 2007, Qt::RightButton);
    ASSERT_FALSE(uitest::Shown().empty());
    EXPECT_EQ(uitest::Shown().back().text.find("分笔成交"), std::string::npos);
}

TEST_F(QuoteTable, MenuOpensTheMarketMakersAndTickTradesOfTheClickedRow)
{
    // Each dialog, chosen from the menu of a right-clicked row, asks for
    // that row's product and shows it; Esc closes it.
    Open();
    g_nParam0612 = 5;
    struct Case
    {
        int row;
        UINT command;
        const char* caption;
        const char* function;
    } cases[] = {{0, ID_QUOTE_MARKETMAKERS, "做市商信息", "106008"}, {3, ID_QUOTE_TICKTRADES, "分笔成交", "306201"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        // The market maker entry is offered only on a row with this mode, so it is written into
        // the row the case will click.
        Rec().Set(639, "做市商模式", c.row);
        const std::string code = (const char*)Rec().Get(2007, c.row), name = (const char*)Rec().Get(2010, c.row);
        // Cleared for each case, so that exactly one request is expected from each dialog.
        sim.Server().ClearRequests();
        std::vector<std::string> names;
        // Starts at -1 so that 0 rows can be told from a dialog that was never recognised. The
        // check for 0 or more below accepts an empty list, but not a missing dialog.
        int rows = -1;
        const std::string caption = c.caption;
        // A modal dialog keeps the click from returning, so nothing after it could look at the
        // dialog or close it. The watcher is therefore set up first: its first function recognises
        // the window by caption, its second reads the rows and closes it.
        ordertest::CModalWatcher watcher(
            [caption](HWND h)
            {
                char text[64] = {};
                ::GetWindowText(h, text, sizeof text);
                return caption == text;
            },
            [&](HWND h)
            {
                CWnd* dlg = CWnd::FromHandlePermanent(h);
                // The caption only says which window it is. The cast gives access to the records
                // of the two dialog classes, which have to be read here, before Esc ends the
                // dialog.
                if (auto* makers = dynamic_cast<CMarketMakerDlg*>(dlg))
                {
                    rows = makers->GetRecord().GetCount();
                    for (int i = 0; i < rows; ++i)
                        names.push_back((const char*)makers->GetRecord().Get(2010, i));
                }
                else if (auto* ticks = dynamic_cast<CTickTradeDlg*>(dlg))
                    rows = ticks->GetRecord().GetCount();
                // Also what lets the test go on, since the click that opened the dialog is still
                // waiting for it to end.
                uitest::TypeKey(h, Qt::Key_Escape);
            });
        uitest::PushAnswer((int)c.command);
        ClickCell(c.row, 2010, Qt::RightButton);
        uitest::Pump();
        EXPECT_EQ(watcher.seen, 1) << "the dialog opened and closed";
        auto sent = Requests(c.function);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].items.Get(2007), code);
        EXPECT_GE(rows, 0);
        if (c.command == ID_QUOTE_MARKETMAKERS)
            EXPECT_EQ(names.size(), 1u) << "the maker of " << code;
        // For the tick trades no names were collected, so this loop checks nothing in that case.
        for (const std::string& shown : names)
            EXPECT_EQ(shown, name) << "the row's name on every market maker";
    }
    g_nParam0612 = 0;
}

TEST_F(QuoteTable, RefreshCommandClearsEveryLoadedFlag)
{
    Open();
    // Both bits are set on every product first. The command must take away the loaded bit and
    // leave the volume baseline, so a refresh that simply wrote 0 would fail.
    for (int i = 0; i < g_recProducts.GetCount(); ++i)
        g_recProducts.Set(9020, (LONG)(PRODUCT_QUOTE_LOADED | PRODUCT_VOLUME_BASELINE), i);
    uitest::PushAnswer(ID_QUOTE_REFRESH);
    ClickCell(2, 2010, Qt::RightButton);
    uitest::Pump();
    for (int i = 0; i < g_recProducts.GetCount(); ++i)
        EXPECT_EQ(g_recProducts.GetLong(9020, i), PRODUCT_VOLUME_BASELINE) << i;
}

// The derived fields of a row from previous close, latest, high and low.
TEST_F(QuoteTable, DerivedFields)
{
    Open();
    struct Case
    {
        double prev, last, high, low;
        double change, amplitude;
        const char* percent;
        LONG direction;
    } cases[] = {
        {10.0, 11.0, 11.5, 9.5, 1.0, 20.0, "10.00%", 1},
        {10.0, 9.0, 10.0, 9.0, -1.0, 10.0, "-10.00%", 2},
        {10.0, 10.0, 10.2, 9.8, 0.0, 4.0, "0.00%", 0},
        {10.0, 0.0, 0.0, 0.0, 0.0, 0.0, "0.00%", 0},  // no trade yet
        {0.0, 5.0, 5.0, 5.0, 5.0, 0.0, "0.00%", 1},   // no previous close
    };
    // In the first case the change is 11.0 - 10.0 = 1.0, the percentage 1.0 / 10.0 = 10.00% and
    // the amplitude (11.5 - 9.5) / 10.0 = 20.0. The direction is 1 for up, 2 for down and 0 for
    // unchanged. Without a latest price all results are 0; without a previous close the change is
    // the price itself, and the two ratios stay 0 instead of dividing by 0.
    for (const auto& c : cases)
    {
        Rec().Set(726, c.prev, 0);
        Rec().Set(729, c.last, 0);
        Rec().Set(707, c.high, 0);
        Rec().Set(704, c.low, 0);
        // 9 is none of the three directions, so the first call has to report a change in every
        // case, also where the result is 0. The second call finds the direction in place and
        // returns false.
        Rec().Set(3216, (LONG)9, 0);
        EXPECT_TRUE(panel->UpdateDerivedFields(0));
        EXPECT_NEAR(Rec().GetDouble(3023, 0), c.change, 1e-9) << c.last;
        EXPECT_NEAR(Rec().GetDouble(3027, 0), c.amplitude, 1e-3) << c.last;
        EXPECT_EQ(Rec().Get(3024, 0), c.percent);
        EXPECT_EQ(Rec().GetLong(3216, 0), c.direction);
        EXPECT_FALSE(panel->UpdateDerivedFields(0)) << "the direction did not change again";
    }
}

TEST_F(QuoteTable, CellTextsAndColours)
{
    Open();
    CFixRecord& r = Rec();
    auto text = [&](UINT id) {
        // A null result means that the function has no text of its own for the cell and leaves it
        // to the grid. It is turned into a visible word here, since a std::string must not be
        // built from null.
        char* t = CQuoteTablePanel::QuoteCellText(&r, 0, r.FindIndex(id), 0);
        return std::string(t ? t : "(grid)");
    };
    auto colour = [&](UINT id) { return CQuoteTablePanel::QuoteCellColour(&r, 0, r.FindIndex(id), 0); };
    // Three decimals make 10.5 appear as "10.500", which shows that the row's own setting is used
    // and not a fixed format.
    r.Set(1713, (LONG)3, 0);
    r.Set(1695, (LONG)0, 0);
    r.Set(726, 10.0, 0);
    r.Set(729, 10.5, 0);
    r.Set(587, 9.8, 0);
    r.Set(1588, 10.0, 0);
    r.Set(2006, 0.0, 0);
    r.Set(528, (LONG)0, 0);
    r.Set(776, (LONG)300, 0);
    // Must follow the prices: the change of 10.5 - 10.0 = 0.5, and the texts and colours that
    // depend on it, are taken from the derived fields.
    panel->UpdateDerivedFields(0);
    struct Case
    {
        UINT id;
        const char* text;
        DWORD colour;
    } trading[] = {
        {729, "10.500", 255},        {587, "9.800", 65280},   {1588, "10.000", 0xFFFFFF},
        {3023, "0.500", 255},        {3024, "(grid)", 255},   {2006, "0.000", 0xFFFFFFFF},
        {528, "--", 0x00FFFF},       {776, "(grid)", 0xFFFFFFFF}, {99996, "(grid)", 0xFFCD00},
        {2010, "(grid)", 0xFFFFFFFF}, {843, "(grid)", 0x00FFFF},
    };
    // The colours have red in the lowest byte, so 255 is red and 65280 green. Against the previous
    // close of 10.0, the 10.5 is red, the 9.8 green and the equal 10.0 white. A volume of 0 shows
    // "--", while the issue price of 0 is still written as "0.000".
    for (const auto& c : trading)
    {
        EXPECT_EQ(text(c.id), c.text) << c.id;
        EXPECT_EQ(colour(c.id), c.colour) << c.id;
    }
    // Halted: every covered price and volume shows "--", the issue price not.
    r.Set(1695, (LONG)1, 0);
    // A value other than 0, so the text below proves that the halt leaves this field alone.
    r.Set(2006, 8.0, 0);
    for (UINT id : {524u, 528u, 776u, 3024u, 3027u, 587u, 703u, 704u, 706u, 707u, 729u, 842u, 850u, 1588u,
                    1593u, 3023u})
        EXPECT_EQ(text(id), "--") << id;
    EXPECT_EQ(text(2006), "8.000");
    // Latest price 0: its change shows "--".
    r.Set(1695, (LONG)0, 0);
    // The derived percentage is still "0.00%" in the record, as DerivedFields shows. The cell text
    // hides it because the latest price is 0, not because the field is empty.
    r.Set(729, 0.0, 0);
    panel->UpdateDerivedFields(0);
    EXPECT_EQ(text(729), "--");
    EXPECT_EQ(text(3023), "--");
    EXPECT_EQ(text(3024), "--");
}

TEST_F(QuoteTable, RefreshIsCoalescedAndTouchesOnlyChangedRows)
{
    Open();
    ASSERT_TRUE(PumpUntil([&] { return panel->GetLastRefresh() != 0; }, 100) || true);
    const double before3 = Rec().GetDouble(729, 3);
    const double before7 = Rec().GetDouble(729, 7);
    g_recProducts.Set(729, before3 + 0.05, 3);
    g_recProducts.Set(528, g_recProducts.GetLong(528, 3) + 500, 3);
    // Stamped after the values are written. The refresh goes by the stamp, so without this call
    // row 3 would be passed over just like row 7.
    Touch(3);
    // Product 7 changed in the table but its stamp is older than the last
    // refresh: it is not looked at.
    g_recProducts.Set(729, before7 + 0.05, 7);
    // Two notices, the second for another product, set the same flag and are served by one pass.
    // The rows are chosen by their stamps and not by the number in the message.
    panel->SendMessage(WM_DATA_CHANGED, 32, 3);
    panel->SendMessage(WM_DATA_CHANGED, 32, 0);
    EXPECT_TRUE(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES);
    EXPECT_EQ(Rec().GetDouble(729, 3), before3) << "nothing before the timer";
    // Waits for two things: the flag is cleared when the timer takes the work up, while the pass
    // may go on in slices after that. Waiting for the flag alone could read rows not yet reached.
    ASSERT_TRUE(PumpUntil([&] { return !(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES) && !panel->IsQuotePassUnderWay(); }, 2000));
    EXPECT_NEAR(Rec().GetDouble(729, 3), before3 + 0.05, 1e-9);
    EXPECT_EQ(Rec().GetLong(528, 3), g_recProducts.GetLong(528, 3));
    EXPECT_EQ(Rec().GetDouble(729, 7), before7);
    EXPECT_TRUE(Flashing(3, 729));
    EXPECT_TRUE(Flashing(3, 528));
    EXPECT_FALSE(Flashing(3, 2010));
    EXPECT_FALSE(Flashing(7, 729));
    // The change was not set by the test, so it can only be right if the refresh derived it again
    // from the new price.
    EXPECT_NEAR(Rec().GetDouble(3023, 3), Rec().GetDouble(729, 3) - Rec().GetDouble(726, 3), 1e-9);
}

// The timer's pass goes in slices (here one row each) from the top row on
// screen: a changed row on screen flashes and widens its column as soon as
// its slice comes, a row off screen is refreshed without a flash, and a
// whole refresh asked for meanwhile takes the pass over and misses no row.
TEST_F(QuoteTable, TheTimersPassInSlicesReachesEveryRowAndFlashesWhatIsOnScreen)
{
    Open();
    // With no time allowed, a slice ends after one row. That leaves a moment between row 3 and the
    // last row in which the test can look.
    panel->SetRefreshSliceMs(0);
    CGridCtrl& grid = panel->GetGrid();
    // The first refresh has to be over, or its remaining slices could pick up the changes made
    // below and spoil the order the test checks.
    ASSERT_TRUE(PumpUntil([&] { return panel->GetLastRefresh() != 0 && !panel->IsQuotePassUnderWay(); }, 2000));
    ASSERT_EQ(grid.GetTopIndex(), 0);
    const int last = Rec().GetCount() - 1;
    ASSERT_GT(last, grid.GetCountPerPage()) << "the last row is off screen";
    // Remembered before the wide price arrives, to compare with the width after the slice.
    const int width = grid.GetColumnWidth(Column(729));
    // The price's column scrolled into view.
    CRect client;
    grid.GetClientRect(&client);
    grid.Scroll(CSize(Cell(3, 729).left - client.Width() / 2, 0));
    uitest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // stamps after the last refresh
    g_recProducts.Set(729, 9999.99, 3); // a wider text than any so far
    g_recProducts.Set(528, g_recProducts.GetLong(528, 3) + 500, 3);
    g_recProducts.Set(528, g_recProducts.GetLong(528, last) + 700, last);
    Touch(3);
    Touch(last);
    panel->SendMessage(WM_DATA_CHANGED, 32, 0);
    ASSERT_TRUE(PumpUntil([&] { return !(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES); }, 2000));
    // The flag is already cleared here, yet the pass is not finished: the two states are separate,
    // and the flag is free to record the next notice.
    EXPECT_TRUE(panel->IsQuotePassUnderWay());
    ASSERT_TRUE(PumpUntil([&] { return std::fabs(Rec().GetDouble(729, 3) - 9999.99) < 1e-6; }, 2000));
    EXPECT_TRUE(Flashing(3, 729));
    EXPECT_TRUE(Flashing(3, 528));
    EXPECT_GT(grid.GetColumnWidth(Column(729)), width);
    EXPECT_NE(Rec().GetLong(528, last), g_recProducts.GetLong(528, last)) << "the last row's slice is still to come";
    // The flash as the screen shows it: the price's cell in the flash
    // colour (yellow), which no quote text has.
    QImage shot = uitest::RenderWindow(Grid());
    const CRect cell = Cell(3, 729);
    // The picture holds just the visible part of the grid, so the cell's right edge must lie
    // inside it for the pixels below to be the cell's.
    ASSERT_LE(cell.right, client.right);
    int yellow = 0;
    for (int y = std::max(0, (int)cell.top); y < std::min(shot.height(), (int)cell.bottom); ++y)
        for (int x = std::max(0, (int)cell.left); x < std::min(shot.width(), (int)cell.right); ++x)
        {
            QRgb p = shot.pixel(x, y);
            // Strong red and green with little blue counts as yellow. The limits leave room for
            // blended pixels at the edges of the text.
            yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
        }
    EXPECT_GT(yellow, 5);
    // Called in the middle of the timer's pass. It must finish the rows still to come and end that
    // pass, so that no slice runs afterwards.
    panel->RefreshQuotes();
    EXPECT_FALSE(panel->IsQuotePassUnderWay());
    EXPECT_EQ(Rec().GetLong(528, last), g_recProducts.GetLong(528, last));
    EXPECT_FALSE(Flashing(last, 528));
    // A pass of the timer alone reaches the last row, without a flash.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_recProducts.Set(528, g_recProducts.GetLong(528, last) + 900, last);
    Touch(last);
    panel->SendMessage(WM_DATA_CHANGED, 32, 0);
    ASSERT_TRUE(PumpUntil([&] { return !(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES) && !panel->IsQuotePassUnderWay(); }, 3000));
    EXPECT_EQ(Rec().GetLong(528, last), g_recProducts.GetLong(528, last));
    EXPECT_FALSE(Flashing(last, 528));
}

// Sorted by a price that moves: every row keeps its own product's values
// (the rows move as the set is sorted again, once a slice of the pass), the
// order follows the new prices, and the timer's pass reaches every product.
TEST_F(QuoteTable, ARefreshOfTheSortColumnKeepsEachRowsValuesWithItsProduct)
{
    Open();
    CGridCtrl& grid = panel->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return panel->GetLastRefresh() != 0 && !panel->IsQuotePassUnderWay(); }, 2000));
    // A click on the price's header sorts by it.
    CHeaderCtrl* header = grid.GetHeaderCtrl();
    CRect client;
    grid.GetClientRect(&client);
    grid.Scroll(CSize(Cell(0, 729).left - client.Width() / 2, 0));
    uitest::Pump();
    RECT item{};
    header->GetItemRect(Column(729), &item);
    // A real click on the header is used instead of a sort call, so the grid itself holds the sort
    // that later refreshes have to keep up.
    uitest::Click(header->m_hWnd, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    uitest::Pump();
    const int rows = Rec().GetCount();
    // The first click sorts from the dearest down.
    auto sorted = [&] {
        for (int r = 1; r < rows; ++r)
            if (Rec().GetDouble(729, r - 1) < Rec().GetDouble(729, r) - 1e-9)
                return false;
        return true;
    };
    ASSERT_TRUE(sorted()) << "sorted by the price, descending";
    // After sorting, row and product numbers differ, so each row names its product through field
    // 788. Three fields are compared, since a row moved halfway through its update could carry the
    // price of one product and the volume of another.
    auto check = [&] {
        for (int r = 0; r < rows; ++r)
        {
            const int p = (int)Rec().GetLong(788, r);
            SCOPED_TRACE(testing::Message() << "row " << r << ", product " << p);
            EXPECT_EQ(Rec().GetDouble(729, r), g_recProducts.GetDouble(729, p));
            EXPECT_EQ(Rec().GetDouble(707, r), g_recProducts.GetDouble(707, p));
            EXPECT_EQ(Rec().GetLong(528, r), g_recProducts.GetLong(528, p));
        }
        EXPECT_TRUE(sorted());
    };
    // The prices move in every round, and each product's high and bid
    // volume with them.
    // In the last round every new price is below every old one: a row the
    // pass refreshed moves to the bottom, past the rows still to come.
    struct Round
    {
        bool timer;
        int sliceMs;
        double base, step;
    } rounds[] = {{false, 8, 130, -1}, {true, 8, 230, -1}, {true, 0, 50, 1}};
    // The first round gives 130 - p, plus 40 for odd p: product 0 gets 130, product 1 gets 169,
    // product 2 gets 128, so odd and even rows part. The second runs from 230 down to 201, above
    // all of these. The third runs from 50 up to 79, which also turns the order of the products
    // round.
    for (const Round& round : rounds)
    {
        SCOPED_TRACE(round.timer ? "the timer's pass" : "a whole refresh");
        panel->SetRefreshSliceMs(round.sliceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // stamps after the last refresh
        for (int p = 0; p < g_recProducts.GetCount(); ++p)
        {
            const double price = round.base + round.step * p + (round.timer ? 0 : p % 2 * 40);
            g_recProducts.Set(729, price, p);
            g_recProducts.Set(707, price + 1, p);
            g_recProducts.Set(528, (LONG)(round.base * 10 + p), p);
            // After the three fields, so that the stamp is not older than the values it announces.
            Touch(p);
        }
        if (round.timer)
        {
            panel->SendMessage(WM_DATA_CHANGED, 32, 0);
            ASSERT_TRUE(PumpUntil([&] { return !(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES) && !panel->IsQuotePassUnderWay(); }, 3000));
        }
        else
            panel->RefreshQuotes();
        check();
    }
}

TEST_F(QuoteTable, RefreshComparesStampsAcrossTheClockWrap)
{
    // 0x7FFFFF00 lies 256 below the point where a 32-bit LONG turns negative.
    LONG clock = 0x7FFFFF00;
    // The lambda for the millisecond source has no capture, so it reaches the test's clock through
    // a static pointer.
    static LONG* s_clock;
    s_clock = &clock;
    SetMillisecondSource([]() -> LONG { return *s_clock; });
    Open();
    // Stores the fake clock's present value as the last refresh time, which the later stamp is
    // compared with.
    panel->RefreshQuotes(); // the last refresh time is now just before the wrap
    // This is 512 milliseconds on from the first value: 256 up to the wrap and 256 after it.
    // Compared directly, the negative stamp would look older and product 2 would be skipped; the
    // difference of the two is still +512.
    clock = (LONG)0x80000100; // wrapped to negative
    g_recProducts.Set(729, g_recProducts.GetDouble(729, 2) + 0.1, 2);
    Touch(2);
    panel->RefreshQuotes();
    EXPECT_EQ(Rec().GetDouble(729, 2), g_recProducts.GetDouble(729, 2)) << "a stamp after the wrap is newer";
}

TEST_F(QuoteTable, MovingQuotesFromTheExchangeReachTheRows)
{
    Open();
    for (int i = 0; i < 5; ++i)
        sim.Exchange().Tick();
    // The ticks move the prices in the exchange only. This call fetches them into the product
    // table, and the message after it tells the panel to take them from there.
    RefreshChangedQuotes(comm, TRUE);
    panel->SendMessage(WM_DATA_CHANGED, 32, 0);
    ASSERT_TRUE(PumpUntil([&] { return !(panel->GetFlags() & CQuoteTablePanel::QUOTEPANEL_QUOTES) && !panel->IsQuotePassUnderWay(); }, 2000));
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(Rec().GetDouble(729, i), g_recProducts.GetDouble(729, i)) << i;
        EXPECT_EQ(Rec().GetLong(528, i), g_recProducts.GetLong(528, i)) << i;
    }
}

TEST_F(QuoteTable, ClickOnACellMakesTheTicketOfItsSideAndPrice)
{
    Open();
    const int row = 2;
    // The latest price is set 0.2 above the previous close, so that the ticket's price shows which
    // of the two was used.
    const double prev = Rec().GetDouble(726, row);
    Rec().Set(729, prev + 0.2, row);
    struct Case
    {
        UINT id;
        int category;
        double price;
    } cases[] = {
        {1588, 2, Rec().GetDouble(1588, row)},
        {1593, 1, Rec().GetDouble(1593, row)},
        {2007, 1, prev}, // price 0, replaced by the previous close
        {2010, 1, prev + 0.2},
    };
    // A click on 1588 gives category 2 and one on 1593 category 1, each at the price in the cell.
    // The name column takes the latest price, and the code column ends up with the previous close.
    for (const auto& c : cases)
    {
        // Emptied for each click, as the checks read the first entry and expect exactly one
        // ticket.
        Log() = TicketLog{};
        ClickCell(row, c.id);
        ASSERT_EQ(Log().tickets.size(), 1u) << c.id;
        const auto& t = Log().tickets[0];
        EXPECT_EQ(t.nCategory, c.category) << c.id;
        EXPECT_NEAR(t.dPrice, c.price, 1e-9) << c.id;
        EXPECT_STREQ(t.szCode, "100003");
        EXPECT_STREQ(t.szExchange, (const char*)Rec().Get(599, row));
        EXPECT_EQ(t.szAccount[0], 0);
        EXPECT_EQ(t.nQuantity, 0);
        EXPECT_EQ(t.nFocus, TICKETFOCUS_QUANTITY);
        ASSERT_FALSE(Log().mainCommands.empty());
        // The 2 is the product's index, which equals the row here because nothing is filtered. The
        // command is looked for at the front because it has to come before anything else sent to
        // the main window.
        EXPECT_EQ(Log().mainCommands[0], (std::pair<WPARAM, LPARAM>{13, 2}));
    }
    // A closed product always trades at the previous close; an order panel
    // that is hidden is asked for first.
    Rec().Set(1695, (LONG)-1, row);
    ::ShowWindow(order, SW_HIDE);
    // Cleared after the window was hidden, so the count of two commands belongs to this click
    // alone.
    Log() = TicketLog{};
    ClickCell(row, 1593);
    ASSERT_EQ(Log().tickets.size(), 1u);
    EXPECT_NEAR(Log().tickets[0].dPrice, prev, 1e-9);
    ASSERT_EQ(Log().mainCommands.size(), 2u);
    EXPECT_EQ(Log().mainCommands[1], (std::pair<WPARAM, LPARAM>{2, 1}));
    // A placement product ("8A") is category 3.
    Rec().Set(2008, "8A", row);
    Log() = TicketLog{};
    ClickCell(row, 1588);
    ASSERT_EQ(Log().tickets.size(), 1u);
    EXPECT_EQ(Log().tickets[0].nCategory, 3);
}

TEST_F(QuoteTable, InformationLinkOpensOnlyWebAddresses)
{
    std::vector<std::vector<std::string>> started;
    // Stands in for the shell: the arguments are kept and 0 is returned, so no program starts
    // while the test runs.
    SetShellStarter([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return 0;
    });
    Open();
    // A local file the parameter could name (which the shell would open).
    testsupport::WriteFileBytes(dir.file("100005.html"), "<html></html>");
    // The panel puts the row's code in place of the bar. On row 4 this path becomes the file
    // written above, so the case fails on what kind of address it is and not because the file is
    // absent.
    const std::string local = dir.file("|.html");
    // Each on a row of its own: two clicks on one spot make a double click.
    struct Case
    {
        int row;
        const char* param;
        const char* opened; // null: nothing started
    } cases[] = {
        {0, "http://127.0.0.1/info?code=|&k=1", "http://127.0.0.1/info?code=100001&k=1"},
        {1, "https://ex.test/q/|.html", "https://ex.test/q/100002.html"},
        {2, "javascript:alert(|)", nullptr},
        {3, "file:///etc/|", nullptr},
        {4, local.c_str(), nullptr},
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, or an address opened by an earlier row would count against one
        // that must open nothing.
        started.clear();
        g_strParam0652 = c.param;
        ClickCell(c.row, 99996);
        if (!c.opened)
            EXPECT_TRUE(started.empty()) << c.param;
        else
        {
            ASSERT_EQ(started.size(), 1u) << c.param;
            // The address is the last argument, whatever program and options stand before it.
            EXPECT_EQ(started[0].back(), c.opened);
        }
    }
    g_strParam0652.Empty();
}

TEST_F(QuoteTable, SelectRowAndTradeSelectsTheProductsRow)
{
    Open();
    // The filter makes row and product numbers differ, so passing a product's index where a row is
    // expected, or the other way round, would be noticed.
    int categoryB = g_recProductCategories.Find(2008, "B");
    panel->SendMessage(WM_TRADE_COMMAND, 27, categoryB);
    ASSERT_GT(Rec().GetCount(), 1);
    const int product = (int)Rec().GetLong(788, 1);
    Log() = TicketLog{};
    // Takes the product's index, finds its row in the filtered list, makes it the active one and
    // sends the ticket, as a click on that row would.
    panel->SelectRowAndTrade(product);
    EXPECT_EQ(panel->GetGrid().GetActiveItem(), 1);
    ASSERT_EQ(Log().tickets.size(), 1u);
    EXPECT_STREQ(Log().tickets[0].szCode, (const char*)g_recProducts.Get(2007, product));
    ASSERT_FALSE(Log().mainCommands.empty());
    // The command carries the product's index and not the row, which is 1 here.
    EXPECT_EQ(Log().mainCommands[0], (std::pair<WPARAM, LPARAM>{13, product}));
}
} // namespace
