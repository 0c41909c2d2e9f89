/*
 * Draws daily candles, a volume pane and moving averages, with a cursor that shows the figures of
 * one bar. Layout works out the visible bars, the panes and the scales; DrawPicture uses them to
 * paint a memory bitmap, which OnPaint copies to the window. The cursor line and its figures are
 * drawn over the copy, so moving the cursor within the view needs no new picture. A change of
 * bars, size, candle width or first bar marks the picture dirty and the layout stale. Prices are
 * kept in thousandths.
 */
#include "pages/DayChartWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// One setting for all chart windows, as a string of digits that choose and order the fields of the
// cursor column.
char g_szInfoFields[32];

// A COLORREF has red in its lowest byte and blue in its third, so 0xFFFF00 is cyan and 0x00FFFF
// yellow.
constexpr COLORREF kRed = 255;
constexpr COLORREF kGreen = 65280;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kCyan = 0xFFFF00;
constexpr COLORREF kPink = 0xFF32FF;

// Indexed by the digit in the field string.
const char* const kInfoCaptions[7] = {"日  期", "开  盘", "最  高", "最  低", "收  盘", "成交额", "成交量"};

void DrawLine(CDC& dc, const CString& text, CRect r, UINT format)
{
    dc.DrawText((const char*)text, text.GetLength(), &r, format);
}

// Equal open and close don't count as rising.
bool Rising(const tagDAYBAR& b)
{
    return b.nOpen < b.nClose;
}
} // namespace

void SetDayChartInfoFields(const char* text)
{
    std::memset(g_szInfoFields, 0, sizeof g_szInfoFields);
    // At most 31 characters are copied into the zeroed buffer, so the text stays terminated.
    if (text)
        std::strncpy(g_szInfoFields, text, sizeof g_szInfoFields - 1);
}

const char* GetDayChartInfoFields()
{
    // The default puts volume (6) ahead of amount (5).
    return g_szInfoFields[0] ? g_szInfoFields : "0123465";
}

CDayChartWnd::CDayChartWnd()
{
    m_font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 134, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
}

CDayChartWnd::~CDayChartWnd()
{
    FreePicture();
}

void CDayChartWnd::FreePicture()
{
    if (m_memDC.m_hDC)
    {
        // A bitmap can't be deleted while it is selected into a DC, so the original one is put
        // back first.
        if (m_pOldBitmap)
            m_memDC.SelectObject(m_pOldBitmap);
        m_memDC.DeleteDC();
    }
    m_pOldBitmap = nullptr;
    if (m_bitmap.m_hObject)
        m_bitmap.DeleteObject();
}

void CDayChartWnd::SetBars(const void* bytes, int length)
{
    m_bars.clear();
    if (bytes && length >= (int)sizeof(tagDAYBAR))
    {
        const tagDAYBAR* b = (const tagDAYBAR*)bytes;
        // The length is in bytes, and a remainder smaller than one bar is dropped.
        m_bars.assign(b, b + length / (int)sizeof(tagDAYBAR));
    }
    // -1 makes the next Layout choose the first bar so that the newest bars are in view.
    m_nFirst = -1;
    m_nCursor = -1;
    m_bLaidOut = FALSE;
    MarkDirty();
    if (m_hWnd)
        Invalidate(TRUE);
}

void CDayChartWnd::AppendBars(const void* bytes, int length)
{
    if (!bytes || length < (int)sizeof(tagDAYBAR))
        return;
    const tagDAYBAR* b = (const tagDAYBAR*)bytes;
    m_bars.insert(m_bars.end(), b, b + length / (int)sizeof(tagDAYBAR));
    // m_nFirst is left alone here: a view already laid out keeps its first bar, while -1 still
    // lets Layout choose one.
    m_nCursor = -1;
    m_bLaidOut = FALSE;
    MarkDirty();
    if (m_hWnd)
        Invalidate(TRUE);
}

