// CTlineView: the intraday price line of the current product (closes of
// its intraday bars in order), the running average price weighted by
// volume, the previous close as the middle line with prices and percentages
// either side, and the volume of each bar below.
#include "platform/harnbel/TlineView.h"

#include <algorithm>
#include <cmath>

#include "platform/harnbel/ChartStore.h"

using harnbel::ChartStore;

namespace
{
// A session's minutes: the line keeps this many places unless there are more.
constexpr int kSlots = 240;

HFONT ChartFont()
{
    // Built at the first paint and reused by later ones.
    static HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return f;
}
} // namespace

IMPLEMENT_DYNCREATE(CTlineView, CView)

BEGIN_MESSAGE_MAP(CTlineView, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(harnbel::kChartChanged, OnChartChanged)
END_MESSAGE_MAP()

CTlineView::CTlineView() = default;
CTlineView::~CTlineView() = default;

int CTlineView::OnCreate(LPCREATESTRUCT cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    // Registered only once the base class has accepted the window; from here on Changed() posts to
    // it.
    ChartStore::Get().AddView(m_hWnd);
    return 0;
}

void CTlineView::OnDestroy()
{
    ChartStore::Get().RemoveView(m_hWnd);
    CView::OnDestroy();
}

// Nothing is erased, because OnDraw's final copy covers the whole client area.
BOOL CTlineView::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT CTlineView::OnChartChanged(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}

void CTlineView::OnInitialUpdate()
{
    // Without a cursor the heading shows the newest bar.
    m_nCursor = -1;
    ::PostMessage(m_hWnd, harnbel::kChartChanged, 0, 0);
}

void CTlineView::OnKeyDown(UINT key, UINT, UINT)
{
    size_t count;
    {
        ChartStore& s = ChartStore::Get();
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.intraday.find(s.current);
        count = it == s.intraday.end() ? 0 : it->second.size();
    }
    if (!count) {
        Default();
        return;
    }
    switch (key) {
    // The first press selects the newest bar; further ones step back and stay at bar 0.
    case VK_LEFT: m_nCursor = m_nCursor < 0 ? (int)count - 1 : std::max(0, m_nCursor - 1); break;
    case VK_RIGHT:
        // Does nothing until VK_LEFT has set a cursor, and stops at the newest bar.
        if (m_nCursor >= 0 && m_nCursor + 1 < (int)count)
            ++m_nCursor;
        break;
    case VK_ESCAPE: m_nCursor = -1; break;
    default: Default(); return;
    }
    Invalidate(FALSE);
}

void CTlineView::OnLButtonDown(UINT, CPoint)
{
    // Focus is what brings the arrow keys to this view; a click does not move the cursor.
    SetFocus();
}

void CTlineView::OnDraw(CDC* screen)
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
        if (auto it = s.intraday.find(code); it != s.intraday.end())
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
    CSize ch = dc.GetTextExtent("8", 1);
    const int title = ch.cy + 4, scaleW = ch.cx * 8;
    // Both sides give up a strip for labels: at 6 pixels a digit, a client 800 wide has its chart
    // from 48 to 752.
    CRect chart(scaleW, title, std::max(scaleW + 1, (int)client.right - scaleW), client.bottom - 1);
    CRect price(chart.left, chart.top, chart.right, chart.top + chart.Height() * 2 / 3);
    CRect volume(chart.left, price.bottom + 2, chart.right, chart.bottom);
    CPen grid(PS_SOLID, 1, RGB(128, 0, 0));
    CPen* oldPen = dc.SelectObject(&grid);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&price);
    dc.Rectangle(&volume);
    CString head;
    head.Format("%s %s 分时", code.c_str(), name.c_str());
    dc.SetTextColor(RGB(255, 255, 0));
    dc.TextOut(2, 2, head);
    int count = (int)bars.size();
    if (count == 0) {
        dc.SetTextColor(RGB(192, 192, 192));
        CRect msg = price;
        dc.DrawText("暂无分时数据", -1, &msg, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    } else {
        // The middle line: the previous close, else the first open.
        double ref = bars.front().dPreClose > 0 ? bars.front().dPreClose : bars.front().dOpen;
        // dev is half the height of the scale. It starts at 1% of ref and at least 0.01, so yOf
        // never divides by zero and a quiet day is not blown up to full height.
        double dev = std::max(std::fabs(ref) * 0.01, 0.01), vmax = 0;
        for (const kdata_t& b : bars) {
            // The largest distance on either side sets both halves, which keeps ref in the middle:
            // with ref 10.00, a high of 10.30 gives a scale from 9.70 to 10.30.
            dev = std::max({dev, std::fabs(b.dHigh - ref), std::fabs(b.dLow - ref), std::fabs(b.dClose - ref)});
            vmax = std::max(vmax, double(b.dVolume)); // a value: the member is 4-byte aligned
        }
        // Bars are placed by index, not by their time. 120 bars fill about the left half; beyond
        // 240 the places are squeezed to fit.
        int slots = std::max(kSlots, count);
        // The product is formed in 64 bits so that a large index times the width cannot overflow
        // an int.
        auto xOf = [&](int i) { return price.left + 1 + (int)((long long)i * (price.Width() - 3) / (slots - 1)); };
        auto yOf = [&](double v) {
            // ref + dev falls 1 pixel below the top edge and ref - dev 2 above the bottom; a pane
            // 203 high puts ref 100 pixels below the highest place.
            return price.top + 1 + (int)std::lround((ref + dev - v) / (2 * dev) * (price.Height() - 3));
        };
        CPen dash(PS_DOT, 1, RGB(128, 0, 0));
        dc.SelectObject(&dash);
        int ymid = yOf(ref);
        dc.MoveTo(price.left, ymid);
        dc.LineTo(price.right, ymid);
        // The price line and the average price.
        CPen line(PS_SOLID, 1, RGB(255, 255, 255));
        CPen avg(PS_SOLID, 1, RGB(255, 255, 0));
        double sumPV = 0, sumV = 0;
        std::vector<POINT> pricePts, avgPts;
        for (int i = 0; i < count; ++i) {
            const kdata_t& b = bars[(size_t)i];
            sumPV += b.dClose * b.dVolume;
            sumV += b.dVolume;
            // The average runs from the first bar up to this one: 100 at 10.00, then 300 at 10.20,
            // gives 4060 / 400 = 10.15. Until there is volume the close stands in.
            double a = sumV > 0 ? sumPV / sumV : b.dClose;
            pricePts.push_back(POINT{xOf(i), yOf(b.dClose)});
            avgPts.push_back(POINT{xOf(i), yOf(a)});
        }
        // The average goes first, so the price line lies on top where they cross.
        dc.SelectObject(&avg);
        dc.Polyline(avgPts.data(), (int)avgPts.size());
        dc.SelectObject(&line);
        dc.Polyline(pricePts.data(), (int)pricePts.size());
        // Volume: one bar per minute, yellow.
        dc.SelectObject(&avg);
        for (int i = 0; i < count; ++i) {
            int x = xOf(i);
            // The largest volume nearly fills the pane. With no volume at all, top equals the
            // starting point and LineTo draws nothing.
            int top = vmax > 0 ? volume.bottom - 1 - (int)std::lround(bars[(size_t)i].dVolume / vmax * (volume.Height() - 3))
                               : volume.bottom - 1;
            dc.MoveTo(x, volume.bottom - 1);
            dc.LineTo(x, top);
        }
        // Prices left and percentages right: red above, green below.
        for (int k = 0; k <= 4; ++k) {
            // For ref 10.00 and dev 0.30 the labels are 10.30, 10.15, 10.00, 9.85 and 9.70, with
            // 3.00% to -3.00% opposite.
            double v = ref + dev - 2 * dev * k / 4;
            int y = std::clamp(price.top + price.Height() * k / 4 - ch.cy / 2, (int)price.top, (int)price.bottom - ch.cy);
            dc.SetTextColor(k < 2 ? RGB(255, 0, 0) : k > 2 ? RGB(0, 255, 0) : RGB(192, 192, 192));
            CString p = harnbel::Price(v);
            // The measured width aligns the prices to the right, against the chart's left edge.
            dc.TextOut(chart.left - 2 - dc.GetTextExtent(p).cx, y, p);
            CString pct;
            // ref is zero when the first bar has neither a previous close nor an open; the
            // percentage then reads 0.00.
            pct.Format("%.2f%%", ref != 0 ? (v - ref) / ref * 100 : 0.0);
            dc.TextOut(chart.right + 3, y, pct);
        }
        // A cursor beyond the present bars, as after a change to a shorter series, falls back to
        // the newest bar.
        const kdata_t& shown = bars[(size_t)(m_nCursor >= 0 && m_nCursor < count ? m_nCursor : count - 1)];
        CString info;
        // Six digits restore the leading zero of a morning time: 93000 reads 093000.
        info.Format("%06d 价%.2f 均%.2f 量%.0f", shown.nTime, shown.dClose, sumV > 0 ? sumPV / sumV : shown.dClose,
                    shown.dVolume);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(2 + dc.GetTextExtent(head).cx + ch.cx * 2, 2, info);
        if (m_nCursor >= 0 && m_nCursor < count) {
            dc.SelectObject(&line);
            dc.MoveTo(xOf(m_nCursor), chart.top);
            dc.LineTo(xOf(m_nCursor), chart.bottom);
        }
        // The grid pen outlives this block, so none of the pens destroyed at its end is still
        // selected.
        dc.SelectObject(&grid); // the pens of this block go now
    }
    screen->BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    // The grid pen and bitmap are destroyed before dc, so the old objects go back in first.
    dc.SelectObject(oldPen);
    ::SelectObject(dc.m_hDC, oldFont);
    dc.SelectObject(oldBm);
}
