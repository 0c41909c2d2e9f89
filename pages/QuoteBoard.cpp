/*
 * Turns one copied quote record into a picture of stacked bands. SetData copies the record and
 * derives the price decimals from its tick; the next WM_PAINT runs Paint on a memory bitmap. Paint
 * works downwards: a Draw method fills one band at the top of the remaining area, closes it with a
 * line and returns its height, which moves the top down for the next. The detail and level rows
 * follow layout texts shared by all boards: bars part the rows, commas the items, and a known
 * field name is replaced by its value. Prices are coloured against the previous close in the same
 * record.
 */
#include "pages/QuoteBoard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "session/SharedHelpers.h"

namespace
{
// A row holds up to four items, two for the left half and two for the right. Names that
// FormatDetailField knows but this default leaves out, such as CJJJ or WTXX, work in a replacement
// layout too.
CString g_strDetailLayout =
    "成交,ZXJ,涨跌,HQZD|幅度,ZDFD,现量,JCJSL|昨收,ZSP,开盘,JKP|最高,ZGJ,最低,ZDJ|总量,CJSL,金额,CJJE|"
    "涨停,ZGBJ,跌停,ZDBJ|基数,JYJS,股本,ZGB";
// The asks run from level 5 down to 1 and the bids from 1 up to 5. Paint draws asks above bids, so
// the two level 1 rows meet in the middle.
CString g_strAskLayout = "卖⑤,MCJG5|卖④,MCJG4|卖③,MCJG3|卖②,MCJG2|卖①,MCJG1";
CString g_strBidLayout = "买①,MRJG1|买②,MRJG2|买③,MRJG3|买④,MRJG4|买⑤,MRJG5";
// Empty until SetMakerQuoteLayout fills them; ChooseLevelLayout then falls back to the plain ask
// or bid layout.
CString g_strMaker1, g_strMaker2, g_strMaker31, g_strMaker32;

// A COLORREF keeps red in its lowest byte: 255 is pure red, 0x00FFFF is red plus green, and 128 is
// a dark red for the lines.
constexpr COLORREF kRed = 255;
constexpr COLORREF kGreen = 65280;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kCyan = 0xFFFF00;
constexpr COLORREF kGrey = 0xC0C0C0;
constexpr COLORREF kLine = 128;

void SetLayout(CString& target, const char* text)
{
    if (text && *text)
        target = text;
}

// A fixed-width text field of the record: at most its width, NUL or not.
CString FieldText(const char* field, size_t width)
{
    // A code of 8 characters fills szCode without a NUL; an unbounded read would run on into
    // szName.
    return CString(field, (int)strnlen(field, width));
}

// Whether the comma list holds the item whole.
bool ListHas(const CString& list, const char* item)
{
    CStringArray items;
    SplitString(list, ",", items);
    for (int i = 0; i < items.GetSize(); ++i)
        if (items[i] == item)
            return true;
    return false;
}

// One line of text (through the DC's own text call, which a recording DC
// sees).
void DrawLine(CDC& dc, const CString& text, CRect r, UINT format)
{
    dc.DrawText((const char*)text, text.GetLength(), &r, format);
}

int CountRows(const CString& layout)
{
    // Rows are counted from the bars alone, so an empty layout still counts as one row and takes
    // up one row's height.
    int n = 1;
    for (int i = 0; i < layout.GetLength(); ++i)
        if (layout[i] == '|')
            ++n;
    return n;
}

// The rows of a layout, each split into its items.
std::vector<CStringArray*> SplitLayout(const CString& layout, std::vector<CStringArray>& store)
{
    CStringArray rows;
    SplitString(layout, "|", rows);
    // The store gets its full size before any pointer into it is taken, since a later resize could
    // move the arrays. The pointers returned are good only while the caller's store lives and
    // keeps its size.
    store.resize(rows.GetSize());
    std::vector<CStringArray*> out;
    for (int i = 0; i < rows.GetSize(); ++i)
    {
        SplitString(rows[i], ",", store[i]);
        out.push_back(&store[i]);
    }
    return out;
}
} // namespace

// The setters change only the text. They repaint nothing, so a board already on screen shows the
// new layout at its next paint.
void SetQuoteDetailLayout(const char* text) { SetLayout(g_strDetailLayout, text); }
void SetQuoteAskLayout(const char* text) { SetLayout(g_strAskLayout, text); }
void SetQuoteBidLayout(const char* text) { SetLayout(g_strBidLayout, text); }

