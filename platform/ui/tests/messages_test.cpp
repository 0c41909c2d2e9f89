// Message queues and threads: posting and peeking, SendMessage from a worker
// served inside a nested modal loop, WM_QUIT through nested loops, timers on
// a test clock, hooks, accelerators, WM_COPYDATA, and Qt input turned into
// messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <atomic>
#include <thread>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Shared by each window MakeWindow creates and by the tests that count messages, so a test clears
// it just before the part it checks. A stored lParam is the raw value: the pointer in a
// WM_COPYDATA entry is good only while that send is in progress.
std::vector<MSG> g_got;
// Records first and answers afterwards, so a message is logged whichever branch handles it.
// Messages posted to the thread carry no window and so do not arrive here. The time and point
// fields are stored as zero.
LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m >= WM_USER || m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_LBUTTONDOWN ||
        m == WM_LBUTTONUP || m == WM_TIMER || m == WM_COPYDATA || m == WM_COMMAND || m == WM_HOTKEY ||
        m == WM_MOUSEMOVE)
        g_got.push_back(MSG{h, m, wp, lp, 0, {0, 0}});
    // The answer for the expected data must be non-zero, because the sending test loops until it
    // sees such a result. The length is compared first, so memcmp reads five bytes only when five
    // were sent, without a terminating zero.
    if (m == WM_COPYDATA)
    {
        auto* cd = (COPYDATASTRUCT*)lp;
        return cd->cbData == 5 && memcmp(cd->lpData, "hello", 5) == 0 ? 77 : 0;
    }
    // Returns the thread the procedure is running on, which lets a sender on another thread see
    // who served its message.
    if (m == WM_USER + 9)
        return (LRESULT)GetCurrentThreadId();
    return DefWindowProc(h, m, wp, lp);
}

// The class is registered once per process, on the first call, since a second registration of the
// same name would fail. The fixed position matters: with no border, client x 5 is screen x 25,
// which the hook test relies on. A child gets the id 1 through the menu argument.
HWND MakeWindow(DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr)
{
    static bool reg = false;
    if (!reg)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &RecordProc;
        wc.lpszClassName = "Recorder";
        RegisterClass(&wc);
        reg = true;
    }
    return CreateWindowEx(0, "Recorder", "rec", style, 20, 20, 200, 150, parent, parent ? (HMENU)1 : nullptr,
                          nullptr, nullptr);
}

DialogTemplate OkCancelTemplate()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.rect = RECT{0, 0, 160, 80};
    // The worker in the nested loop test finds the dialog by this exact caption, so the two
    // strings must stay equal.
    t.caption = "测试";
    t.fontFace = "宋体";
    t.fontSize = 9;
    DialogItemTemplate e;
    e.className = "EDIT";
    e.id = 100;
    e.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER;
    e.rect = RECT{10, 10, 110, 24};
    t.items.push_back(e);
    DialogItemTemplate ok;
    ok.className = "BUTTON";
    ok.text = "确定";
    ok.id = IDOK;
    ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.rect = RECT{10, 50, 60, 64};
    t.items.push_back(ok);
    // Copied from the OK button, so it keeps the class name; text, id, style and place are then
    // replaced.
    DialogItemTemplate cancel = ok;
    cancel.text = "取消";
    cancel.id = IDCANCEL;
    cancel.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    cancel.rect = RECT{70, 50, 120, 64};
    t.items.push_back(cancel);
    return t;
}
} // namespace

TEST(Messages, PostPeekAndGetKeepOrder)
{
    HWND h = MakeWindow();
    g_got.clear();
    PostMessage(h, WM_USER + 1, 1, 0);
    PostMessage(h, WM_USER + 2, 2, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 3, 0);
    MSG m;
    // The filter reaches past the first message to the second, and PM_NOREMOVE leaves it queued.
    // The unfiltered reads that follow must therefore still give 1, 2, 3 in posting order.
    ASSERT_TRUE(PeekMessage(&m, h, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 2);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 3);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    // A message for a destroyed window is never delivered.
    PostMessage(h, WM_USER + 4, 0, 0);
    DestroyWindow(h);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
}