void CDayChartWnd::Layout(CDC& dc, const CRect& client)
{
    // Measured in the chart's own font, because the label height and the column width follow from
    // it.
    CFont* old = dc.SelectObject(&m_font);
    CSize a = dc.GetTextExtent("A", 1);
    dc.SelectObject(old);
    m_nHeaderHeight = a.cy;
    m_nColumnWidth = 9 * a.cx;
    // At least one candle, however narrow the window.
    m_nVisible = std::max(1, (client.Width() - m_nColumnWidth) / std::max(1, m_nCandleWidth));
    const int count = GetCount();
    if (count > 0)
    {
        // With 240 bars and room for 91 the first bar is 149, which puts the newest bar at the
        // right edge.
        if (m_nFirst < 0)
            m_nFirst = std::max(0, count - m_nVisible);
        // A wider candle or a smaller window can push the cursor out of view, so it is brought
        // back to the nearest visible bar.
        if (m_nCursor >= 0)
            m_nCursor = std::clamp(m_nCursor, m_nFirst, std::min(count - 1, m_nFirst + m_nVisible - 1));
    }
    m_rcChart = CRect(client.left, client.top, client.right - m_nColumnWidth, client.bottom);
    // With a volume pane, prices take the upper two thirds and volumes the lower third.
    const int twoThirds = client.top + client.Height() * 2 / 3;
    m_rcPrice = CRect(m_rcChart.left, m_rcChart.top + m_nHeaderHeight, m_rcChart.right,
                      m_nVolumePane ? twoThirds : m_rcChart.bottom);
    m_rcVolume = CRect(m_rcChart.left, twoThirds, m_rcChart.right, m_rcChart.bottom);

    // The price range over the visible bars and the 20 before them; the
    // largest volume over the visible bars alone.
    m_nMin = m_nMax = 0;
    m_nMaxVolume = 0;
    if (count > 0)
    {
        const int last = std::min(count - 1, m_nFirst + m_nVisible - 1);
        bool any = false;
        // The longest average reaches back 19 bars, so including 20 earlier ones keeps the average
        // lines within the price scale.
        for (int i = std::max(0, m_nFirst - 20); i <= last; ++i)
        {
            const tagDAYBAR& b = m_bars[i];
            for (uint32_t v : {b.nOpen, b.nHigh, b.nLow, b.nClose})
            {
                // The first value sets both ends; starting from 0 alone would hold the minimum at
                // 0.
                if (!any || v > m_nMax)
                    m_nMax = v;
                if (!any || v < m_nMin)
                    m_nMin = v;
                any = true;
            }
        }
        for (int i = m_nFirst; i <= last; ++i)
            m_nMaxVolume = std::max(m_nMaxVolume, m_bars[i].nVolume);
        // Added in 64 bits so that the sum of two large prices can't wrap.
        const uint32_t mid = (uint32_t)(((uint64_t)m_nMin + m_nMax) / 2);
        const uint32_t half = std::max(m_nMax - mid, mid - m_nMin);
        // A flat series is spread to 10 % of its middle either side.
        if (mid > 0 && (double)half / (double)mid < 0.1)
        {
            // For 10000 to 10400 the middle is 10200 and the half span 200, about 2 %, so the
            // scale becomes 9180 to 11220.
            m_nMin = (uint32_t)(mid * 0.9);
            m_nMax = (uint32_t)(mid * 1.1);
        }
    }
    m_bLaidOut = TRUE;
}

int CDayChartWnd::PriceY(uint32_t value) const
{
    // The span is at least 1 to avoid dividing by zero. On a scale of 9180 to 11220 in a pane 204
    // high, 10200 lies 102 pixels above the bottom.
    const double span = m_nMax > m_nMin ? (double)(m_nMax - m_nMin) : 1.0;
    return m_rcPrice.bottom - (int)(((double)value - (double)m_nMin) * m_rcPrice.Height() / span);
}

int CDayChartWnd::VolumeY(int volume) const
{
    // Volumes are scaled in hundreds, and the top is at least 1 so that small or zero volumes
    // don't divide by zero. With a largest volume of 5000, a bar of 2500 is 25 / 50, half the
    // pane.
    const int top = std::max(1, m_nMaxVolume / 100);
    return m_rcVolume.bottom - (int)((long long)(volume / 100) * m_rcVolume.Height() / top);
}

CString CDayChartWnd::FormatPrice(uint32_t value) const
{
    CString text;
    // Back from thousandths: 12340 is formatted as 12.34.
    text.Format(m_szPriceFormat, value * 0.001);
    return text;
}

// The mean close of the n bars ending at bar i. The caller must make sure that i is at least n -
// 1, or the loop would read before the first bar.
double CDayChartWnd::Average(int i, int n) const
{
    double sum = 0;
    for (int k = i - n + 1; k <= i; ++k)
        sum += m_bars[k].nClose;
    return sum / n;
}

