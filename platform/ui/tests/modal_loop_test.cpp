// Modal loops that keep the program alive: a message box is a window of the
// layer whose loop delivers posted messages and timers, as do pop-up menus
// and the common dialogs; WM_COPYDATA cannot be posted; a worker's modal
// dialog shows while the worker waits; threads start suspended on request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// The thread's timers and posted messages while something modal is up, and
// a closer that acts once both have arrived (or gives up after many ticks,
// so that a fault fails the test instead of hanging it).
struct Liveness
{
    // Counted by ProbeProc. Three ticks prove that the timer goes on running, not just that one
    // tick got through.
    int ticks = 0;
    int posted = 0;
    // What ends the modal thing under test. It runs inside that thing's own loop, called from
    // ProbeProc.
    std::function<void()> close;
    bool closed = false;
};
// Set while a Probe lives and null otherwise; with null, ProbeProc leaves its messages to
// DefWindowProc.
Liveness* g_live = nullptr;

const UINT WM_PROBE = WM_USER + 77;

// Acts on the first tick that finds at least three ticks and a posted message. If the post never
// arrives, tick 501 closes anyway, about five seconds in at 10 ms a tick, and the test's own
// expectations then fail.
LRESULT CALLBACK ProbeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_TIMER && g_live)
    {
        ++g_live->ticks;
        if (!g_live->closed && ((g_live->ticks >= 3 && g_live->posted) || g_live->ticks > 500))
        {
            // Set before the call, because closing can dispatch more messages: a tick arriving in
            // the middle of it must not close a second time.
            g_live->closed = true;
            g_live->close();
        }
        return 0;
    }
    if (msg == WM_PROBE && g_live)
    {
        ++g_live->posted;
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// A visible owner window that counts its timer ticks and posted messages.
struct Probe
{
    HWND h;
    Liveness live;
    // The window is made before g_live is set, so messages sent during creation are not counted.
    // The class is registered again for each Probe and the result is not looked at.
    Probe()
    {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ProbeProc;
        wc.lpszClassName = "ModalProbe";
        RegisterClassEx(&wc);
        h = CreateWindowEx(0, "ModalProbe", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
        g_live = &live;
        // Prepared answers are dropped and automatic answering is turned off, so that a box opened
        // under a Probe really runs its loop.
        uitest::ClearAnswers();
        uitest::SetAutoAnswer(false);
    }
    // Arms the probe: a 10 ms timer and one posted message.
    void Start(std::function<void()> close)
    {
        // Stored before the timer starts, since calling an empty std::function throws. The posted
        // message then waits in the queue until the modal loop fetches it.
        live.close = std::move(close);
        SetTimer(h, 1, 10, nullptr);
        PostMessage(h, WM_PROBE, 0, 0);
    }
    // The window goes before g_live is cleared; `live` outlives this body, so a message sent
    // during the destruction still finds a valid counter.
    ~Probe()
    {
        KillTimer(h, 1);
        DestroyWindow(h);
        g_live = nullptr;
    }
};

// One kind of box, the commands given to it and the answer MessageBox must return. A command the
// box has no button for must leave it open for the next one.
struct BoxCase
{
    UINT type;
    std::vector<int> commands; // sent in turn to the open box
    int result;
};

TEST(ModalLoops, AMessageBoxIsALayerWindowThatKeepsTimersAndPostsGoing)
{
    // In the first MB_YESNO case IDCANCEL and IDOK are sent and must change nothing; then IDNO
    // ends the box. Had either of the first two ended it, the result would not be IDNO.
    const BoxCase cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OK, {IDCANCEL}, IDOK}, // Esc in a box with only OK is OK
        {MB_OKCANCEL, {IDCANCEL}, IDCANCEL},
        {MB_YESNO, {IDCANCEL, IDOK, IDNO}, IDNO}, // no Cancel, no OK: both ignored
        {MB_YESNOCANCEL, {IDYES}, IDYES},
        {MB_RETRYCANCEL, {IDRETRY}, IDRETRY},
    };
    for (const BoxCase& c : cases)
    {
        Probe p;
        HWND box = nullptr;
        bool ownerDisabled = false;
        std::string text;
        p.Start(
            [&]
            {
                // Runs while MessageBox has not yet returned, so the box can be found by its
                // caption and the owner is seen in its disabled state.
                box = FindWindow("#32770", "确认框");
                ownerDisabled = !IsWindowEnabled(p.h);
                char buf[64] = {};
                // 0xFFFF is the id under which the box's text control is asked for.
                GetDlgItemText(box, 0xFFFF, buf, sizeof buf);
                text = buf;
                for (int id : c.commands)
                    SendMessage(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            });
        int r = MessageBox(p.h, "确定下单吗?", "确认框", c.type);
        EXPECT_EQ(r, c.result) << c.type;
        EXPECT_GE(p.live.ticks, 3) << "timers stopped behind the box";
        EXPECT_EQ(p.live.posted, 1) << "posted messages stopped behind the box";
        ASSERT_TRUE(box) << "FindWindow did not find the box";
        // The handle noted while the box was open must be dead once MessageBox has returned.
        EXPECT_FALSE(IsWindow(box));
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(p.h)) << "the owner comes back";
        EXPECT_EQ(text, "确定下单吗?");
    }
}