// The UI thread sits in the dialog's modal loop while the worker sends to its owner. The owner is
// disabled by then, but that blocks only user input, not sent messages. The worker then posts the
// Cancel command that ends the loop, so the join comes after the dialog call; joining earlier
// would leave nobody to serve the send.
TEST(Messages, SendFromWorkerIsServedInsideNestedModalLoop)
{
    HWND main = MakeWindow();
    g_got.clear();
    std::atomic<DWORD> servedOn{0};
    std::atomic<bool> sent{false};
    DWORD uiTid = GetCurrentThreadId();
    DialogTemplate t = OkCancelTemplate();
    std::thread worker([&] {
        // Wait until the dialog is up, then send to the main window.
        HWND dlg = nullptr;
        // Up to 500 tries with 10 ms between them, so the wait is bounded at about five seconds.
        for (int i = 0; i < 500 && !dlg; ++i)
        {
            dlg = FindWindow("#32770", "测试");
            if (!dlg)
                Sleep(10);
        }
        // This is RecordProc's return value, the id of the serving thread, and not the worker's
        // own id.
        servedOn = (DWORD)SendMessage(main, WM_USER + 9, 0, 0);
        // Set after the send has returned and before the post that closes the dialog, so it is
        // already true when the modal call returns.
        sent = true;
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    DLGPROC proc = [](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL))
        {
            EndDialog(d, LOWORD(wp));
            return TRUE;
        }
        return m == WM_INITDIALOG;
    };
    INT_PTR r = DialogBoxIndirectParam(nullptr, &t, main, proc, 0);
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(servedOn.load(), uiTid); // the window's own thread served it
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(main)); // the owner is back
    DestroyWindow(main);
}

TEST(Messages, WorkerWindowCallsAreCarriedToTheUiThread)
{
    HWND main = MakeWindow();
    HWND made = nullptr;
    std::atomic<DWORD> owner{0};
    std::thread worker([&] {
        made = CreateWindowEx(0, "Static", "from worker", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, main, (HMENU)3, nullptr, nullptr);
        SetWindowText(made, "renamed");
        // Stored last, because a non-zero owner ends the UI thread's loop. By then the creation
        // and the renaming have both completed. The plain variable made is read only after the
        // join.
        owner = GetWindowThreadProcessId(made, nullptr);
    });
    // The UI thread keeps serving while the worker waits.
    while (!owner)
    {
        MSG m;
        // Peeking gives the worker's calls a chance to be served even when no posted message is
        // waiting. A blocking join here instead would deadlock both threads.
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        Sleep(1);
    }
    worker.join();
    EXPECT_EQ(owner.load(), GetCurrentThreadId());
    char buf[32];
    GetWindowText(made, buf, sizeof(buf));
    EXPECT_STREQ(buf, "renamed");
    DestroyWindow(main);
}

namespace
{
class CNested : public CDialog
{
public:
    // 0 for the outer dialog, 1 for the inner one. It stops the recursion: only depth 0 opens
    // another dialog, and depth 1 posts the quit.
    int depth = 0;
    INT_PTR innerResult = 0;
    DialogTemplate tpl = OkCancelTemplate();
    // Hands over the address of the object's own template, which is built before this body runs
    // and has to outlive DoModal.
    CNested() { InitModalIndirect(&tpl); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (depth == 0)
        {
            // A dialog inside the dialog; the quit posted there ends both.
            CNested inner;
            inner.depth = 1;
            // Initialised a second time to make the outer dialog the parent, which the constructor
            // could not know.
            inner.InitModalIndirect(&inner.tpl, this);
            // Runs inside the outer dialog's initialisation, before the outer loop has begun. The
            // quit ends the inner loop first, and it must still be pending when the outer one
            // starts.
            innerResult = inner.DoModal();
        }
        else
            ::PostQuitMessage(42);
        return TRUE;
    }
};
} // namespace

