// Temporary framework objects: what FromHandle gives for a window or an
// image list that no object is attached to lives until the thread's idle
// time (or its end), is kept while the maps are locked, belongs to the
// thread that made it, and never takes the window or the list with it; the
// object attached to a handle is what the controls hand back, and only as
// long as it is attached.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/ImageList.h"

namespace
{
// A window made without a framework object: only temporaries stand for it.
struct PlainWindow
{
    HWND h = CreateWindowEx(0, "Static", "plain temp-map window", WS_POPUP, 0, 0, 50, 20, nullptr,
                            nullptr, nullptr, nullptr);
    ~PlainWindow() { DestroyWindow(h); }
};

struct TempMaps : ::testing::Test
{
    CWinApp app{"temp_maps_test"};
    void SetUp() override
    {
        app.OnIdle(1); // whatever earlier tests left
        ASSERT_EQ(uitest::TemporaryObjects(), 0);
    }
};
} // namespace

TEST_F(TempMaps, FindWindowsObjectLastsUntilIdleTimeAndTheWindowStays)
{
    PlainWindow w;
    ASSERT_NE(w.h, nullptr);
    CWnd* found = CWnd::FindWindow("Static", "plain temp-map window");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_hWnd, w.h);
    EXPECT_EQ(CWnd::FromHandle(w.h), found); // one object until idle time
    EXPECT_EQ(CWnd::FromHandlePermanent(w.h), nullptr);
    EXPECT_EQ(uitest::TemporaryObjects(), 1);

    app.OnIdle(0); // the first pass updates the windows only
    EXPECT_EQ(uitest::TemporaryObjects(), 1);
    EXPECT_EQ(found->m_hWnd, w.h);
    app.OnIdle(1);
    EXPECT_EQ(uitest::TemporaryObjects(), 0);
    EXPECT_TRUE(IsWindow(w.h)); // only the object went
    CWnd* again = CWnd::FromHandle(w.h);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_hWnd, w.h);
    EXPECT_EQ(uitest::TemporaryObjects(), 1);
}

TEST_F(TempMaps, LockedMapsKeepTheirObjectsUntilTheLastUnlock)
{
    PlainWindow w;
    CWnd* temp = CWnd::FromHandle(w.h);
    AfxLockTempMaps();
    AfxLockTempMaps();
    app.OnIdle(1);
    EXPECT_EQ(uitest::TemporaryObjects(), 1);
    EXPECT_TRUE(AfxUnlockTempMaps());
    EXPECT_EQ(uitest::TemporaryObjects(), 1); // one lock is still held
    EXPECT_EQ(temp->m_hWnd, w.h);
    EXPECT_TRUE(AfxUnlockTempMaps(FALSE)); // released without freeing
    EXPECT_EQ(uitest::TemporaryObjects(), 1);
    AfxLockTempMaps();
    EXPECT_TRUE(AfxUnlockTempMaps());
    EXPECT_EQ(uitest::TemporaryObjects(), 0);
    EXPECT_FALSE(AfxUnlockTempMaps()); // nothing left to release
    EXPECT_TRUE(IsWindow(w.h));
}

TEST_F(TempMaps, AWindowsDestructionFreesItsObjectAtOnce)
{
    {
        PlainWindow w;
        CWnd::FromHandle(w.h);
        EXPECT_EQ(uitest::TemporaryObjects(), 1);
    }
    EXPECT_EQ(uitest::TemporaryObjects(), 0);
}

TEST_F(TempMaps, EachThreadHasItsOwnObjectsAndItsIdleTimeFreesOnlyThose)
{
    PlainWindow w;
    CWnd* mine = CWnd::FromHandle(w.h);
    CWnd* theirs = nullptr;
    int theirCount = -1, leftAtEnd = -1;
    HWND seenAfterOurIdle = nullptr;
    bool ourIdleDone = false, theirCheckDone = false;
    std::mutex m;
    std::condition_variable cv;
    std::thread worker([&] {
        CWnd* made = CWnd::FromHandle(w.h);
        const int count = uitest::TemporaryObjects();
        {
            std::unique_lock<std::mutex> g(m);
            theirs = made;
            theirCount = count;
            cv.notify_all();
            cv.wait_for(g, std::chrono::seconds(10), [&] { return ourIdleDone; });
        }
        seenAfterOurIdle = theirs->m_hWnd; // still its object: ours went, not this one
        AfxLockTempMaps();
        AfxUnlockTempMaps();
        leftAtEnd = uitest::TemporaryObjects();
        std::lock_guard<std::mutex> g(m);
        theirCheckDone = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return theirs != nullptr; }));
    }
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirCount, 1);
    app.OnIdle(1);
    EXPECT_EQ(uitest::TemporaryObjects(), 0);
    {
        std::lock_guard<std::mutex> g(m);
        ourIdleDone = true;
        cv.notify_all();
    }
    worker.join();
    EXPECT_TRUE(theirCheckDone);
    EXPECT_EQ(seenAfterOurIdle, w.h);
    EXPECT_EQ(leftAtEnd, 0);
}

TEST_F(TempMaps, ControlsHandBackTheAttachedImageListElseATemporaryOne)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "lists", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                               200, nullptr, nullptr));
    CToolBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 30), &frame, 1));
    {
        CImageList attached;
        ASSERT_TRUE(attached.Create(16, 16, ILC_COLOR32, 2, 2));
        bar.SetImageList(&attached);
        EXPECT_EQ(bar.GetImageList(), &attached);
        EXPECT_EQ(CImageList::FromHandlePermanent(attached.m_hImageList), &attached);
        EXPECT_EQ(uitest::TemporaryObjects(), 0);
        // Let go of the list: the bar keeps showing it, through a temporary.
        HIMAGELIST kept = attached.Detach();
        CImageList* temp = bar.GetImageList();
        ASSERT_NE(temp, nullptr);
        EXPECT_NE(temp, &attached);
        EXPECT_EQ(temp->m_hImageList, kept);
        EXPECT_EQ(uitest::TemporaryObjects(), 1);
        app.OnIdle(1);
        EXPECT_EQ(uitest::TemporaryObjects(), 0);
        // The temporary never owned the list: it is still there to use.
        EXPECT_EQ(ImageList_GetImageCount(kept), 0);
        int cx = 0, cy = 0;
        EXPECT_TRUE(ImageList_GetIconSize(kept, &cx, &cy));
        EXPECT_EQ(cx, 16);
        attached.Attach(kept); // and the object owns it again
        EXPECT_EQ(bar.GetImageList(), &attached);
        bar.SetImageList(nullptr);
    }
    EXPECT_EQ(bar.GetImageList(), nullptr);
    frame.DestroyWindow();
}