void SetMakerQuoteLayout(int type, const char* text)
{
    switch (type)
    {
    case 1:
        SetLayout(g_strMaker1, text);
        break;
    case 2:
        SetLayout(g_strMaker2, text);
        break;
    case 31:
        SetLayout(g_strMaker31, text);
        break;
    case 32:
        SetLayout(g_strMaker32, text);
        break;
    default:
        break;
    }
}

BEGIN_MESSAGE_MAP(CQuoteBoard, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CQuoteBoard::CQuoteBoard()
{
    // With a zeroed record, a paint before the first SetData shows empty names and zero values.
    std::memset(&m_info, 0, sizeof m_info);
}

CQuoteBoard::~CQuoteBoard() = default;

// Counts how often the tick must be multiplied by 10 to reach 1. A tick of 0.01 gives 0.1, then 1,
// so 2 decimals; 0.0005 gives 4, and 1 still gives 1. Zero, negative or finer ticks run to d = 5
// and fall back to 2.
int CQuoteBoard::DecimalsOfTick(double tick)
{
    int d = 1;
    double x = tick;
    for (;;)
    {
        x *= 10;
        // The limit is a little under 1 because a float tick is inexact: 0.01f times 100 comes out
        // just below 1 and would otherwise count one decimal too many.
        if (x >= 0.9999)
            break;
        ++d;
        if (d >= 5)
            break;
    }
    return (d < 1 || d > 4) ? 2 : d;
}

void CQuoteBoard::SetData(const tagQUOTEBOARDINFO* info)
{
    if (!info)
        return;
    // The board keeps its own copy, so the caller's record may be a local. The decimals are set
    // before the repaint because FormatPrice reads them.
    std::memcpy(&m_info, info, sizeof m_info);
    m_nDecimals = DecimalsOfTick(m_info.fTick);
    if (m_hWnd)
        Invalidate(FALSE);
}

COLORREF CQuoteBoard::PriceColour(double value) const
{
    // Zero stands for no price and stays white; otherwise it would be below the previous close and
    // turn green.
    if (value == 0)
        return kWhite;
    if (value > m_info.fPrevClose)
        return kRed;
    if (value < m_info.fPrevClose)
        return kGreen;
    return kWhite;
}

CString CQuoteBoard::FormatPrice(double value) const
{
    char format[16];
    // Builds the format first: 3 decimals give "%.3f", so 12.5 becomes "12.500".
    std::snprintf(format, sizeof format, "%%.%df", m_nDecimals);
    CString text;
    text.Format(format, value);
    return text;
}

void CQuoteBoard::FormatImbalance(const tagQUOTEBOARDINFO& info, CString& ratio, CString& difference,
                                  COLORREF& colour)
{
    // Ten 32-bit volumes could overflow an int when added, hence the 64-bit sums.
    long long bids = 0, asks = 0;
    for (int i = 5; i < 10; ++i)
    {
        bids += info.nBidVolume[i];
        asks += info.nAskVolume[i];
    }
    // The difference is unsigned and the colour carries its direction. Bids of 300 against asks of
    // 100 give 200 and 200 * 100 / 400 = "50.00%", in red. With no volume on either side the
    // division is skipped and the colour is grey.
    long long diff = bids > asks ? bids - asks : asks - bids;
    if (bids + asks > 0)
        ratio.Format("%.2f%%", (double)diff * 100 / (double)(bids + asks));
    else
        ratio = "0.00";
    difference.Format("%lld", diff);
    colour = bids > asks ? kRed : bids < asks ? kGreen : kGrey;
}

// On FALSE both outputs are left untouched, and DrawDetails then draws the item itself as a label.
// This is how labels and field names share one layout text.
BOOL CQuoteBoard::FormatDetailField(const char* name, CString& text, COLORREF& colour) const
{
    const double last = m_info.fLast, prev = m_info.fPrevClose;
    CString n = name;
    if (n == "ZXJ")
    {
        text = FormatPrice(last);
        colour = PriceColour(last);
    }
    else if (n == "HQZD")
    {
        colour = PriceColour(last);
        // A last price of zero would show the whole previous close as a fall, so it gives a plain
        // zero without an arrow.
        if (last > 0.001)
        {
            const char* arrow = last > prev ? "↑" : last == prev ? "→" : "↓";
            text = CString(arrow) + FormatPrice(std::fabs(last - prev));
        }
        else
            text = FormatPrice(0);
    }
    else if (n == "ZDFD")
    {
        colour = PriceColour(last);
        // The previous close is the divisor and must not be zero. The percentage has no sign, only
        // a colour: 10.50 after 10.00 gives "5.00%".
        if (last > 0.001 && prev > 0.001)
            text.Format("%.2lf", std::fabs(last - prev) * 100 / prev);
        else
            text = "0.00";
        text += "%";
    }
    else if (n == "JCJSL")
    {
        text.Format("%d", m_info.nCurrentVolume);
        colour = kCyan;
    }
    else if (n == "ZSP")
    {
        text = FormatPrice(prev);
        colour = kYellow;
    }
    else if (n == "JKP" || n == "ZGJ" || n == "ZDJ" || n == "ZGBJ" || n == "ZDBJ")
    {
        double v = n == "JKP"    ? m_info.fOpen
                   : n == "ZGJ"  ? m_info.fHigh
                   : n == "ZDJ"  ? m_info.fLow
                   : n == "ZGBJ" ? m_info.fUpperLimit
                                 : m_info.fLowerLimit;
        text = FormatPrice(v);
        colour = PriceColour(v);
    }
    else if (n == "CJSL")
    {
        text.Format("%d", m_info.nVolume);
        colour = kCyan;
    }
    else if (n == "CJJE")
    {
        // Shown in units of ten thousand: 1234567 becomes "123.5万".
        text.Format("%.1f万", m_info.fAmount * 0.0001);
        colour = kYellow;
    }
    else if (n == "JYJS" || n == "WTXX" || n == "WTSX")
    {
        text.Format("%d", n == "JYJS" ? m_info.nUnit : n == "WTXX" ? m_info.nMinQuantity : m_info.nMaxQuantity);
        colour = kYellow;
    }
    else if (n == "ZGB")
    {
        text.Format("%.2f万", m_info.dTotalShares * 0.0001);
        colour = kYellow;
    }
    else if (n == "CJJJ")
    {
        text.Format("%.2f", m_info.fAverage);
        colour = kYellow;
    }
    else
        return FALSE;
    return TRUE;
}

// Picks the layout by whole items of the category list, so "31" does not count as "1". Bids look
// for 1 or 01, then 31; asks for 2 or 02, then 32. The first test decides: a list with both 1 and
// 31 uses the plain bid layout when the layout for type 1 is empty, even if the one for 31 is set.
CString CQuoteBoard::ChooseLevelLayout(BOOL bid) const
{
    CString categories = FieldText(m_info.szCategories, sizeof m_info.szCategories);
    if (bid)
    {
        if (ListHas(categories, "1") || ListHas(categories, "01"))
            return g_strMaker1.IsEmpty() ? g_strBidLayout : g_strMaker1;
        if (ListHas(categories, "31") && !g_strMaker31.IsEmpty())
            return g_strMaker31;
        return g_strBidLayout;
    }
    if (ListHas(categories, "2") || ListHas(categories, "02"))
        return g_strMaker2.IsEmpty() ? g_strAskLayout : g_strMaker2;
    if (ListHas(categories, "32") && !g_strMaker32.IsEmpty())
        return g_strMaker32;
    return g_strAskLayout;
}

// Claims the erase as done: OnPaint covers the whole client area, and erasing first would make it
// flicker.
BOOL CQuoteBoard::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CQuoteBoard::OnSize(UINT, int, int)
{
    Invalidate(FALSE);
}

void CQuoteBoard::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // A window without width or height still gets a bitmap of at least one pixel a side.
    bitmap.CreateCompatibleBitmap(&paint, client.Width() > 0 ? client.Width() : 1,
                                  client.Height() > 0 ? client.Height() : 1);
    CBitmap* old = memory.SelectObject(&bitmap);
    Paint(memory, client);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must leave the DC before its destructor runs, since GDI does not delete a bitmap
    // that is still selected.
    memory.SelectObject(old);
}