TEST(Messages, QuitEndsNestedModalLoops)
{
    CNested outer;
    INT_PTR r = outer.DoModal();
    // The value -1 tells an end by quit from a button, as IDOK is 1 and IDCANCEL is 2.
    EXPECT_EQ(outer.innerResult, -1);
    EXPECT_EQ(r, -1);
    MSG m;
    // The quit is still there for the outermost loop.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 42u);
}

namespace
{
DWORD g_fakeNow = 1000;
DWORD FakeTicks() { return g_fakeNow; }
int g_procCalls = 0;
void CALLBACK TimerCb(HWND, UINT, UINT_PTR, DWORD) { ++g_procCalls; }
} // namespace

// The clock starts at 1000, so the window timer is due at 1100 and the thread timer at 1050. At
// 1060 only the thread timer has come due; at 1110 both have. Time moves only where the test adds
// to it, so no real waiting is involved.
TEST(Messages, TimersOnATestClock)
{
    SetTickCountSource(&FakeTicks);
    HWND h = MakeWindow();
    g_got.clear();
    EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    // Without a window the id passed in is ignored and a new one is returned, which KillTimer
    // needs later.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 50, &TimerCb);
    EXPECT_NE(threadTimer, 0u);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    g_fakeNow += 60;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    // The message has no window, so dispatching it calls TimerCb directly.
    DispatchMessage(&m);
    EXPECT_EQ(g_procCalls, 1);
    g_fakeNow += 50;
    int windowTimers = 0;
    // This ends because the clock stands still: a timer that has been taken is not due again until
    // time moves. The thread timer is due here too, hence the check on the window and id.
    while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
    {
        DispatchMessage(&m);
        if (m.hwnd == h && m.wParam == 5)
            ++windowTimers;
    }
    EXPECT_EQ(windowTimers, 1); // one WM_TIMER however late
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    KillTimer(nullptr, threadTimer);
    // Well past both periods, so an empty peek shows that both timers are gone.
    g_fakeNow += 1000;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(h);
    SetTickCountSource(nullptr);
}

namespace
{
std::vector<std::string> g_hookLog;
HHOOK g_kb = nullptr, g_mouse = nullptr;
// Bit 31 of lParam is set when a key is released, so pressing A logs "key:65:down" and releasing
// it "key:65:up". Q is logged before it is eaten, which is why it appears in the log but not in
// g_got.
LRESULT CALLBACK KbHook(int code, WPARAM wp, LPARAM lp)
{
    g_hookLog.push_back("key:" + std::to_string(wp) + ((lp & (1u << 31)) ? ":up" : ":down"));
    if (wp == 'Q')
        return 1; // eaten
    return CallNextHookEx(g_kb, code, wp, lp);
}
// Logs the screen x of left presses only, so moves and releases add no entries.
LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp)
{
    auto* mh = (MOUSEHOOKSTRUCT*)lp;
    if (wp == WM_LBUTTONDOWN)
        g_hookLog.push_back("mouse:" + std::to_string(mh->pt.x));
    return CallNextHookEx(g_mouse, code, wp, lp);
}
} // namespace

TEST(Messages, HooksSeeInputBeforeDispatch)
{
    HWND h = MakeWindow();
    SetFocus(h);
    g_hookLog.clear();
    g_got.clear();
    g_kb = SetWindowsHookEx(WH_KEYBOARD, &KbHook, nullptr, GetCurrentThreadId());
    g_mouse = SetWindowsHookEx(WH_MOUSE, &MouseHook, nullptr, GetCurrentThreadId());
    uitest::TypeKey(h, Qt::Key_A, Qt::NoModifier, "a");
    uitest::TypeKey(h, Qt::Key_Q, Qt::NoModifier, "q");
    uitest::Click(h, 5, 6);
    uitest::Pump();
    std::vector<std::string> expect = {"key:65:down", "key:65:up", "key:81:down", "key:81:up"};
    // Guards the indexing below. More entries are allowed, but the first five are fixed.
    ASSERT_GE(g_hookLog.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(g_hookLog.begin(), g_hookLog.begin() + 4), expect);
    EXPECT_EQ(g_hookLog[4], "mouse:" + std::to_string(20 + 5));
    int aDown = 0, qDown = 0, chars = 0;
    for (auto& m : g_got)
    {
        if (m.message == WM_KEYDOWN && m.wParam == 'A')
            ++aDown;
        if (m.message == WM_KEYDOWN && m.wParam == 'Q')
            ++qDown;
        if (m.message == WM_CHAR && m.wParam == 'a')
            ++chars;
    }
    EXPECT_EQ(aDown, 1);
    EXPECT_EQ(qDown, 0); // the hook ate it
    EXPECT_EQ(chars, 1); // TranslateMessage made the character
    UnhookWindowsHookEx(g_kb);
    UnhookWindowsHookEx(g_mouse);
    DestroyWindow(h);
}

