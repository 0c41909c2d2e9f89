// Paging of the list page on a page of its own: the position kept from the
// last row shown, a full page against a short one, the next page appended
// only from the last row and never while a query runs, and a fresh query
// starting at the first page again.
#include <gtest/gtest.h>

#include <mutex>

#include "pages/ListPage.h"
#include "pages/QueryResource.h"
#include "pages/tests/QueryPageTest.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"

using namespace pagetest;

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {797, "流水号", "C10", 0}, {100, "color", "N1", 0}, {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_DATEPAGE_GRID, "", 0, 0, PAGEBIT_DATEQUERY, kColumns,
                            LISTPAGE_NOREGISTER | LISTPAGE_PAGED | LISTPAGE_PAGEKEYS, nullptr};

// The smallest paged page: 403201 with the paging tags.
class CPagedPage : public CListPage
{
public:
    CPagedPage() : CListPage(IDD_FUNDDETAIL, kInfo) {}

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override
    {
        request->SetFunction(403201);
        SetRequestAccount(request, customer);
        return AddPagingTags(request);
    }
};

class ListPaging : public QueryPageTest<CPagedPage>
{
protected:
    // An exchange of `total` rows answering pages from the position; the
    // row numbered `refused` comes back with 507 < 0.
    void Serve(int total, int refused = -1, int delayMs = 0)
    {
        sim.Server().Register("403201", [=](sim::Session&, const sim::Request& r, sim::Reply& reply) {
            const int start = atoi(r.items.Get(763).c_str());
            const int size = (int)r.items.GetLong(9110, 200);
            for (int i = start; i < total && i < start + size; ++i)
                if (i + 1 == refused)
                    reply.Row(sim::Items().Add(507, -1).Add(508, "记录无效").Add(763, i + 1));
                else
                    reply.Row(sim::Items().Add(507, 1).Add(797, std::to_string(i + 1)).Add(763, i + 1));
            reply.DelayMs(delayMs);
        });
    }
    void PageDownOn(int row)
    {
        page->GetGrid().SetActiveItem(row);
        Key(Qt::Key_PageDown);
    }
};

TEST_F(ListPaging, PositionOfTheLastRowShownAndTheShortPageEndsIt)
{
    WritePrivateConfigure("SYSTEM", "ROWCOUNT", 10);
    Serve(25, 10);
    Open();
    auto sent = Requests("403201");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 763, 9110}));
    EXPECT_EQ(sent[0].items.Get(9110), "10");
    // Ten answer rows, the tenth refused: a full page whose position is
    // that of the ninth, the last one shown.
    EXPECT_EQ(page->GetRecord().GetCount(), 9);
    EXPECT_STREQ(page->GetPagingPosition(), "9");

    PageDownOn(8);
    ASSERT_TRUE(Settle(*page));
    ASSERT_EQ(Requests("403201").size(), 2u);
    EXPECT_EQ(Requests("403201")[1].items.Get(763), "9");
    // The exchange answers from its ninth row on, the refused tenth again.
    EXPECT_EQ(page->GetRecord().GetCount(), 18);
    EXPECT_STREQ(page->GetPagingPosition(), "19");

    // The last page holds 6 rows: the position is cleared and PageDown
    // fetches nothing more.
    PageDownOn(17);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(page->GetRecord().GetCount(), 24);
    EXPECT_STREQ(page->GetPagingPosition(), "");
    PageDownOn(23);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("403201").size(), 3u);

    // A new query: the first page, a fresh table.
    page->SendMessage(WM_DATA_CHANGED, PAGEBIT_DATEQUERY, 0);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("403201").back().items.Get(763), "");
    EXPECT_EQ(page->GetRecord().GetCount(), 9);
}

TEST_F(ListPaging, NoNextPageWhileAQueryRuns)
{
    WritePrivateConfigure("SYSTEM", "ROWCOUNT", 5);
    Serve(50);
    Open();
    ASSERT_STREQ(page->GetPagingPosition(), "5");
    Serve(50, -1, 400);
    PageDownOn(4);
    ASSERT_TRUE(page->IsQueryRunning());
    // Still on the last record of the table while the next page is asked
    // for: a second PageDown starts nothing.
    PageDownOn(4);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("403201").size(), 2u);
    EXPECT_EQ(page->GetRecord().GetCount(), 10);
}
} // namespace