TEST(ModalLoops, KeysAnswerAMessageBoxThroughItsDefaultButtonAndEsc)
{
    struct KeyCase
    {
        UINT type;
        int key;
        int result;
    };
    // The first two cases differ just in MB_DEFBUTTON2: Return gives IDNO with it and IDYES
    // without it, so the key goes through the default button and not a fixed answer.
    const KeyCase cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNO, Qt::Key_Return, IDYES},
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_YESNO, Qt::Key_N, IDNO}, // the mnemonic of "否(&N)"
    };
    for (const KeyCase& c : cases)
    {
        Probe p;
        p.Start(
            [&]
            {
                HWND box = FindWindow("#32770", "键");
                // The key goes to the focused control, as real typing would, and to the box itself
                // if nothing has the focus.
                uitest::TypeKey(GetFocus() ? GetFocus() : box, c.key);
            });
        EXPECT_EQ(MessageBox(p.h, "x", "键", c.type), c.result) << c.key;
    }
}

TEST(ModalLoops, TheFrameworkBoxCarriesItsDefaultIcon)
{
    struct IconCase
    {
        UINT type;
        UINT icon;
    };
    // With no icon in the type, the buttons decide: a question mark for the Yes/No boxes, an
    // exclamation mark for OK and OK/Cancel, none for Retry/Cancel. The last case names its own
    // icon, which must be kept.
    const IconCase cases[] = {{MB_OK, MB_ICONEXCLAMATION},
                              {MB_OKCANCEL, MB_ICONEXCLAMATION},
                              {MB_YESNO, MB_ICONQUESTION},
                              {MB_YESNOCANCEL, MB_ICONQUESTION},
                              {MB_RETRYCANCEL, 0},
                              {MB_OK | MB_ICONINFORMATION, MB_ICONINFORMATION}};
    for (const IconCase& c : cases)
    {
        // Cleared for each case so that entry 0 is this call's box; the pushed answer lets
        // AfxMessageBox return without anyone closing it.
        uitest::ClearShown();
        uitest::PushAnswer(IDOK);
        AfxMessageBox("提示", c.type);
        ASSERT_EQ(uitest::Shown().size(), 1u);
        EXPECT_EQ(uitest::Shown()[0].flags & MB_ICONMASK, c.icon) << c.type;
    }
    // The real box shows the icon beside its text.
    Probe p;
    bool hasIcon = false;
    p.Start(
        [&]
        {
            // No caption is given, so any window of the class matches.
            HWND box = FindWindow("#32770", nullptr);
            hasIcon = GetDlgItem(box, 20) != nullptr;
            // A plain IDOK has a high word of 0, which is BN_CLICKED, so it counts as a button
            // click.
            SendMessage(box, WM_COMMAND, IDOK, 0);
        });
    AfxMessageBox("提示", MB_OK);
    EXPECT_TRUE(hasIcon);
}

// The two parts have their own scopes because g_live holds one Probe at a time: the first must be
// gone before the second is made.
TEST(ModalLoops, PopupMenusAndCommonDialogsKeepTimersAndPostsGoing)
{
    {
        Probe p;
        HMENU m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, 100, "一");
        p.Start(
            []
            {
                if (QWidget* w = QApplication::activePopupWidget())
                    w->close();
            });
        // With TPM_RETURNCMD the result is the chosen command, and 0 when the menu closes without
        // a choice.
        EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 60, 60, 0, p.h, nullptr), 0);
        EXPECT_GE(p.live.ticks, 3) << "timers stopped behind the menu";
        EXPECT_EQ(p.live.posted, 1);
        DestroyMenu(m);
    }
    {
        Probe p;
        p.Start(
            []
            {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
            });
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof(cc);
        cc.hwndOwner = p.h;
        // Rejecting the dialog counts as Cancel, which ChooseColor reports as FALSE.
        EXPECT_FALSE(ChooseColor(&cc));
        EXPECT_GE(p.live.ticks, 3) << "timers stopped behind the colour dialog";
        EXPECT_EQ(p.live.posted, 1);
    }
}

