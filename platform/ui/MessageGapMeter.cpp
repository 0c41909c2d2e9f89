#include "platform/ui/MessageGapMeter.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/core/Sync.h"
#include "platform/ui/WinUser.h"

namespace
{
// Used on the thread that started the meter only: the hook runs there.
HHOOK g_hook = nullptr;
UINT_PTR g_heartbeat = 0;
LONGLONG g_last = -1; // counter value of the last message taken
std::vector<LONGLONG> g_gaps;
size_t g_dropped = 0;

LONGLONG Now()
{
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

LRESULT CALLBACK OnMessage(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION && wp == PM_REMOVE)
    {
        LONGLONG now = Now();
        if (g_last >= 0)
        {
            // The counter runs at 10 MHz.
            if (g_gaps.size() < CMessageGapMeter::kMaxGaps)
                g_gaps.push_back((now - g_last) / 10);
            else
                ++g_dropped;
        }
        g_last = now;
    }
    return CallNextHookEx(g_hook, code, wp, lp);
}

// The heartbeat only has to be there to be taken.
void CALLBACK Beat(HWND, UINT, UINT_PTR, DWORD) {}
} // namespace

BOOL CMessageGapMeter::Start(UINT heartbeatMs)
{
    Stop();
    g_gaps.clear();
    g_dropped = 0;
    g_last = -1;
    g_hook = SetWindowsHookEx(WH_GETMESSAGE, &OnMessage, nullptr, GetCurrentThreadId());
    if (!g_hook)
        return FALSE;
    g_heartbeat = SetTimer(nullptr, 0, heartbeatMs, &Beat);
    if (!g_heartbeat)
    {
        Stop();
        return FALSE;
    }
    return TRUE;
}

void CMessageGapMeter::Stop()
{
    if (g_heartbeat)
        KillTimer(nullptr, g_heartbeat);
    g_heartbeat = 0;
    if (g_hook)
        UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_last = -1;
}

BOOL CMessageGapMeter::IsRunning() { return g_hook != nullptr; }

std::vector<LONGLONG> CMessageGapMeter::Take()
{
    std::vector<LONGLONG> out;
    out.swap(g_gaps);
    return out;
}

size_t CMessageGapMeter::Dropped() { return g_dropped; }
