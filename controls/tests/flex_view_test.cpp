// The window view: one blank item per record, each record's window moved
// onto its item's place at every paint, the item size from the first
// record's window, the prompt of an empty list, the parent-filled context
// menu, and the liveness rule: the "windows" field holds a handle that is
// looked up in the window map, so a destroyed window or a value that never
// was a window is skipped.
#include "controls/FlexViewCtrl.h"

#include <QColor>
#include <QImage>

#include <vector>

#include "controls/tests/DrawTest.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiTest.h"
#include "records/FixRecord.h"
#include "records/MemRecord.h"

namespace
{
// The view's parent: fills the context menu and records what it is sent.
class CViewHost : public CWnd
{
public:
    std::vector<UINT> fill; // commands it puts in the context menu
    // Only WM_COMMANDs that carry a sender land here, as (wParam, lParam) in order of arrival.
    // Tests clear the list before each case.
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    LPARAM initLParam = -1;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // wp is the popup's handle, so the items go straight into the view's own menu before it is
        // shown. An empty `fill` leaves the menu as it came, which is the case where nothing may
        // open.
        if (msg == WM_INITMENUPOPUP)
        {
            initLParam = lp;
            for (UINT id : fill)
                ::AppendMenu((HMENU)wp, MF_STRING, id, "项");
            return 0;
        }
        // A menu or accelerator command has lParam 0 and is not recorded. The view puts its own
        // handle there, and the tests check that. The message still goes on to CWnd.
        if (msg == WM_COMMAND && lp)
            commands.emplace_back(wp, lp);
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// Members are destroyed in reverse order, so `record` goes before `view`. TearDown therefore has
// to detach the record and destroy the windows while all the members still exist.
struct ViewFixture : ::testing::Test
{
    CViewHost host;
    CFlexViewCtrl view;
    CFixRecord record;
    std::vector<HWND> panes;

