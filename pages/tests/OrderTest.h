// Shared pieces of the order pages' tests: the page fixture with the
// reference tables, products, product accounts and funds of the logged-in
// customer loaded from the loopback exchange, the current trading session
// set, a recorder standing in for the main window, and typing and clicking
// helpers.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/tests/PageTest.h"
#include "session/Accounts.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradingSessions.h"
#include "session/tests/RecorderWindow.h"

namespace ordertest
{
using pagetest::PageTest;

// Watches for a modal window that a window of the test opens (the one
// the predicate knows) and runs the step on it once, from inside its modal
// loop.
class CModalWatcher : public CWnd
{
public:
    CModalWatcher(std::function<bool(HWND)> which, std::function<void(HWND)> step)
        : m_which(std::move(which)), m_step(std::move(step))
    {
        CreateEx(0, AfxRegisterWndClass(0), "watcher", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        SetTimer(1, 5, nullptr);
    }
    ~CModalWatcher() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    // How many times it was seen open.
    int seen = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_TIMER && wp == 1)
        {
            struct Search
            {
                CModalWatcher* self;
                HWND found;
            } search{this, nullptr};
            EnumWindows(
                [](HWND h, LPARAM out) -> BOOL
                {
                    Search* s = (Search*)out;
                    if (::IsWindowVisible(h) && s->self->m_which(h))
                        s->found = h;
                    return TRUE;
                },
                (LPARAM)&search);
            if (search.found && search.found != m_last)
            {
                m_last = search.found;
                ++seen;
                m_step(search.found);
            }
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }

private:
    std::function<bool(HWND)> m_which;
    std::function<void(HWND)> m_step;
    HWND m_last = nullptr;
};

class OrderTest : public PageTest
{
protected:
    // Logs in the customer (investor by default) on the test's connection
    // and loads what the order pages read. Parameters are set afterwards
    // by each test.
    void LoadCustomer(const testsupport::SimCustomer& who)
    {
        g_recAccounts.Create(g_hdrAccounts);
        g_recProductAccounts.Create(g_hdrProductAccounts);
        g_recFunds.Create(g_hdrFunds);
        AddAccount(0, who.number, nullptr, nullptr, pagetest::Transport(who.password).c_str(), nullptr);
        g_nCurrentAccount = 0;
        LoadAccountDetails(g_pSession, 0);
        LoadReferenceData(g_pSession);
        LoadProductList(g_pSession);
        g_nParam0609 = 0;
        g_nParam0611 = 0;
        g_nParam0612 = 0;
        g_nCurrentPageId = 1;
        g_strCurrentCode = "";
        g_nOrderEntryMode = 1;
        g_nCurrentSessionRow = GetTradingSession("100001");
        sim.Server().ClearRequests();
    }
    void SetUp() override
    {
        PageTest::SetUp();
        recorder = std::make_unique<sessiontest::RecorderWindow>();
        LoadCustomer(testsupport::kSimInvestor);
    }
    void TearDown() override
    {
        recorder.reset();
        g_nCurrentSessionRow = -1;
        PageTest::TearDown();
    }

    static HWND Item(CWnd* dlg, int id) { return ::GetDlgItem(dlg->m_hWnd, id); }
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        ::GetWindowText(Item(dlg, id), text.GetBuffer(512), 512);
        text.ReleaseBuffer();
        return text;
    }
    static void ClickItem(HWND item)
    {
        CRect r;
        ::GetClientRect(item, &r);
        uitest::Click(item, r.Width() / 2, r.Height() / 2);
        uitest::Pump();
    }
    // Types the text (ASCII) into the field, as keys.
    static void Type(HWND field, const char* text)
    {
        ::SetFocus(field);
        uitest::Pump();
        for (const char* p = text; *p; ++p)
        {
            char c = *p;
            int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : c;
            uitest::TypeKey(field, key, c >= 'A' && c <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
        }
        uitest::Pump();
    }
    // Selects the field's text and types the new text over it.
    static void Retype(HWND field, const char* text)
    {
        ::SetFocus(field);
        uitest::Pump();
        uitest::TypeKey(field, Qt::Key_Home);
        uitest::TypeKey(field, Qt::Key_End, Qt::ShiftModifier);
        uitest::TypeKey(field, Qt::Key_Backspace);
        Type(field, text);
    }
    // Moves the focus on to the next field, as Tab does.
    static void Leave(HWND field)
    {
        HWND next = ::GetNextDlgTabItem(::GetParent(field), field, FALSE);
        ::SetFocus(next && next != field ? next : ::GetParent(field));
        uitest::Pump();
    }
    // Chooses the combo box item whose text is given: F4 drops the list, a
    // click on the item takes it, so the box notifies its parent as a
    // user's choice does.
    static void Choose(HWND combo, const char* text)
    {
        CComboBox* box = (CComboBox*)CWnd::FromHandle(combo);
        int index = box->FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        ::SetFocus(combo);
        uitest::TypeKey(combo, Qt::Key_F4);
        uitest::Pump();
        HWND list = nullptr;
        EnumWindows(
            [](HWND h, LPARAM out) -> BOOL
            {
                char cls[32];
                GetClassName(h, cls, sizeof(cls));
                if (strcmp(cls, "ComboLBox") == 0 && IsWindowVisible(h))
                    *(HWND*)out = h;
                return TRUE;
            },
            (LPARAM)&list);
        ASSERT_NE(list, nullptr);
        int top = (int)SendMessage(list, LB_GETTOPINDEX, 0, 0);
        int height = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
        uitest::Click(list, 5, (index - top) * height + height / 2);
        uitest::Pump();
        ASSERT_EQ(box->GetCurSel(), index);
    }
    static std::vector<uitest::ShownModal> Boxes()
    {
        std::vector<uitest::ShownModal> boxes;
        for (auto& s : uitest::Shown())
            if (s.kind == "MessageBox")
                boxes.push_back(s);
        return boxes;
    }
    // The posts the main window received since the last call.
    std::vector<sessiontest::Posted> MainPosts() { return recorder->Take(); }
    static bool HasPost(const std::vector<sessiontest::Posted>& posts, UINT message, WPARAM wp)
    {
        for (auto& p : posts)
            if (p.message == message && p.wParam == wp)
                return true;
        return false;
    }
    std::vector<sim::SimExchange::Order> OrdersOf(const char* customer)
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        std::vector<sim::SimExchange::Order> found;
        for (auto& o : sim.Exchange().orders)
            if (o.customer == customer && o.cxbz == 'O')
                found.push_back(o);
        return found;
    }

    pagetest::PageHost host;
    std::unique_ptr<sessiontest::RecorderWindow> recorder;
};
} // namespace ordertest
