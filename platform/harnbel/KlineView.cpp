// CKlineView: daily candles, moving averages of 5, 10 and 20 closes and a
// volume pane for the current product, drawn off screen and copied.
#include "platform/harnbel/KlineView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/harnbel/ChartStore.h"

using harnbel::ChartStore;

namespace
{
// Bars enter through SaveKData and products through AppandCPDM and SaveCpdm, and both land in the
// shared ChartStore. Once the store's lock is released, a message goes to the registered views;
// its handler only invalidates, and OnDraw later copies the current product's bars under the lock
// and paints from that copy. Scroll position, cursor and candle width belong to the view: keys and
// clicks change them, and OnDraw corrects a position or cursor that no longer fits the bars. A
// first bar of -1 asks OnDraw to show the newest ones.
constexpr COLORREF kRise = RGB(255, 0, 0);
constexpr COLORREF kFall = RGB(0, 255, 255);
constexpr COLORREF kGrid = RGB(128, 0, 0);
constexpr COLORREF kText = RGB(192, 192, 192);
// Paired by index with kPeriods: white for 5 closes, yellow for 10, magenta for 20.
const COLORREF kAverages[3] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255)};
const int kPeriods[3] = {5, 10, 20};

HFONT ChartFont()
{
    // Created once and kept, since OnDraw selects it at every paint. The negative height asks for
    // a character height of 12, not a cell height.
    static HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return f;
}
} // namespace

IMPLEMENT_DYNCREATE(CKlineView, CView)

BEGIN_MESSAGE_MAP(CKlineView, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(harnbel::kChartChanged, OnChartChanged)
END_MESSAGE_MAP()

CKlineView::CKlineView() = default;
CKlineView::~CKlineView() = default;

int CKlineView::OnCreate(LPCREATESTRUCT cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    // The window handle exists only after the base call has succeeded, so registration comes
    // second.
    ChartStore::Get().AddView(m_hWnd);
    return 0;
}

void CKlineView::OnDestroy()
{
    ChartStore::Get().RemoveView(m_hWnd);
    CView::OnDestroy();
}

// TRUE tells the system the background is done; OnDraw covers the whole client area in one copy,
// so erasing first would only flicker.
BOOL CKlineView::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT CKlineView::OnChartChanged(WPARAM, LPARAM)
{
    // This only marks the window: several changes before the next paint cost one OnDraw.
    Invalidate(FALSE);
    return 0;
}

void CKlineView::SetCpdm(const char* code)
{
    ChartStore& s = ChartStore::Get();
    {
        std::lock_guard<std::mutex> g(s.lock);
        std::string c = code ? code : "";
        // Choosing the current product again keeps the scroll position and cursor and causes no
        // redraw.
        if (c == s.current)
            return;
        s.current = c;
    }
    m_nFirst = -1;
    m_nCursor = -1;
    s.Changed();
}

void CKlineView::AppandCPDM(const char* code, const char* name, long unit)
{
    if (!code || !*code)
        return;
    ChartStore& s = ChartStore::Get();
    std::lock_guard<std::mutex> g(s.lock);
    s.pending.push_back(harnbel::Product{code, name ? name : "", unit});
}

BOOL CKlineView::SaveCpdm()
{
    ChartStore& s = ChartStore::Get();
    {
        std::lock_guard<std::mutex> g(s.lock);
        // The list built goes in; the one it replaces goes with its room
        // (a vector cleared keeps it: a thousand products each time).
        s.products = std::move(s.pending);
        // Makes the next list start empty whatever the move left behind. Calling SaveCpdm with
        // nothing appended since the last call therefore empties the product list.
        s.pending = {};
    }
    s.Changed();
    return TRUE;
}

BOOL CKlineView::ChangeKType(int type)
{
    if (type != KTYPE_DAY)
        return FALSE;
    m_nKType = type;
    ::PostMessage(m_hWnd, harnbel::kChartChanged, 0, 0);
    return TRUE;
}

int CKlineView::SaveKData(CKData& bars, int kind, int batch)
{
    if (kind != 0 && kind != 1)
        return 0;
    ChartStore& s = ChartStore::Get();
    int taken = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto& series = kind == 1 ? s.daily : s.intraday;
        if (batch) {
            // A whole answer: the products it names get exactly these bars.
            std::map<std::string, std::vector<kdata_t>> fresh;
            // The lock covers the store, not the caller's list: bars must not change during this
            // loop, or GetAt could answer null.
            for (int i = 0; i < bars.GetSize(); ++i) {
                const kdata_t* b = bars.GetAt(i);
                std::string code = harnbel::CodeOf(*b);
                if (code.empty())
                    continue;
                fresh[code].push_back(*b);
                ++taken;
            }
            for (auto& [code, list] : fresh) {
                // Incoming order does not matter here. Date decides first and time only within a
                // date; bars equal in both are all kept, in the order they came.
                std::stable_sort(list.begin(), list.end(), [](const kdata_t& a, const kdata_t& b) {
                    return a.nDate != b.nDate ? a.nDate < b.nDate : a.nTime < b.nTime;
                });
                // Only products named in the batch are replaced; the others keep their bars, and
                // an empty batch changes nothing.
                series[code] = std::move(list);
            }
        } else {
            for (int i = 0; i < bars.GetSize(); ++i) {
                const kdata_t* b = bars.GetAt(i);
                std::string code = harnbel::CodeOf(*b);
                if (code.empty())
                    continue;
                auto& list = series[code];
                // True when the held bar x comes after the incoming one.
                auto later = [&](const kdata_t& x) {
                    return x.nDate != b->nDate ? x.nDate > b->nDate : x.nTime > b->nTime;
                };
                // Only the last held bar is compared, which keeps the series ascending. With
                // 20240103 last, another 20240103 of the same time overwrites it, 20240104 is
                // appended, and 20240102 is dropped and not counted.
                if (!list.empty() && list.back().nDate == b->nDate && list.back().nTime == b->nTime)
                    list.back() = *b; // the bar in progress, updated
                else if (list.empty() || !later(list.back()))
                    list.push_back(*b);
                else
                    continue; // older than what is held: a late push
                ++taken;
            }
        }
    }
    // Changed() takes the same non-recursive mutex, so it must run after the block above has
    // released it.
    if (taken)
        s.Changed();
    return taken;
}

