// The framework's progress bar: its members over the bar's messages, and a
// worker thread advancing a dialog's bar while the UI thread runs its loop.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <thread>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

TEST(ProgressCtrl, MembersSendTheBarsMessages)
{
    HWND top = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr,
                              nullptr, nullptr, nullptr);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 102, 20),
                           CWnd::FromHandle(top), 7));
    // The new range doesn't contain the initial position 0, so the bar moves up to 10.
    bar.SetRange32(10, 20);
    int lo = 0, hi = 0;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    EXPECT_EQ(bar.GetPos(), 10) << "held inside the range";
    // SetPos, OffsetPos, SetStep and StepIt return the value before the change, so the new one is
    // read by GetPos or the next call.
    EXPECT_EQ(bar.SetPos(15), 10);
    EXPECT_EQ(bar.OffsetPos(3), 15);
    EXPECT_EQ(bar.GetPos(), 18);
    EXPECT_EQ(bar.SetStep(4), 10);
    // 18 + 4 = 22 is 2 past the end, so the bar continues at 10 + 2 = 12.
    EXPECT_EQ(bar.StepIt(), 18);
    EXPECT_EQ(bar.GetPos(), 12) << "past the end it starts again";
    EXPECT_EQ(bar.SetPos(99), 12);
    EXPECT_EQ(bar.GetPos(), 20);
    bar.SetRange(1, 5);
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(bar.SetBarColor(RGB(255, 0, 0)), CLR_DEFAULT);
    bar.SetBkColor(RGB(0, 0, 255));
    // Position 3 in 1 to 5 fills half of the 102 pixels, so x = 20 lies in the filled part and x =
    // 90 beyond it.
    bar.SetPos(3);
    QImage shot = uitest::RenderWindow(bar.m_hWnd);
    // The mask drops the alpha byte before comparing.
    EXPECT_EQ(shot.pixel(20, 10) & 0xFFFFFF, 0xFF0000u) << "the filled part";
    EXPECT_EQ(shot.pixel(90, 10) & 0xFFFFFF, 0x0000FFu) << "the rest";
    bar.DestroyWindow();
    DestroyWindow(top);
}

TEST(ProgressCtrl, AWorkerAdvancesTheBarThroughTheUiThread)
{
    HWND top = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr,
                              nullptr, nullptr, nullptr);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), CWnd::FromHandle(top), 7));
    bar.SetRange(1, 5);
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread worker(
        [&]
        {
            for (int i = 1; i <= 5; i++)
            {
                ::SendMessage(bar.m_hWnd, PBM_SETPOS, (WPARAM)i, 0);
                // Each SendMessage returns after the UI thread has handled it, so this reads back
                // the position just set.
                seen = (int)::SendMessage(bar.m_hWnd, PBM_GETPOS, 0, 0);
            }
            done = true;
        });
    for (int i = 0; i < 5000 && !done; i++)
    {
        // Pumping lets the worker's messages be handled; without it the worker would block in its
        // first SendMessage. The round limit keeps this loop from running forever.
        uitest::Pump();
        Sleep(1);
    }
    worker.join();
    EXPECT_EQ(seen.load(), 5);
    EXPECT_EQ(bar.GetPos(), 5);
    bar.DestroyWindow();
    DestroyWindow(top);
}
