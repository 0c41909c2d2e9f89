// A window that records the posted program-wide messages it receives, for
// the tests of what the session layer posts to the main window.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "session/ProgramState.h"

namespace sessiontest
{
struct Posted
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

inline std::vector<Posted>& PostedLog()
{
    static std::vector<Posted> log;
    return log;
}

inline LRESULT CALLBACK RecorderProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m >= WM_USER)
        PostedLog().push_back(Posted{m, wp, lp});
    return DefWindowProc(h, m, wp, lp);
}

// Creates the window and makes it the main window of the session layer.
class RecorderWindow
{
public:
    RecorderWindow()
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &RecorderProc;
            wc.lpszClassName = "SessionRecorder";
            RegisterClass(&wc);
            registered = true;
        }
        m_hwnd = CreateWindowEx(0, "SessionRecorder", "main", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
        g_hMainWnd = m_hwnd;
        PostedLog().clear();
    }
    ~RecorderWindow()
    {
        g_hMainWnd = nullptr;
        DestroyWindow(m_hwnd);
    }
    // Dispatches the posted messages and returns what arrived since last time.
    std::vector<Posted> Take()
    {
        MSG msg;
        while (PeekMessage(&msg, m_hwnd, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::vector<Posted> got;
        got.swap(PostedLog());
        return got;
    }
    HWND hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd;
};
} // namespace sessiontest