long CKlineView::GetHisKLineDate(const char* code)
{
    if (!code)
        return 0;
    ChartStore& s = ChartStore::Get();
    std::lock_guard<std::mutex> g(s.lock);
    // SaveKData keeps each series ascending, so the last bar is the newest. Using find avoids
    // adding an empty series for an unknown code.
    auto it = s.daily.find(code);
    return it == s.daily.end() || it->second.empty() ? 0 : it->second.back().nDate;
}

void CKlineView::OnInitialUpdate()
{
    m_nFirst = -1;
    ::PostMessage(m_hWnd, harnbel::kChartChanged, 0, 0);
}

void CKlineView::OnKeyDown(UINT key, UINT, UINT)
{
    size_t count;
    {
        ChartStore& s = ChartStore::Get();
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.daily.find(s.current);
        // The count may be out of date once the lock is released; OnDraw checks the cursor and
        // first bar against its own copy.
        count = it == s.daily.end() ? 0 : it->second.size();
    }
    if (!count) {
        Default();
        return;
    }
    switch (key) {
    case VK_UP:
        // From 7 the width moves in twos between 3 and 17. It stays odd, so the wick falls on the
        // middle pixel of the body.
        if (m_nCandleWidth <= 15)
            m_nCandleWidth += 2;
        m_nFirst = -1;
        break;
    case VK_DOWN:
        if (m_nCandleWidth >= 5)
            m_nCandleWidth -= 2;
        m_nFirst = -1;
        break;
    case VK_LEFT:
        // The first press puts the cursor on the newest bar; later presses walk back and stop at
        // bar 0.
        if (m_nCursor < 0)
            m_nCursor = (int)count - 1;
        else if (m_nCursor > 0)
            --m_nCursor;
        if (m_nCursor < m_nFirst)
            m_nFirst = m_nCursor;
        break;
    case VK_RIGHT:
        if (m_nCursor >= 0 && m_nCursor + 1 < (int)count)
            ++m_nCursor;
        // Scrolls just far enough to make the cursor's bar the last one shown: with first bar 100
        // and 50 visible, cursor 150 moves the first bar to 101.
        if (m_nFirst >= 0 && m_nVisible > 0 && m_nCursor >= m_nFirst + m_nVisible)
            m_nFirst = m_nCursor - m_nVisible + 1;
        break;
    case VK_ESCAPE: m_nCursor = -1; break;
    default: Default(); return;
    }
    Invalidate(FALSE);
}

void CKlineView::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    if (m_nFirst >= 0 && m_nCandleWidth > 0 && point.x >= 0) {
        // With first bar 100 and width 7, x = 16 gives bar 102. A click right of the last candle
        // place clears the cursor; one on an empty place gives an index past the bars, which
        // OnDraw resets to -1.
        int i = m_nFirst + point.x / m_nCandleWidth;
        m_nCursor = i < m_nFirst + m_nVisible ? i : -1;
    }
    Invalidate(FALSE);
}