// Where CopyProc puts the data. It is written without a null check, so it must point to a string
// whenever a WM_COPYDATA can arrive.
std::string* g_copied = nullptr;
LRESULT CALLBACK CopyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COPYDATA)
    {
        auto* cd = (COPYDATASTRUCT*)lp;
        // Copies cbData bytes, zeros included, while the sender still waits; the sender's buffer
        // need not outlive the send.
        g_copied->assign((const char*)cd->lpData, cd->cbData);
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST(ModalLoops, CopyDataIsSentOnlyNeverPosted)
{
    std::string copied;
    g_copied = &copied;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CopyProc;
    wc.lpszClassName = "CopyTarget";
    RegisterClassEx(&wc);
    HWND h = CreateWindowEx(0, "CopyTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    char ticket[64] = "600000|10.50|100";
    COPYDATASTRUCT cd{64, sizeof ticket, ticket};
    // Cleared first so that the code read below comes from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(h, WM_COPYDATA, 0, (LPARAM)&cd));
    EXPECT_EQ(GetLastError(), 1159u); // ERROR_MESSAGE_SYNC_ONLY
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), WM_COPYDATA, 0, (LPARAM)&cd));
    EXPECT_FALSE(SendNotifyMessage(h, WM_COPYDATA, 0, (LPARAM)&cd));
    // Gives a wrongly queued message the chance to arrive before the string is checked.
    uitest::Pump();
    EXPECT_TRUE(copied.empty()) << "a posted copy was delivered";
    // Sent, from this thread and from a worker, it arrives whole.
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, (LPARAM)&cd), TRUE);
    // All 64 bytes of the buffer arrive, zero padding included, so just the 16 characters of the
    // text are compared.
    EXPECT_EQ(copied.substr(0, 16), "600000|10.50|100");
    copied.clear();
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            char other[8] = "abc";
            // The length 3 leaves out the terminator, so the received string equals "abc" exactly.
            COPYDATASTRUCT wcd{1, 3, other};
            SendMessage(h, WM_COPYDATA, 0, (LPARAM)&wcd);
            done = true;
        });
    // The worker's SendMessage waits for this thread to handle the message; joining without
    // pumping would leave both waiting for each other.
    while (!done)
        uitest::Pump();
    worker.join();
    EXPECT_EQ(copied, "abc");
    DestroyWindow(h);
    g_copied = nullptr;
}

INT_PTR CALLBACK WorkerDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(ModalLoops, AWorkersModalDialogShowsWhileItWaitsAndDisablesOnlyItsOwner)
{
    // Run without and with an owner: the main window must be disabled in the second case alone.
    for (bool owned : {false, true})
    {
        Probe p;
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.rect = RECT{0, 0, 120, 50};
        t.caption = "公告";
        // Atomic because the worker writes them while this thread reads `done` in its loop.
        std::atomic<INT_PTR> result{0};
        std::atomic<bool> done{false};
        bool visible = false, mainDisabled = false;
        p.Start(
            [&]
            {
                HWND dlg = FindWindow("#32770", "公告");
                visible = dlg && IsWindowVisible(dlg);
                mainDisabled = !IsWindowEnabled(p.h);
                // The closer runs on the UI thread, from the probe's timer, and so ends a dialog
                // whose modal loop belongs to the worker.
                EndDialog(dlg, 42);
            });
        std::thread worker(
            [&]
            {
                result = DialogBoxIndirectParam(nullptr, &t, owned ? p.h : nullptr, &WorkerDlgProc, 0);
                done = true;
            });
        // The UI thread goes on with its own loop meanwhile.
        MSG m;
        // GetMessage blocks while the queue is empty; the probe's timer, which runs until the
        // Probe is destroyed, keeps waking it so that `done` is looked at again.
        while (!done && GetMessage(&m, nullptr, 0, 0))
        {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        worker.join();
        EXPECT_EQ(result, 42) << owned;
        EXPECT_TRUE(visible) << owned;
        EXPECT_EQ(mainDisabled, owned);
        EXPECT_TRUE(IsWindowEnabled(p.h));
    }
}

std::atomic<int> g_ran{0};
// The exit code is the new count, so the first thread to run after a reset ends with 1.
UINT CountingProc(LPVOID) { return (UINT)++g_ran; }

TEST(Threads, ASuspendedThreadWaitsForResumeAndKeepsItsObject)
{
    g_ran = 0;
    CWinThread* t = AfxBeginThread(&CountingProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    // The usual pattern: keep the object past the thread's end, then resume.
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(g_ran, 0) << "the thread ran before ResumeThread";
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, and 0 below, when it has already run to its end.
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(g_ran, 1);
    EXPECT_EQ(t->ResumeThread(), 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 1u);
    // With m_bAutoDelete off the object belongs to the test, which also needed its handle for the
    // exit code.
    delete t;
    // Without the flag the thread runs at once and deletes itself.
    CWinThread* u = AfxBeginThread(&CountingProc, nullptr, THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(u);
    // The object may already have deleted itself, so `u` is not touched again; the shared count is
    // polled instead, for about five seconds at most.
    for (int i = 0; i < 500 && g_ran < 2; ++i)
        Sleep(10);
    EXPECT_EQ(g_ran, 2);
    // No thread was started for this object, so setting a priority must fail.
    EXPECT_FALSE(CWinThread().SetThreadPriority(7));
}
} // namespace