void CQuoteBoard::Paint(CDC& dc, const CRect& client)
{
    // The font is created once and kept for later paints.
    if (!m_font.m_hObject)
        m_font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, "System");
    CFont* oldFont = dc.SelectObject(&m_font);
    // Measured once, with the font already selected; all the Draw methods build their row heights
    // from it.
    if (!m_nTextHeight)
        m_nTextHeight = dc.GetTextExtent("字", (int)std::strlen("字")).cy;
    dc.FillSolidRect(&client, 0);
    dc.SetBkMode(TRANSPARENT);
    CPen pen(PS_SOLID, 1, kLine);
    CPen* oldPen = dc.SelectObject(&pen);

    CRect frame = client;
    frame.DeflateRect(1, 1);
    CBrush brush(kLine);
    dc.FrameRect(&frame, &brush);
    CRect area = frame;
    area.DeflateRect(1, 1);

    // The Draw call runs before the top moves, so it still sees the old area. Nothing checks the
    // bottom: bands that do not fit run past it.
    auto stack = [&](int height) {
        area.top += height;
    };
    stack(DrawHeader(dc, area));
    stack(DrawImbalance(dc, area));
    stack(DrawDetails(dc, area));
    // Mode 2 puts levels 1 to 5 in front under their own caption. Base 0 selects array entries 0
    // to 4 and base 5 entries 5 to 9, with the same layouts for both.
    if (m_nMode == 2)
    {
        stack(DrawSection(dc, area, "投资者行情"));
        stack(DrawLevels(dc, area, ChooseLevelLayout(FALSE), 0));
        stack(DrawLevels(dc, area, ChooseLevelLayout(TRUE), 0));
        stack(DrawSection(dc, area, "做市商行情"));
    }
    stack(DrawLevels(dc, area, ChooseLevelLayout(FALSE), 5));
    stack(DrawLevels(dc, area, ChooseLevelLayout(TRUE), 5));
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}

