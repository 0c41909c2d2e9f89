// CDayChartWnd: the day chart page's own candle chart. It keeps the bars
// as 40-byte records and paints candles, the 5, 10 and 20-bar averages of
// the close, a volume pane, the scales and, for a chosen bar, an
// information column; the picture is drawn once into an off-screen bitmap
// and rebuilt only when marked dirty. UI thread only: the page hands it
// the bars its loader fetched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Afx.h"

struct tagDAYBAR
{
    int32_t nDate;   // YYYYMMDD (651)
    uint32_t nOpen;  // price x 1000, truncated (587)
    uint32_t nHigh;  // (707)
    uint32_t nLow;   // (704)
    uint32_t nClose; // (729); the open when the close is 0
    int32_t nAmount; // (524)
    int32_t nVolume; // (528)
    int32_t reserved[3];
};
static_assert(sizeof(tagDAYBAR) == 40, "a day bar is 40 bytes");

// The fields of the information column (the extended profile's KLINE DAY,
// at most 31 characters; null leaves it empty, empty means "0123465").
void SetDayChartInfoFields(const char* text);
const char* GetDayChartInfoFields();

class CDayChartWnd : public CWnd
{
public:
    CDayChartWnd();
    ~CDayChartWnd() override;

    // Replaces every bar by length / 40 records (none for null or fewer
    // than 40 bytes); first visible and cursor reset.
    void SetBars(const void* bytes, int length);
    // Appends length / 40 records (ignored for null or fewer than 40).
    void AppendBars(const void* bytes, int length);

    int GetCount() const { return (int)m_bars.size(); }
    const tagDAYBAR* GetBar(int i) const { return i >= 0 && i < GetCount() ? &m_bars[i] : nullptr; }
    int GetFirst() const { return m_nFirst; }
    int GetCursor() const { return m_nCursor; }
    int GetVisibleCount() const { return m_nVisible; }
    int GetCandleWidth() const { return m_nCandleWidth; }
    BOOL IsDirty() const { return (m_nDirty & 1) != 0; }
    // The price range of the last layout (price x 1000) and the largest
    // visible volume.
    uint32_t GetRangeMin() const { return m_nMin; }
    uint32_t GetRangeMax() const { return m_nMax; }
    int GetMaxVolume() const { return m_nMaxVolume; }

    // Lays out for a client size with the DC's font metrics: visible count,
    // first visible bar, cursor, the panes and the price range.
    void Layout(CDC& dc, const CRect& client);
    // Draws the picture (frames, grid lines, scales, candles, averages and
    // volume) into the DC, laid out for the client size.
    void DrawPicture(CDC& dc, const CRect& client);
    // Draws the cursor line, the information column and the averages'
    // header over the picture.
    void DrawCursorInfo(CDC& dc, const CRect& client);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    BOOL OnKey(UINT key);
    void OnLeftButton(CPoint point);
    void MarkDirty() { m_nDirty |= 1; }
    void FreePicture();
    void EnsureLayout();
    int PriceY(uint32_t value) const;
    int VolumeY(int volume) const;
    CString FormatPrice(uint32_t value) const;
    // The average close of the n bars ending at i (x 1000).
    double Average(int i, int n) const;

    CFont m_font;
    std::vector<tagDAYBAR> m_bars;
    int m_nVisible = 0;
    int m_nFirst = -1;
    int m_nCursor = -1;
    CDC m_memDC;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    int m_nColumnWidth = 0;
    int m_nHeaderHeight = 0;
    int m_nCandleWidth = 7;
    int m_nVolumePane = 1;
    int m_nDecimals = 2;
    char m_szPriceFormat[8] = "%.2f";
    DWORD m_nDirty = 1;

    CRect m_rcChart, m_rcPrice, m_rcVolume;
    uint32_t m_nMin = 0, m_nMax = 0;
    int m_nMaxVolume = 0;
    BOOL m_bLaidOut = FALSE;
};
