// When WM_PAINT comes: only once the thread's queue holds no posted message
// (and before due timers), so what a window posts while it opens is handled
// before its first paint; a modal dialog shown by a message it posted from
// WM_INITDIALOG, which posts another as it shows, sees both before it
// paints.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
const UINT kOpened = WM_APP + 1, kShown = WM_APP + 2;
std::vector<UINT>* g_seen = nullptr;
DWORD g_now = 500000;
DWORD Clock() { return g_now; }

void Note(UINT m)
{
    if (g_seen && (m == WM_PAINT || m == WM_TIMER || m == kOpened || m == kShown))
        g_seen->push_back(m);
}

LRESULT CALLBACK NoteProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Note(m);
    if (m == WM_TIMER)
    {
        KillTimer(h, wp);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// The first of each kind, in the order they came.
std::vector<UINT> Firsts(const std::vector<UINT>& seen)
{
    std::vector<UINT> out;
    for (UINT m : seen)
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

class COpeningDialog : public CDialog
{
public:
    COpeningDialog(const DialogTemplate* t) { InitModalIndirect(t, nullptr); }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(kOpened);
        return TRUE;
    }
    LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override
    {
        Note(m);
        if (m == kOpened)
            ShowWindow(SW_SHOW); // before the loop's own show, as a test driver does
        if (m == WM_SHOWWINDOW && wp)
            PostMessage(kShown);
        if (m == WM_PAINT && g_seen && std::count(g_seen->begin(), g_seen->end(), (UINT)WM_PAINT) == 1)
            PostMessage(WM_COMMAND, IDCANCEL);
        return CDialog::WindowProc(m, wp, lp);
    }
};
} // namespace

TEST(PaintOrder, PostedMessagesAndThenPaintAndThenTimers)
{
    SetTickCountSource(&Clock);
    WNDCLASS wc{};
    wc.lpfnWndProc = &NoteProc;
    wc.lpszClassName = "PaintOrderTest";
    RegisterClass(&wc);
    std::vector<UINT> seen;
    g_seen = &seen;
    HWND h = CreateWindowEx(0, "PaintOrderTest", "paint order", WS_OVERLAPPEDWINDOW, 10, 10, 200, 120, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    SetTimer(h, 7, 10, nullptr);
    g_now += 100; // the timer is due
    ShowWindow(h, SW_SHOW);
    PostMessage(h, kOpened, 0, 0);
    uitest::Pump();
    EXPECT_EQ(Firsts(seen), (std::vector<UINT>{kOpened, WM_PAINT, WM_TIMER}));

    // A repaint asked for while a posted message waits comes after it too,
    // and through the queue: GetMessage gives WM_PAINT itself.
    seen.clear();
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, kShown, 0, 0);
    QCoreApplication::processEvents();
    MSG m{};
    std::vector<UINT> taken;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    {
        taken.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{kShown, WM_PAINT}));
    EXPECT_EQ(seen, (std::vector<UINT>{kShown, WM_PAINT}));
    // Painted: no second WM_PAINT.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(h);
    g_seen = nullptr;
    SetTickCountSource(nullptr);
}

TEST(PaintOrder, AModalDialogPaintsAfterWhatItPostedWhileItOpened)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.rect = RECT{0, 0, 160, 80};
    t.caption = "opening";
    std::vector<UINT> seen;
    g_seen = &seen;
    COpeningDialog dlg(&t);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    g_seen = nullptr;
    EXPECT_EQ(Firsts(seen), (std::vector<UINT>{kOpened, kShown, WM_PAINT}));
}