TEST(Messages, QtInputBecomesMessagesWithScanCodesAndSignedPoints)
{
    HWND h = MakeWindow();
    SetFocus(h);
    g_got.clear();
    uitest::TypeKey(h, Qt::Key_Return);
    uitest::Click(h, 30, 40);
    SetCapture(h);
    // A move outside the window while captured: negative client coordinates.
    QWidget* w = uitest::WidgetOf(h);
    QPoint global = w->mapToGlobal(QPoint(-15, -7));
    // Built by hand at a point left of and above the window. The capture is what entitles the
    // window to it, and sendEvent delivers it at once, before the capture is released.
    QMouseEvent move(QEvent::MouseMove, QPointF(-15, -7), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    ReleaseCapture();
    uitest::Pump();
    const MSG* keyDown = nullptr;
    const MSG* click = nullptr;
    const MSG* outside = nullptr;
    // Keeps the first key press and first click, but the last move with a negative x. The pointers
    // refer into g_got, so nothing may be recorded while they are in use.
    for (auto& m : g_got)
    {
        if (m.message == WM_KEYDOWN && !keyDown)
            keyDown = &m;
        if (m.message == WM_LBUTTONDOWN && !click)
            click = &m;
        // The low word holds -15 as 65521; without the cast to SHORT it would never compare below
        // zero.
        if (m.message == WM_MOUSEMOVE && (SHORT)LOWORD(m.lParam) < 0)
            outside = &m;
    }
    ASSERT_TRUE(keyDown && click && outside);
    EXPECT_EQ(keyDown->wParam, (WPARAM)VK_RETURN);
    // Bits 16 to 23 of a key message's lParam hold the scan code, and the low 16 bits the repeat
    // count, 1 for a single press.
    EXPECT_EQ((keyDown->lParam >> 16) & 0xFF, 0x1C); // the Enter key's scan code
    EXPECT_EQ(keyDown->lParam & 0xFFFF, 1);
    EXPECT_EQ((SHORT)LOWORD(click->lParam), 30);
    EXPECT_EQ((SHORT)HIWORD(click->lParam), 40);
    EXPECT_EQ(click->wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(outside->lParam), -15);
    EXPECT_EQ(GET_Y_LPARAM(outside->lParam), -7);
    DestroyWindow(h);
}

TEST(Messages, CopyDataIsSynchronousAcrossThreads)
{
    HWND h = MakeWindow();
    std::atomic<LRESULT> r{0};
    std::thread worker([&] {
        char data[] = "hello";
        // Both the structure and its text live on the worker's stack. That works because
        // SendMessage returns only after the window has answered, so they exist for as long as
        // RecordProc reads them.
        COPYDATASTRUCT cd{7, 5, data};
        r = SendMessage(h, WM_COPYDATA, 0, (LPARAM)&cd);
    });
    while (!r)
    {
        MSG m;
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        Sleep(1);
    }
    worker.join();
    EXPECT_EQ(r.load(), 77);
    DestroyWindow(h);
}

TEST(Messages, KeyboardTables)
{
    struct Case
    {
        UINT vk;
        UINT scan;
        UINT ch;
    } cases[] = {{'A', 0x1E, 'A'}, {VK_RETURN, 0x1C, '\r'}, {VK_ESCAPE, 0x01, 0x1B}, {'1', 0x02, '1'}, {VK_F1, 0x3B, 0}};
    for (auto& c : cases)
    {
        EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_VSC), c.scan) << c.vk;
        EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_CHAR), c.ch) << c.vk;
    }
    // The low byte is the key and 0x100 means Shift is needed, so '!' is the 1 key with Shift:
    // 0x31 with 0x100 gives 0x131.
    EXPECT_EQ(VkKeyScan('a'), 'A');
    EXPECT_EQ(VkKeyScan('A'), 'A' | 0x100);
    EXPECT_EQ(VkKeyScan('!'), '1' | 0x100);
    char name[32];
    GetKeyNameText((LONG)(0x3B << 16), name, sizeof(name));
    EXPECT_STREQ(name, "F1");
    // Bit 24 marks an extended key. Scan code 0x48 is shared with the number pad's 8, and this bit
    // selects the arrow.
    GetKeyNameText((LONG)((0x48 << 16) | (1 << 24)), name, sizeof(name));
    EXPECT_STREQ(name, "Up");
}

