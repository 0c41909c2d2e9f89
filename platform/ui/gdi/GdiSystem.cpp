// System colours and their brushes (the classic Windows scheme), system
// metrics and MulDiv.
#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <mutex>

#include "platform/ui/gdi/GdiInternal.h"

namespace
{
// COLOR_MENUBAR is the highest index served, so valid indexes run from 0 to kColors - 1.
const int kColors = COLOR_MENUBAR + 1;
// Positional: the entry order must follow the COLOR_ index values, because lookups go straight by
// index.
COLORREF g_colors[kColors] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(212, 208, 200)};
// Filled on first request by GetSysColorBrush; null means not made yet.
HBRUSH g_brushes[kColors] = {};
std::mutex g_lock;

QSize Screen()
{
    // primaryScreen needs a GUI application. With none running, or with no screen attached, the
    // fixed size below stands in.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry().size();
    return QSize(1024, 768);
}
} // namespace

DWORD GetSysColor(int index)
{
    if (index < 0 || index >= kColors)
        return 0;
    return g_colors[index];
}

// The brushes are permanent: DeleteObject on them does nothing.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kColors)
        return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    // Test and insertion happen under one lock, so two threads asking at once get the same handle
    // and only one brush is made per colour.
    if (!g_brushes[index]) {
        auto* b = new gdi::Brush;
        b->color = g_colors[index];
        b->stock = true;
        g_brushes[index] = (HBRUSH)gdi::Insert(b);
    }
    return g_brushes[index];
}

BOOL SetSysColors(int n, const INT* indexes, const COLORREF* colors)
{
    if (!indexes || !colors)
        return FALSE;
    std::lock_guard<std::mutex> g(g_lock);
    for (int i = 0; i < n; ++i) {
        int k = indexes[i];
        // A bad index is skipped without failing the call, so the remaining entries still apply.
        if (k < 0 || k >= kColors)
            continue;
        g_colors[k] = colors[i] & 0xFFFFFF;
        // A brush already handed out is recoloured in place, so holders of its handle get the new
        // colour. One not made yet takes it from g_colors on creation.
        if (auto* b = gdi::Get<gdi::Brush>(g_brushes[k], gdi::kBrush))
            b->color = g_colors[k];
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    QSize s = Screen();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK: return s.width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK: return s.height();
    case SM_CXFULLSCREEN: return s.width();
    // The caption height of 19, as in SM_CYCAPTION, and 30 more come off: a 768 high screen gives
    // 719.
    case SM_CYFULLSCREEN: return s.height() - 19 - 30;
    case SM_CXMAXIMIZED: return s.width() + 8;
    case SM_CYMAXIMIZED: return s.height() - 30 + 8;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_DBCSENABLED: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CMONITORS: return 1;
    // An unlisted metric gives 0, which callers cannot tell from a real value of zero.
    default: return 0;
    }
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The 64-bit product cannot overflow, so only the final quotient needs a range check.
    int64_t p = (int64_t)a * b;
    // Round half away from zero on the true quotient.
    bool neg = (p < 0) != (c < 0);
    // c is widened before it is negated, since negating INT32_MIN as an int would overflow.
    int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -(int64_t)c : c;
    // Works on magnitudes and restores the sign afterwards. MulDiv(-7, 1, 2) gives (7 + 1) / 2 =
    // 4, then -4, while plain division would cut -3.5 to -3.
    int64_t q = (ap + ac / 2) / ac;
    if (neg)
        q = -q;
    // An out of range quotient returns the same -1 as a zero divisor, and -1 can also be a genuine
    // result.
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return (int)q;
}