void CDayChartWnd::DrawPicture(CDC& dc, const CRect& client)
{
    // The layout is always renewed here, so the picture and the positions used by the cursor and
    // the mouse agree.
    Layout(dc, client);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.FillSolidRect(&client, 0);
    dc.SetBkMode(TRANSPARENT);

    CBrush green(kGreen);
    dc.FrameRect(&m_rcChart, &green);
    dc.FrameRect(&m_rcPrice, &green);
    CPen dotted(PS_DOT, 1, kRed);
    CPen* oldPen = dc.SelectObject(&dotted);
    // Dotted lines at one and two thirds of each pane, the same heights at which the labels below
    // begin.
    for (int i = 1; i <= 2; ++i)
    {
        int y = m_rcPrice.top + m_rcPrice.Height() * i / 3;
        dc.MoveTo(m_rcPrice.left, y);
        dc.LineTo(m_rcPrice.right, y);
        if (m_nVolumePane)
        {
            y = m_rcVolume.top + m_rcVolume.Height() * i / 3;
            dc.MoveTo(m_rcVolume.left, y);
            dc.LineTo(m_rcVolume.right, y);
        }
    }
    const int count = GetCount();
    if (count > 0)
    {
        dc.SetTextColor(kWhite);
        const int x = m_rcChart.right + 2;
        const int h = m_nHeaderHeight;
        for (int i = 0; i < 3; ++i)
        {
            int y = m_rcPrice.top + m_rcPrice.Height() * i / 3;
            // On a scale of 9180 to 11220 the three labels are 11220, 10540 and 9860; the minimum
            // is written separately at the bottom.
            uint32_t v = m_nMax - (uint32_t)((uint64_t)i * (m_nMax - m_nMin) / 3);
            DrawLine(dc, FormatPrice(v), CRect(x, y, client.right, y + h), DT_LEFT | DT_SINGLELINE);
        }
        DrawLine(dc, FormatPrice(m_nMin), CRect(x, m_rcPrice.bottom - h, client.right, m_rcPrice.bottom),
                 DT_LEFT | DT_SINGLELINE);
        if (m_nVolumePane)
            for (int i = 0; i < 3; ++i)
            {
                int y = m_rcVolume.top + m_rcVolume.Height() * i / 3;
                CString t;
                // Labels are in hundreds, like the scale in VolumeY.
                t.Format("%d", (m_nMaxVolume - i * m_nMaxVolume / 3) / 100);
                DrawLine(dc, t, CRect(x, y, client.right, y + h), DT_LEFT | DT_SINGLELINE);
            }

        const int w = m_nCandleWidth;
        const int last = std::min(count - 1, m_nFirst + m_nVisible - 1);
        CPen red(PS_SOLID, 1, kRed), cyan(PS_SOLID, 1, kCyan);
        CBrush black(0), cyanBrush(kCyan);
        for (int i = m_nFirst; i <= last; ++i)
        {
            const tagDAYBAR& b = m_bars[i];
            const int n = i - m_nFirst;
            const bool up = Rising(b);
            // Rising bars are red outlines filled with black; the others are solid cyan.
            dc.SelectObject(up ? &red : &cyan);
            CBrush* oldBrush = dc.SelectObject(up ? &black : &cyanBrush);
            // With a width of 6 the first candle has its wick at x = 3 and its body between 1 and
            // 5, which leaves a gap to the next one.
            const int cx = n * w + w / 2;
            dc.MoveTo(cx, PriceY(b.nHigh));
            dc.LineTo(cx, PriceY(b.nLow));
            // With no body to fill, a dash marks the price.
            if (b.nOpen == b.nClose)
            {
                dc.MoveTo(n * w + 1, PriceY(b.nOpen));
                dc.LineTo((n + 1) * w - 1, PriceY(b.nOpen));
            }
            else
            {
                int top = PriceY(std::max(b.nOpen, b.nClose)), bottom = PriceY(std::min(b.nOpen, b.nClose));
                // Rectangle leaves out its bottom edge, hence the extra pixel.
                dc.Rectangle(n * w + 1, top, (n + 1) * w - 1, bottom + 1);
            }
            if (m_nVolumePane)
                dc.Rectangle(n * w + 1, VolumeY(b.nVolume), (n + 1) * w - 1, m_rcVolume.bottom);
            // The local brushes must not remain selected when they are destroyed.
            dc.SelectObject(oldBrush);
        }
        const struct
        {
            int n;
            COLORREF colour;
        } averages[] = {{5, kYellow}, {10, kPink}, {20, kCyan}};
        for (const auto& a : averages)
        {
            // Too few bars for even one point of this average.
            if (count < a.n)
                continue;
            CPen pen(PS_SOLID, 1, a.colour);
            dc.SelectObject(&pen);
            bool started = false;
            // The first point is the first bar with enough history, index 4 for the average of 5,
            // or the first visible bar if that is later.
            for (int i = std::max(a.n - 1, m_nFirst); i <= last; ++i)
            {
                int x2 = (i - m_nFirst) * w + w / 2;
                int y2 = PriceY((uint32_t)Average(i, a.n));
                if (!started)
                    dc.MoveTo(x2, y2);
                else
                    dc.LineTo(x2, y2);
                started = true;
            }
            // The pen dies at the end of this pass, so one that lives longer is selected in its
            // place.
            dc.SelectObject(&dotted);
        }
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}

void CDayChartWnd::DrawCursorInfo(CDC& dc, const CRect& client)
{
    // No cursor, or one beyond the bars, draws nothing.
    if (m_nCursor < 0 || m_nCursor >= GetCount())
        return;
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const tagDAYBAR& b = m_bars[m_nCursor];
    const int w = m_nCandleWidth;
    // The same centre as in DrawPicture, so the line runs through the candle's wick.
    const int cx = (m_nCursor - m_nFirst) * w + w / 2;
    CPen white(PS_SOLID, 1, kWhite);
    CPen* oldPen = dc.SelectObject(&white);
    dc.MoveTo(cx, client.top);
    dc.LineTo(cx, client.bottom);
    dc.SelectObject(oldPen);

    const int h = m_nHeaderHeight;
    CRect column(m_rcChart.right + 1, client.top + 1, client.right, client.bottom);
    // Each price is coloured against the mean of the bar's four prices. For 10000, 10400, 9900 and
    // 10300 the mean is 10150, so open and low are green, high and close red.
    const uint32_t mean = (uint32_t)(((uint64_t)b.nOpen + b.nHigh + b.nLow + b.nClose) / 4);
    int y = column.top;
    for (const char* f = GetDayChartInfoFields(); *f; ++f)
    {
        // Other characters are passed over without taking up space in the column.
        if (*f < '0' || *f > '6')
            continue;
        const int digit = *f - '0';
        dc.SetTextColor(kCyan);
        DrawLine(dc, kInfoCaptions[digit], CRect(column.left, y, column.right, y + h), DT_LEFT | DT_SINGLELINE);
        CString value;
        COLORREF colour = kWhite;
        switch (digit)
        {
        case 0:
            value.Format("%d", b.nDate);
            break;
        case 5:
            value.Format("%d", b.nAmount);
            colour = kYellow;
            break;
        case 6:
            value.Format("%d", b.nVolume);
            colour = kYellow;
            break;
        default:
        {
            const uint32_t v = digit == 1 ? b.nOpen : digit == 2 ? b.nHigh : digit == 3 ? b.nLow : b.nClose;
            value = FormatPrice(v);
            colour = v == mean ? kWhite : v > mean ? kRed : kGreen;
            break;
        }
        }
        dc.SetTextColor(colour);
        DrawLine(dc, value, CRect(column.left, y + h, column.right, y + 2 * h), DT_RIGHT | DT_SINGLELINE);
        // A field takes two lines, the caption on the left and its value below on the right.
        y += 2 * h;
    }

    const struct
    {
        int n;
        COLORREF colour;
    } averages[] = {{5, kYellow}, {10, kPink}, {20, kCyan}};
    int x = m_rcChart.left + 1;
    for (const auto& a : averages)
    {
        // The average is left out where the cursor bar has too little history; Average relies on
        // this.
        if (m_nCursor < a.n - 1)
            continue;
        CString text;
        text.Format(" %dPMA ", a.n);
        text += FormatPrice((uint32_t)Average(m_nCursor, a.n));
        dc.SetTextColor(a.colour);
        DrawLine(dc, text, CRect(x, m_rcChart.top, m_rcChart.right, m_rcChart.top + h), DT_LEFT | DT_SINGLELINE);
        // The next label starts where this one ends.
        x += dc.GetTextExtent(text).cx;
    }
    dc.SelectObject(oldFont);
}

void CDayChartWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (m_nDirty & 1)
    {
        m_nDirty &= ~1u;
        // Freeing the picture is what makes the test below build a new one.
        FreePicture();
    }
    if (!m_memDC.m_hDC)
    {
        m_memDC.CreateCompatibleDC(&paint);
        // At least one pixel each way, even for an empty client area.
        m_bitmap.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
        // The bitmap that comes back is kept for FreePicture to restore.
        m_pOldBitmap = m_memDC.SelectObject(&m_bitmap);
        DrawPicture(m_memDC, client);
    }
    // Copying the chart part on every paint also wipes out the previous cursor line.
    paint.BitBlt(0, 0, m_rcChart.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
    if (m_nCursor < 0)
        paint.BitBlt(m_rcChart.right, 0, client.right - m_rcChart.right, client.Height(), &m_memDC,
                     m_rcChart.right, 0, SRCCOPY);
    else
    {
        // The price labels give way to the cursor's figures, so the column is blacked out first.
        paint.FillSolidRect(m_rcChart.right, 0, client.right - m_rcChart.right, client.Height(), 0);
        DrawCursorInfo(paint, client);
    }
}

// Keys and clicks can arrive before the next paint, and they depend on the first bar, the visible
// count and the pane edges.
void CDayChartWnd::EnsureLayout()
{
    if (m_bLaidOut || !m_hWnd)
        return;
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    Layout(dc, client);
}

BOOL CDayChartWnd::OnKey(UINT key)
{
    const int count = GetCount();
    if (count == 0)
        return FALSE;
    EnsureLayout();
    switch (key)
    {
    case VK_UP:
        // Widths change in steps of 2: 10 still grows to 12, and 12 stays.
        if (m_nCandleWidth <= 10)
            m_nCandleWidth += 2;
        MarkDirty();
        m_bLaidOut = FALSE;
        break;
    case VK_DOWN:
        // A width of 4 shrinks to 2, and 2 stays.
        if (m_nCandleWidth >= 4)
            m_nCandleWidth -= 2;
        MarkDirty();
        m_bLaidOut = FALSE;
        break;
    case VK_LEFT:
        // The first press puts the cursor on the last visible bar.
        if (m_nCursor < 0)
            m_nCursor = std::min(m_nFirst + m_nVisible - 1, count - 1);
        else if (m_nCursor > m_nFirst)
            --m_nCursor;
        else if (m_nFirst > 0)
        {
            // At the left edge the view scrolls by one bar and the cursor goes with it, staying on
            // the leftmost candle. Only this step needs a new picture.
            --m_nFirst;
            --m_nCursor;
            MarkDirty();
        }
        break;
    case VK_RIGHT:
        if (m_nCursor < 0)
            m_nCursor = m_nFirst;
        else if (m_nCursor < count - 1)
        {
            ++m_nCursor;
            // Past the right edge the view moves on by one bar, which keeps the cursor on the last
            // visible candle.
            if (m_nCursor >= m_nFirst + m_nVisible)
            {
                ++m_nFirst;
                MarkDirty();
            }
        }
        break;
    default:
        return FALSE;
    }
    // A scrolled view has other visible bars and so other price and volume scales.
    if (IsDirty())
        m_bLaidOut = FALSE;
    Invalidate(FALSE);
    // TRUE tells WindowProc that the key was used up; other keys go on to the base class.
    return TRUE;
}

void CDayChartWnd::OnLeftButton(CPoint point)
{
    SetFocus();
    EnsureLayout();
    if (point.x < m_rcChart.right)
    {
        // With a candle width of 6 and a first bar of 149, a click at x = 20 picks bar 3 + 149 =
        // 152.
        int bar = point.x / std::max(1, m_nCandleWidth) + m_nFirst;
        // A click on empty space to the right of the last bar leaves the cursor where it was.
        if (bar >= 0 && bar < GetCount() && bar < m_nFirst + m_nVisible)
            m_nCursor = bar;
    }
    else
        m_nCursor = -1;
    Invalidate(FALSE);
}

LRESULT CDayChartWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // OnPaint covers the whole client area, so erasing first would only cause flicker.
        return TRUE;
    case WM_GETDLGCODE:
        // Without this a dialog would keep the arrow keys for moving between its controls.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (OnKey((UINT)wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        // The casts keep the sign of the coordinates, which may be negative while the mouse is
        // captured.
        OnLeftButton(CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
        return 0;
    case WM_SIZE:
        // The bitmap has the old client size, so it must be built again.
        MarkDirty();
        m_bLaidOut = FALSE;
        Invalidate(FALSE);
        break;
    case WM_DESTROY:
        FreePicture();
        m_bars.clear();
        m_bars.shrink_to_fit();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
