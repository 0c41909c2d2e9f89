// A fixture for one query page of a given class: the page created in the
// host window and shown, clicks on its controls and the rows of its grid,
// keys typed into the grid, the message boxes shown, and a stand-in for a
// business function of the exchange.
#pragma once

#include <memory>

#include "pages/tests/PageTest.h"
#include "sim/SimServer.h"

namespace pagetest
{
// Replaces a business function of the exchange by fixed answer rows.
inline void AnswerWith(testsupport::SimFixture& sim, const char* function, std::vector<sim::Items> rows)
{
    sim.Server().Register(function, [rows](sim::Session&, const sim::Request&, sim::Reply& reply) {
        for (auto& r : rows)
            reply.Row(r);
    });
}

template <class Page>
class QueryPageTest : public PageTest
{
protected:
    void Open(bool show = true)
    {
        page = std::make_unique<Page>();
        ASSERT_TRUE(page->Create(&host));
        page->MoveWindow(0, 0, 740, 400);
        if (show)
        {
            page->ShowWindow(SW_SHOW);
            ASSERT_TRUE(Settle(*page));
        }
    }
    void TearDown() override
    {
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page.reset();
        PageTest::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(page->m_hWnd, id); }
    void ClickItem(int id)
    {
        CRect r;
        ::GetClientRect(Item(id), &r);
        uitest::Click(Item(id), r.Width() / 2, r.Height() / 2);
        uitest::Pump();
    }
    HWND Grid() { return page->GetGrid().m_hWnd; }
    void Key(int qtKey)
    {
        page->GetGrid().SetFocus();
        uitest::TypeKey(Grid(), qtKey, Qt::NoModifier);
        uitest::Pump();
    }
    // A click (twice: a double click) in the middle of a grid row.
    void ClickRow(int row, bool twice = false)
    {
        CRect r;
        page->GetGrid().GetItemRect(row, &r, LVIR_BOUNDS);
        const int x = r.left + 60, y = (r.top + r.bottom) / 2;
        uitest::Click(Grid(), x, y);
        if (twice)
            uitest::Click(Grid(), x, y);
        uitest::Pump();
    }
    std::vector<std::string> Column(UINT tag)
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->GetRecord().GetCount(); ++i)
            out.push_back((const char*)page->GetRecord().Get(tag, i));
        return out;
    }
    std::vector<uitest::ShownModal> Boxes()
    {
        std::vector<uitest::ShownModal> boxes;
        for (auto& s : uitest::Shown())
            if (s.kind == "MessageBox")
                boxes.push_back(s);
        return boxes;
    }
    // Replaces a business function of the exchange by fixed answer rows.
    void Answer(const char* function, std::vector<sim::Items> rows) { AnswerWith(sim, function, std::move(rows)); }
    std::string LastStatus() { return StatusLog().empty() ? std::string() : StatusLog().back().text; }
    int LastStatusKind() { return StatusLog().empty() ? -1 : StatusLog().back().kind; }

    PageHost host;
    std::unique_ptr<Page> page;
};
} // namespace pagetest