    // Call this first in a test: Pane needs the host's window and AddRecord needs the fields
    // created here. `style` and `exStyle` are what the list has before the view subclasses it. A
    // failed ASSERT leaves only this function, not the calling test.
    void Open(DWORD style = LVS_REPORT, DWORD exStyle = 0)
    {
        HWND top = CreateWindowEx(0, "#32770", "v", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_TRUE(host.SubclassWindow(top));
        // For a child window the menu argument is its control id, so 12 is what the host later
        // finds in the low word of WM_INITMENUPOPUP's lParam.
        HWND h = CreateWindowEx(exStyle, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300,
                                200, top, (HMENU)12, nullptr, nullptr);
        ASSERT_TRUE(view.SubclassWindow(h));
        record.GetMemRecord()->Create("name[C8],windows[N10]");
    }
    void TearDown() override
    {
        view.SetRecord(nullptr);
        // Panes moved into the view are its children by now and are destroyed with it. The
        // IsWindow test below skips those, as well as panes that a test destroyed itself.
        if (view.m_hWnd)
            view.DestroyWindow();
        for (HWND p : panes)
            if (IsWindow(p))
                DestroyWindow(p);
        // The host goes last because it is the parent of the view and of the panes that were never
        // moved into it.
        if (host.m_hWnd)
            host.DestroyWindow();
    }
    // A child window of the host (not yet of the view), as a page would make.
    HWND Pane(int w, int h)
    {
        // Created without WS_VISIBLE, so a pane that is visible after Paint was shown by the view.
        HWND p = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, w, h, host.m_hWnd, nullptr,
                                nullptr, nullptr);
        panes.push_back(p);
        return p;
    }
    void AddRecord(HWND w) { AddValue(CFlexViewCtrl::WindowToField(w)); }
    void AddValue(LONG v)
    {
        CMemRecord* m = record.GetMemRecord();
        m->Append();
        // Without a row argument the value goes into the record just appended, so records keep the
        // order of the Add calls.
        m->Set("windows", v);
    }
    // Paints the view (which places the windows).
    void Paint()
    {
        // UpdateWindow paints at once, but only if some area is invalid. Without this line a
        // second Paint in the same test could do nothing.
        view.Invalidate(FALSE);
        view.UpdateWindow();
    }
    // Top left corner of `w` in the view's client coordinates, the same system GetItemRect answers
    // in, so the two can be compared directly.
    POINT PlaceOf(HWND w)
    {
        RECT r;
        GetWindowRect(w, &r);
        POINT p{r.left, r.top};
        view.ScreenToClient(&p);
        return p;
    }
};

TEST_F(ViewFixture, SubclassingTurnsAReportListIntoAnArrangedIconView)
{
    Open(LVS_REPORT);
    EXPECT_EQ(view.GetStyle() & LVS_TYPEMASK, (DWORD)LVS_ICON);
    EXPECT_TRUE(view.GetStyle() & LVS_AUTOARRANGE);
}

TEST_F(ViewFixture, AnIconViewKeepsItsStyle)
{
    Open(LVS_ICON);
    // Auto-arrange is added only when the view has to turn another list type into an icon view. A
    // list that already is one is left alone.
    EXPECT_FALSE(view.GetStyle() & LVS_AUTOARRANGE);
}

TEST_F(ViewFixture, ItemsFollowTheRecordsAndWindowsTheirItems)
{
    Open();
    // Three different sizes, so the checks can tell the item size, taken from `a`, from the size
    // each window keeps.
    HWND a = Pane(60, 40), b = Pane(30, 20), c = Pane(80, 50);
    AddRecord(a);
    AddRecord(b);
    AddRecord(c);
    view.SetRecord(&record);
    EXPECT_EQ(view.GetFixRecord(), &record);
    EXPECT_EQ(view.GetItemCount(), 3);
    // The parent changes in SetRecord, before any paint; only the placing waits for Paint.
    for (HWND w : {a, b, c})
        EXPECT_EQ(GetParent(w), view.m_hWnd) << "re-parented into the view";
    ASSERT_NE(view.GetIconImages().GetSafeHandle(), nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(view.GetIconImages().GetSafeHandle(), &cx, &cy);
    EXPECT_EQ(cx, 60) << "the first record's window gives the item size";
    EXPECT_EQ(cy, 40);
    // FALSE asks for the spacing of the icon view, packed with the horizontal step in the low word
    // and the vertical step in the high word.
    DWORD spacing = (DWORD)view.SendMessage(LVM_GETITEMSPACING, FALSE);
    // The step is the item size plus 4 across and 6 down: 60 + 4 = 64 and 40 + 6 = 46.
    EXPECT_EQ(LOWORD(spacing), 64);
    EXPECT_EQ(HIWORD(spacing), 46);

    Paint();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        HWND w = view.RecordWindow(i);
        RECT bounds;
        view.GetItemRect(i, &bounds, LVIR_BOUNDS);
        POINT p = PlaceOf(w);
        EXPECT_EQ(p.x, bounds.left);
        EXPECT_EQ(p.y, bounds.top);
        EXPECT_TRUE(IsWindowVisible(w));
        RECT wr;
        GetWindowRect(w, &wr);
        // A window is moved but not resized. `c` is 80 wide and stays so, although the items are
        // only 64 apart.
        EXPECT_EQ(wr.right - wr.left, i == 0 ? 60 : i == 1 ? 30 : 80) << "sizes are kept";
    }

    RECT b0, b1;
    view.GetItemRect(0, &b0, LVIR_BOUNDS);
    view.GetItemRect(1, &b1, LVIR_BOUNDS);
    EXPECT_EQ(b1.left - b0.left, 64) << "items one spacing apart";
    // More records, then fewer, then none.
    HWND d = Pane(10, 10);
    AddRecord(d);
    view.Refresh();
    EXPECT_EQ(view.GetItemCount(), 4);
    EXPECT_EQ(GetParent(d), view.m_hWnd);
    // The records behind move up after a deletion, so deleting record 0 twice removes `a` and `b`
    // and leaves `c` and `d`. The view follows only at the Refresh.
    record.GetMemRecord()->Delete(0);
    record.GetMemRecord()->Delete(0);
    view.Refresh();
    EXPECT_EQ(view.GetItemCount(), 2);
    Paint();
    RECT first;
    view.GetItemRect(0, &first, LVIR_BOUNDS);
    EXPECT_EQ(PlaceOf(c).x, first.left) << "c moved onto item 0";

    while (record.GetCount())
        record.GetMemRecord()->Delete(0);
    view.SetBlankPrompt("无数据", 0xFFFFFFFF);
    view.Refresh();
    EXPECT_EQ(view.GetItemCount(), 0);
    // `c` was shown by an earlier paint and its record is gone now. Code that removes a record
    // must hide or re-parent the window itself.
    EXPECT_TRUE(IsWindowVisible(c)) << "the control hides nothing";
    EXPECT_EQ(GetParent(c), view.m_hWnd) << "nor gives windows back";
}

TEST_F(ViewFixture, AFirstRecordWithoutALiveWindowMakesNoImageListYet)
{
    Open();
    HWND gone = Pane(50, 30);
    AddRecord(gone);
    // Destroyed after its value was stored, so record 0 now holds a stale handle.
    DestroyWindow(gone);
    HWND b = Pane(40, 25);
    AddRecord(b);
    view.SetRecord(&record);
    // Only record 0 is asked for the item size. The live window `b` in record 1 does not stand in
    // for it.
    EXPECT_EQ(view.GetIconImages().GetSafeHandle(), nullptr);
    EXPECT_EQ(view.GetItemCount(), 2) << "items are still made";
    EXPECT_EQ(view.RecordWindow(0), nullptr) << "a destroyed window is not followed";
    EXPECT_EQ(view.RecordWindow(1), b);
    Paint(); // must not touch the destroyed window

    // The next Refresh tries again once record 0 names a live window.
    HWND a = Pane(70, 45);
    // The last argument is the row. Record 0 gets a live window in place of the stale handle.
    record.GetMemRecord()->Set("windows", CFlexViewCtrl::WindowToField(a), 0);
    view.Refresh();
    ASSERT_NE(view.GetIconImages().GetSafeHandle(), nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(view.GetIconImages().GetSafeHandle(), &cx, &cy);
    EXPECT_EQ(cx, 70);

    // A new record set takes the item size again from its first window.
    CFixRecord other;
    // Here "windows" is the first field, while in the fixture's record it is the second, so a
    // fixed field position would not serve both.
    other.GetMemRecord()->Create("windows[N10]");
    HWND big = Pane(90, 60);
    other.GetMemRecord()->Append();
    other.GetMemRecord()->Set("windows", CFlexViewCtrl::WindowToField(big));
    view.SetRecord(&other);
    ImageList_GetIconSize(view.GetIconImages().GetSafeHandle(), &cx, &cy);
    EXPECT_EQ(cx, 90);
    EXPECT_EQ(cy, 60);
    EXPECT_EQ(view.GetItemCount(), 1);
}

TEST_F(ViewFixture, ValuesThatAreNoLiveWindowAreSkipped)
{
    Open();
    HWND a = Pane(20, 20);
    struct Case
    {
        const char* what;
        LONG value;
        bool live;
    };
    HWND destroyed = Pane(5, 5);
    // The value is taken while the window still exists, as a page would have stored it.
    LONG destroyedValue = CFlexViewCtrl::WindowToField(destroyed);
    DestroyWindow(destroyed);
    const Case cases[] = {
        {"a live window", CFlexViewCtrl::WindowToField(a), true},
        {"0: no window", 0, false},
        {"a destroyed window", destroyedValue, false},
        {"a value that never was a window", 0x7654321, false},
        {"a negative value", -4, false},
    };
    for (const Case& k : cases)
        AddValue(k.value);
    // Record i holds the value of cases[i], so RecordWindow(i) below answers for that case.
    view.SetRecord(&record);
    Paint();
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(view.RecordWindow(i) != nullptr, cases[i].live);
    }
    // A record without a live window still gets its blank item, so item and record numbers stay
    // the same.
    EXPECT_EQ(view.GetItemCount(), 5);
    EXPECT_TRUE(IsWindowVisible(a));
    // A row past the last record gives null as well.
    EXPECT_EQ(view.RecordWindow(99), nullptr);
    EXPECT_EQ(CFlexViewCtrl::FieldToWindow(CFlexViewCtrl::WindowToField(a)), a);
}

TEST_F(ViewFixture, ClientEdgeIsRedrawnAsAThinFrame)
{
    Open(LVS_ICON, WS_EX_CLIENTEDGE);
    // Nothing is moved or resized. SWP_FRAMECHANGED alone makes the window work out its frame
    // again, now that the view handles its messages.
    view.SetWindowPos(nullptr, 0, 0, 0, 0,
                      SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    QImage img = uitest::RenderWindow(view.m_hWnd);
    // One pixel on the left edge at half height, then the top right corner, so two different sides
    // of the frame are sampled.
    QColor q = img.pixelColor(0, img.height() / 2);
    EXPECT_EQ(RGB(q.red(), q.green(), q.blue()), CFlexViewCtrl::kBorderColor);
    q = img.pixelColor(img.width() - 1, 0);
    EXPECT_EQ(RGB(q.red(), q.green(), q.blue()), CFlexViewCtrl::kBorderColor);
}

TEST_F(ViewFixture, PromptOfAnEmptyList)
{
    Open();
    EXPECT_EQ(view.GetBlankPromptColor(), CFlexViewCtrl::kDefaultPromptColor);
    // Null keeps the text and 0xFFFFFFFF keeps the colour, each on its own, so a caller can change
    // one without knowing the other.
    view.SetBlankPrompt(nullptr, 0xFFFFFFFF);
    EXPECT_TRUE(view.GetBlankPrompt().IsEmpty()) << "NULL and -1 change nothing";
    EXPECT_EQ(view.GetBlankPromptColor(), CFlexViewCtrl::kDefaultPromptColor);
    view.SetBlankPrompt("没有窗口", RGB(0, 0, 255));
    view.SetRecord(&record);
    QImage img = uitest::RenderWindow(view.m_hWnd);
    // The bounds start crossed over so that the first blue pixel sets both. With no blue pixel at
    // all their middle would still be near the centre, so it is the count check below that catches
    // a missing prompt.
    int blue = 0, blueLeft = img.width(), blueRight = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
        {
            QColor q = img.pixelColor(x, y);
            // Only nearly pure blue counts, which leaves out the blended pixels at the edges of
            // the glyphs.
            if (q.blue() > 200 && q.red() < 80 && q.green() < 80)
            {
                ++blue;
                blueLeft = std::min(blueLeft, x);
                blueRight = std::max(blueRight, x);
            }
        }
    EXPECT_GT(blue, 10) << "the prompt in its colour";
    EXPECT_NEAR((blueLeft + blueRight) / 2, img.width() / 2, 4) << "centred";
}

TEST_F(ViewFixture, ContextMenuFilledByTheParent)
{
    Open();
    struct Case
    {
        const char* what;
        std::vector<UINT> fill;
        // The command the shown menu returns; 0 stands for a menu closed without a choice.
        int answer;
        bool shown;
        WPARAM posted; // 0: nothing posted
    };
    const Case cases[] = {
        {"an empty menu shows nothing and posts nothing", {}, 0, false, 0},
        {"a chosen command is posted to the parent", {301, 302}, 302, true, 302},
        {"dismissed: nothing posted", {301}, 0, true, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        host.fill = k.fill;
        host.commands.clear();
        uitest::ClearShown();
        // An answer is queued only when a menu should open. One left unused would be taken by the
        // next case.
        if (k.shown)
            uitest::PushAnswer(k.answer);
        // WM_CONTEXTMENU carries screen coordinates in its lParam.
        view.SendMessage(WM_CONTEXTMENU, (WPARAM)view.m_hWnd, MAKELPARAM(20, 20));
        // The command is posted, not sent, so it reaches the host only when the queue is pumped.
        uitest::Pump();
        EXPECT_EQ(LOWORD(host.initLParam), 12) << "the control's id";
        EXPECT_EQ(uitest::Shown().size(), k.shown ? 1u : 0u);
        if (k.posted)
        {
            ASSERT_EQ(host.commands.size(), 1u);
            EXPECT_EQ(host.commands[0].first, k.posted);
            EXPECT_EQ(host.commands[0].second, (LPARAM)view.m_hWnd);
        }
        else
            EXPECT_TRUE(host.commands.empty());
        // The view takes the focus in each case, even when the menu is empty and does not open.
        EXPECT_EQ(GetFocus(), view.m_hWnd);
    }
    uitest::ClearAnswers();
}

// The menu by the mouse: a right click on the view's free space, and one on
// a window it holds, which passes the request on to the view.
TEST_F(ViewFixture, RightClickOpensTheParentsMenu)
{
    Open();
    HWND pane = Pane(60, 40);
    AddRecord(pane);
    view.SetRecord(&record);
    // The pane is created hidden and takes its place on item 0 only at a paint, so it cannot be
    // clicked before this.
    Paint();
    ASSERT_TRUE(IsWindowVisible(pane));
    host.fill = {301, 302};
    struct Case
    {
        const char* what;
        HWND at;
        POINT p;
    } const cases[] = {{"free space", view.m_hWnd, {280, 180}}, {"the held window", pane, {10, 10}}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        host.commands.clear();
        uitest::ClearShown();
        uitest::PushAnswer(302);
        // In the 300 x 200 view the point 280,180 is well clear of the 60 x 40 pane on item 0, and
        // 10,10 lies inside the pane.
        uitest::Click(k.at, k.p.x, k.p.y, Qt::RightButton);
        uitest::Pump();
        EXPECT_EQ(uitest::Shown().size(), 1u);
        ASSERT_EQ(host.commands.size(), 1u);
        EXPECT_EQ(host.commands[0].first, 302u);
        // The sender is the view in both cases, so the parent need not know which held window was
        // clicked.
        EXPECT_EQ(host.commands[0].second, (LPARAM)view.m_hWnd);
    }
    uitest::ClearAnswers();
}
} // namespace
