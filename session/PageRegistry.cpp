/*
 * Keeps the broadcast targets as plain handles and a separate list of window objects to delete;
 * lookup is a linear search, on which adding and removing both rely.
 */
#include "session/PageRegistry.h"

CArray<HWND, HWND> g_arrPageWnds;
CArray<CWnd*, CWnd*> g_arrDetachedWnds;

int FindPageWnd(HWND window)
{
    for (int i = 0; i < g_arrPageWnds.GetSize(); ++i)
        if (g_arrPageWnds[i] == window)
            return i;
    return -1;
}

void RegisterPageWnd(HWND window)
{
    if (window && FindPageWnd(window) < 0)
        g_arrPageWnds.Add(window);
}

void UnregisterPageWnd(HWND window)
{
    int at = FindPageWnd(window);
    // Later entries move down by one, so indexes found earlier may no longer hold.
    if (at >= 0)
        g_arrPageWnds.RemoveAt(at);
}

void DeleteDetachedWindows()
{
    for (int i = 0; i < g_arrDetachedWnds.GetSize(); ++i)
        delete g_arrDetachedWnds[i];
    g_arrDetachedWnds.RemoveAll();
}