void CKlineView::OnDraw(CDC* screen)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    std::vector<kdata_t> bars;
    std::string code, name;
    {
        ChartStore& s = ChartStore::Get();
        std::lock_guard<std::mutex> g(s.lock);
        code = s.current;
        name = s.NameOf(code);
        // The bars are copied so that the lock is not held while drawing.
        if (auto it = s.daily.find(code); it != s.daily.end())
            bars = it->second;
    }
    CDC dc;
    dc.CreateCompatibleDC(screen);
    CBitmap bm;
    bm.CreateCompatibleBitmap(screen, client.Width(), client.Height());
    CBitmap* oldBm = dc.SelectObject(&bm);
    HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, ChartFont());
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CSize charSize = dc.GetTextExtent("8", 1);
    const int title = charSize.cy + 4, scaleW = charSize.cx * 9;
    CRect chart(0, title, std::max(1, (int)client.right - scaleW), client.bottom - 1);
    // Prices get two thirds of the height and volume the rest, less a gap of 2: a chart 300 high
    // gives 200 and 98.
    CRect price(chart.left, chart.top, chart.right, chart.top + chart.Height() * 2 / 3);
    CRect volume(chart.left, price.bottom + 2, chart.right, chart.bottom);
    CPen gridPen(PS_SOLID, 1, kGrid);
    CPen* oldPen = dc.SelectObject(&gridPen);
    // Rectangle fills with the selected brush; the null brush leaves only the frames.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&price);
    dc.Rectangle(&volume);
    for (int k = 1; k < 4; ++k) {
        int y = price.top + price.Height() * k / 4;
        dc.MoveTo(price.left, y);
        dc.LineTo(price.right, y);
    }
    // The heading: product, kind and, for the cursor's bar, its values.
    CString head;
    head.Format("%s %s 日线", code.c_str(), name.c_str());
    dc.SetTextColor(RGB(255, 255, 0));
    dc.TextOut(2, 2, head);
    // Kept for the key and mouse handlers, which have no layout of their own. A chart 702 wide
    // holds 100 candles of width 7.
    m_nVisible = std::max(1, (chart.Width() - 2) / std::max(1, m_nCandleWidth));
    int count = (int)bars.size();
    if (count == 0) {
        dc.SetTextColor(kText);
        CRect msg = price;
        dc.DrawText("暂无K线数据", -1, &msg, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    } else {
        // With 250 bars and 100 visible, the view starts at bar 150; when all bars fit, it starts
        // at 0.
        if (m_nFirst < 0 || m_nFirst >= count)
            m_nFirst = std::max(0, count - m_nVisible);
        if (m_nCursor >= count)
            m_nCursor = -1;
        int last = std::min(count, m_nFirst + m_nVisible) - 1;
        double hi = bars[(size_t)m_nFirst].dHigh, lo = bars[(size_t)m_nFirst].dLow, vmax = 0;
        for (int i = m_nFirst; i <= last; ++i) {
            const kdata_t& b = bars[(size_t)i];
            // Open and close count too, so a body stays inside the pane even if a record's high or
            // low does not enclose them.
            hi = std::max({hi, b.dHigh, b.dOpen, b.dClose});
            lo = std::min({lo, b.dLow, b.dOpen, b.dClose});
            // The bar record's doubles stand at 4-byte boundaries: a member is
            // read into a value, never bound to a reference.
            vmax = std::max(vmax, double(b.dVolume));
        }
        // A range of zero would divide by zero in yOf. Bars all at 10.00 get a scale from 9.50 to
        // 10.50; the 0.01 serves prices at or near zero.
        if (hi - lo < 1e-9) {
            hi += std::max(0.01, std::fabs(hi) * 0.05);
            lo -= std::max(0.01, std::fabs(lo) * 0.05);
        }
        // Maps lo to 2 pixels above the pane's bottom edge and hi to 2 below its top, since y
        // grows downwards.
        auto yOf = [&](double v) {
            return price.bottom - 2 - (int)std::lround((v - lo) / (hi - lo) * (price.Height() - 4));
        };
        auto vyOf = [&](double v) {
            return vmax > 0 ? volume.bottom - 1 - (int)std::lround(v / vmax * (volume.Height() - 3)) : volume.bottom - 1;
        };
        int w = m_nCandleWidth;
        for (int i = m_nFirst; i <= last; ++i) {
            const kdata_t& b = bars[(size_t)i];
            int x0 = chart.left + 1 + (i - m_nFirst) * w, mid = x0 + w / 2;
            bool rise = b.dClose > b.dOpen, flat = b.dClose == b.dOpen;
            // A rising candle is a red outline filled black, a falling one solid cyan. An
            // unchanged one gets a white pen, and its price body is a single line.
            COLORREF c = rise || flat ? kRise : kFall;
            CPen pen(PS_SOLID, 1, flat ? RGB(255, 255, 255) : c);
            CBrush brush(rise ? RGB(0, 0, 0) : c);
            CPen* p = dc.SelectObject(&pen);
            CBrush* br = dc.SelectObject(&brush);
            dc.MoveTo(mid, yOf(b.dHigh));
            // LineTo leaves out its end point; the extra pixel draws the low itself.
            dc.LineTo(mid, yOf(b.dLow) + 1);
            const double open = b.dOpen, close = b.dClose; // read as values (4-byte packing)
            int top = yOf(std::max(open, close)), bottom = yOf(std::min(open, close));
            if (flat) {
                dc.MoveTo(x0 + 1, top);
                dc.LineTo(x0 + w - 1, top);
            } else {
                // Rectangle leaves out its right and bottom edges. If open and close round to the
                // same y, say 50, the bottom passed is 52 and the body still covers rows 50 and
                // 51.
                dc.Rectangle(x0 + 1, top, x0 + w - 1, std::max(bottom, top + 1) + 1);
            }
            dc.Rectangle(x0 + 1, vyOf(b.dVolume), x0 + w - 1, volume.bottom);
            // The pen and brush die at the end of this pass and must not be selected in the device
            // context then.
            dc.SelectObject(br);
            dc.SelectObject(p);
        }
        // Moving averages of the closes.
        for (int k = 0; k < 3; ++k) {
            int n = kPeriods[k];
            if (count < n)
                continue;
            CPen pen(PS_SOLID, 1, kAverages[k]);
            CPen* p = dc.SelectObject(&pen);
            bool started = false;
            // The first average of 20 stands at bar 19, over bars 0 to 19. In a scrolled view the
            // sum reaches back to bars left of the window, so the line starts at the left edge.
            for (int i = std::max(n - 1, m_nFirst); i <= last; ++i) {
                double sum = 0;
                for (int j = i - n + 1; j <= i; ++j)
                    sum += bars[(size_t)j].dClose;
                int x = chart.left + 1 + (i - m_nFirst) * w + w / 2, y = yOf(sum / n);
                if (started)
                    dc.LineTo(x, y);
                else
                    dc.MoveTo(x, y);
                started = true;
            }
            dc.SelectObject(p);
        }
        // Scales on the right.
        dc.SetTextColor(kText);
        for (int k = 0; k <= 4; ++k) {
            // Runs from hi at k = 0 to lo at k = 4, beside the grid lines: for 12 and 10 the
            // labels are 12.00, 11.50, 11.00, 10.50 and 10.00.
            double v = hi - (hi - lo) * k / 4;
            int y = price.top + price.Height() * k / 4 - charSize.cy / 2;
            y = std::clamp(y, (int)price.top, (int)price.bottom - charSize.cy);
            dc.TextOut(chart.right + 3, y, harnbel::Price(v));
        }
        CString vtext;
        vtext.Format("%.0f", vmax);
        dc.TextOut(chart.right + 3, volume.top, vtext);
        // A cursor scrolled out of the window keeps its value but is not drawn.
        if (m_nCursor >= m_nFirst && m_nCursor <= last) {
            const kdata_t& b = bars[(size_t)m_nCursor];
            int x = chart.left + 1 + (m_nCursor - m_nFirst) * w + w / 2;
            CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
            CPen* p = dc.SelectObject(&pen);
            dc.MoveTo(x, chart.top);
            dc.LineTo(x, chart.bottom);
            dc.SelectObject(p);
            CString info;
            info.Format("%d 开%.2f 高%.2f 低%.2f 收%.2f 量%.0f", b.nDate, b.dOpen, b.dHigh, b.dLow, b.dClose,
                        b.dVolume);
            dc.SetTextColor(RGB(255, 255, 255));
            dc.TextOut(2 + dc.GetTextExtent(head).cx + charSize.cx * 2, 2, info);
        }
    }
    screen->BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    // Locals are destroyed in reverse order, so the pen and bitmap go before the device context;
    // each must be deselected first.
    dc.SelectObject(oldPen);
    ::SelectObject(dc.m_hDC, oldFont);
    dc.SelectObject(oldBm);
}