namespace
{
class CAccelApp : public CWinApp
{
public:
    HACCEL accel = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The application's filter: accelerators only while the main window
        // is the active one.
        if (m_pMainWnd && ::GetActiveWindow() == m_pMainWnd->m_hWnd &&
            ::TranslateAccelerator(m_pMainWnd->m_hWnd, accel, msg))
            return TRUE;
        return CWinApp::PreTranslateMessage(msg);
    }
};
} // namespace

TEST(Messages, AcceleratorsOnlyWhileMainWindowIsActive)
{
    CAccelApp app;
    // No modifier flags, so this entry matches F5 pressed alone.
    ACCEL a[] = {{FVIRTKEY, VK_F5, 501}};
    app.accel = CreateAcceleratorTable(a, 1);
    HWND main = MakeWindow();
    CWnd mainWnd;
    mainWnd.Attach(main);
    app.m_pMainWnd = &mainWnd;
    HWND other = MakeWindow();
    auto commands = [] {
        int n = 0;
        // Only the low word is compared, because the high word is 1 when a command comes from an
        // accelerator.
        for (auto& m : g_got)
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == 501)
                ++n;
        return n;
    };
    SetActiveWindow(main);
    SetFocus(main);
    g_got.clear();
    uitest::TypeKey(main, Qt::Key_F5);
    uitest::Pump();
    EXPECT_EQ(commands(), 1);
    SetActiveWindow(other);
    SetFocus(other);
    g_got.clear();
    uitest::TypeKey(other, Qt::Key_F5);
    uitest::Pump();
    EXPECT_EQ(commands(), 0);
    // The pointer is cleared and the handle detached before mainWnd goes out of scope; a CWnd
    // still attached would destroy the window in its destructor.
    app.m_pMainWnd = nullptr;
    mainWnd.Detach();
    DestroyAcceleratorTable(app.accel);
    DestroyWindow(main);
    DestroyWindow(other);
}

TEST(Messages, HotKeysPostWmHotkey)
{
    HWND h = MakeWindow();
    SetFocus(h);
    ASSERT_TRUE(RegisterHotKey(h, 9, MOD_CONTROL, VK_F1));
    // The same key combination is refused even for the same window under another id.
    EXPECT_FALSE(RegisterHotKey(h, 10, MOD_CONTROL, VK_F1)); // taken
    g_got.clear();
    uitest::TypeKey(h, Qt::Key_F1, Qt::ControlModifier);
    uitest::Pump();
    bool hot = false, keyDown = false;
    for (auto& m : g_got)
    {
        // The high word of lParam is the key and the low word the modifiers; wParam is the id
        // given at registration.
        if (m.message == WM_HOTKEY && m.wParam == 9 && HIWORD(m.lParam) == VK_F1)
            hot = true;
        if (m.message == WM_KEYDOWN && m.wParam == VK_F1)
            keyDown = true;
    }
    EXPECT_TRUE(hot);
    // A key press used as a hot key must not also reach the window as an ordinary one.
    EXPECT_FALSE(keyDown);
    EXPECT_TRUE(UnregisterHotKey(h, 9));
    DestroyWindow(h);
}