int CQuoteBoard::DrawHeader(CDC& dc, const CRect& area)
{
    const int h = m_nTextHeight;
    CRect row(area.left, area.top, area.right, area.top + h + 4);
    row.DeflateRect(2, 2);
    dc.SetTextColor(kYellow);
    CString name = FieldText(m_info.szName, sizeof m_info.szName);
    DrawLine(dc, name, row, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    dc.SetTextColor(kCyan);
    CString code = FieldText(m_info.szCode, sizeof m_info.szCode);
    DrawLine(dc, code, row, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    dc.MoveTo(area.left, area.top + h + 4);
    dc.LineTo(area.right, area.top + h + 4);
    // The line lies at offset h + 4, so the next band starts one pixel below it.
    return h + 5;
}

int CQuoteBoard::DrawImbalance(CDC& dc, const CRect& area)
{
    const int h = m_nTextHeight;
    CRect row(area.left, area.top, area.right, area.top + h + 4);
    row.DeflateRect(2, 2);
    // Two pixels less for each half leave a gap between them: a row of 200 gives halves of 98 with
    // 4 between. Label and value share one half, aligned to opposite sides.
    const int half = row.Width() / 2 - 2;
    CRect left(row.left, row.top, row.left + half, row.bottom);
    CRect right(row.right - half, row.top, row.right, row.bottom);
    dc.SetTextColor(kGrey);
    DrawLine(dc, CString("委比"), left, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    DrawLine(dc, CString("委差"), right, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    CString ratio, difference;
    COLORREF colour;
    FormatImbalance(m_info, ratio, difference, colour);
    dc.SetTextColor(colour);
    DrawLine(dc, ratio, left, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    DrawLine(dc, difference, right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    dc.MoveTo(area.left, area.top + h + 4);
    dc.LineTo(area.right, area.top + h + 4);
    return h + 5;
}

int CQuoteBoard::DrawDetails(CDC& dc, const CRect& area)
{
    const int h = m_nTextHeight;
    std::vector<CStringArray> store;
    auto rows = SplitLayout(g_strDetailLayout, store);
    int y = area.top + 2;
    for (CStringArray* items : rows)
    {
        CRect row(area.left + 2, y, area.right - 2, y + h);
        const int half = row.Width() / 2 - 2;
        CRect halves[2] = {CRect(row.left, row.top, row.left + half, row.bottom),
                           CRect(row.right - half, row.top, row.right, row.bottom)};
        // Items 0 and 1 go to the left half, 2 and 3 to the right; even ones align left and odd
        // ones right. Further items are ignored, as there is no third half.
        for (int i = 0; i < items->GetSize() && i < 4; ++i)
        {
            CString text;
            COLORREF colour;
            if (!FormatDetailField((*items)[i], text, colour))
            {
                text = (*items)[i];
                colour = kGrey;
            }
            dc.SetTextColor(colour);
            UINT align = (i % 2 == 0) ? DT_LEFT : DT_RIGHT;
            DrawLine(dc, text, halves[i / 2], align | DT_SINGLELINE | DT_VCENTER);
        }
        y += h + 2;
    }
    // Must agree with the row step above. The default's 7 rows at a text height of 12 give 7 * 14
    // + 4 = 102, with the line on the last pixel.
    const int height = CountRows(g_strDetailLayout) * (h + 2) + 4;
    dc.MoveTo(area.left, area.top + height - 1);
    dc.LineTo(area.right, area.top + height - 1);
    return height;
}

int CQuoteBoard::DrawSection(CDC& dc, const CRect& area, const char* caption)
{
    const int h = m_nTextHeight;
    CRect row(area.left, area.top, area.right, area.top + h + 4);
    row.DeflateRect(2, 2);
    dc.SetTextColor(kYellow);
    DrawLine(dc, CString(caption), row, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    dc.MoveTo(area.left, area.top + h + 4);
    dc.LineTo(area.right, area.top + h + 4);
    return h + 5;
}

int CQuoteBoard::DrawLevels(CDC& dc, const CRect& area, const CString& layout, int base)
{
    const int h = m_nTextHeight;
    const int width = (area.Width() - 4) / 2 - 2;
    // The largest volume is taken over both sides, so the ask and bid bars, drawn by separate
    // calls, have the same scale.
    int largest = 0;
    for (int i = base; i < base + 5; ++i)
    {
        if (m_info.nBidVolume[i] > largest)
            largest = m_info.nBidVolume[i];
        if (m_info.nAskVolume[i] > largest)
            largest = m_info.nAskVolume[i];
    }
    // The longest bar takes half the column, or less if the widest volume text needs the room.
    // With a width of 98 the limit is 49, but a text 60 wide cuts it to 38.
    int limit = width / 2;
    CString largestText;
    largestText.Format("%d", largest);
    int room = width - dc.GetTextExtent(largestText).cx;
    if (room < limit)
        limit = room;
    std::vector<CStringArray> store;
    auto rows = SplitLayout(layout, store);
    int y = area.top + 2;
    for (CStringArray* items : rows)
    {
        CRect row(area.left + 2, y, area.right - 2, y + h);
        CRect left(row.left, row.top, row.left + width, row.bottom);
        CRect right(row.right - width, row.top, row.right, row.bottom);
        if (items->GetSize() > 0)
        {
            dc.SetTextColor(kGrey);
            DrawLine(dc, (*items)[0], left, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        }
        // The level stays -1 unless the second item is MRJG or MCJG with a digit from 1 to 5; such
        // a row shows only its label. With base 5, MRJG3 reads bid entry 7. The digit check keeps
        // the index inside the ten entries.
        int level = -1;
        bool bidSide = false;
        if (items->GetSize() > 1)
        {
            CString name = (*items)[1];
            if (name.GetLength() == 5 && name[4] >= '1' && name[4] <= '5')
            {
                CString stem = name.Left(4);
                if (stem == "MRJG")
                    bidSide = true, level = base + (name[4] - '1');
                else if (stem == "MCJG")
                    level = base + (name[4] - '1');
            }
        }
        if (level >= 0)
        {
            double price = bidSide ? m_info.fBidPrice[level] : m_info.fAskPrice[level];
            int volume = bidSide ? m_info.nBidVolume[level] : m_info.nAskVolume[level];
            COLORREF colour = PriceColour(price);
            dc.SetTextColor(colour);
            DrawLine(dc, FormatPrice(price), left, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
            // Also guards the division below, and skips the bar when the text leaves no room.
            if (largest > 0 && volume > 0 && limit > 0)
            {
                CRect bar(right.left + 2, right.top + (h - 6) / 2, 0, right.bottom - (h - 6) / 2);
                // The product is formed in 64 bits because a large volume times the limit could
                // overflow an int. Volume 500 of 1000 with a limit of 49 gives 24 pixels.
                bar.right = bar.left + (int)((long long)volume * limit / largest);
                dc.FillSolidRect(&bar, colour);
            }
            CString v;
            v.Format("%d", volume);
            dc.SetTextColor(kYellow);
            DrawLine(dc, v, right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        }
        y += h + 2;
    }
    // Five rows at a text height of 12 take 70 pixels; the line follows at 74 and the next band at
    // 75.
    const int rowsHeight = CountRows(layout) * (h + 2);
    dc.MoveTo(area.left, area.top + rowsHeight + 4);
    dc.LineTo(area.right, area.top + rowsHeight + 4);
    return rowsHeight + 5;
}
