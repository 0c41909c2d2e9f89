#include "controls/SecurityCode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

BEGIN_MESSAGE_MAP(CSecurityCode, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSecurityCode::CSecurityCode()
    // The tick count as the original seeds it, mixed with the object's
    // address so that two captchas made in one millisecond differ.
    : m_random(GetTickCount() ^ (DWORD)(reinterpret_cast<ULONG_PTR>(this) >> 4))
{
}

CSecurityCode::~CSecurityCode()
{
    ReleasePicture();
}

int CSecurityCode::NextRandom()
{
    m_random = m_random * 1103515245u + 12345u;
    return (int)((m_random >> 16) & 0x7FFF);
}

COLORREF CSecurityCode::Jitter(COLORREF base)
{
    int c[3] = {GetBValue(base), GetGValue(base), GetRValue(base)};
    for (int& v : c)
    {
        int m = v > 16 ? v : 16;
        v = (v + NextRandom() % m) % 255;
    }
    return RGB(c[2], c[1], c[0]);
}

char* CSecurityCode::GetRandString(char* buffer, int length, UINT charSets)
{
    if (!buffer)
        return buffer;
    if (length < 1)
        length = 5;
    if (!(charSets & (kDigits | kUpper | kLower)))
        charSets = kUpper | kLower;
    std::string alphabet;
    if (charSets & kDigits)
        alphabet += "0123456789";
    if (charSets & kUpper)
        alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (charSets & kLower)
        alphabet += "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < length; i++)
        buffer[i] = alphabet[(size_t)NextRandom() % alphabet.size()];
    buffer[length] = 0;
    return buffer;
}

void CSecurityCode::SetSecurityText(int length, UINT charSets, HBITMAP background)
{
    if (length < 1 || length > 31)
        length = 5;
    char buf[32];
    GetRandString(buf, length, charSets);
    BuildPicture(buf, background);
}

void CSecurityCode::SetSecurityText(const char* text, HBITMAP background)
{
    char buf[8];
    if (!text)
        text = GetRandString(buf, 5, kUpper | kLower);
    BuildPicture(text, background);
}

int CSecurityCode::CheckSecurityText(const char* input, int caseSensitive)
{
    if (!input || m_text.IsEmpty())
        return 0;
    if (caseSensitive)
        return std::strcmp(m_text, input) == 0 ? 1 : 0;
    return m_text.CompareNoCase(input) == 0 ? 1 : 0;
}

void CSecurityCode::ReleasePicture()
{
    if (m_hDisplayDC)
    {
        SelectObject(m_hDisplayDC, m_hOldBitmap);
        DeleteDC(m_hDisplayDC);
    }
    if (m_hDisplayBitmap)
        DeleteObject(m_hDisplayBitmap);
    m_hDisplayDC = nullptr;
    m_hDisplayBitmap = nullptr;
    m_hOldBitmap = nullptr;
}

void CSecurityCode::BuildPicture(const char* text, HBITMAP background)
{
    ReleasePicture();
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HDC parentDC = parent ? ::GetDC(parent) : nullptr;
    if (!parentDC)
        return; // no picture; the previous text stays
    RECT rc;
    GetClientRect(&rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // An empty client area has nothing to draw in (and nothing to take the
    // noise positions modulo): the text is kept, no picture is made.
    if (width <= 0 || height <= 0)
    {
        ::ReleaseDC(parent, parentDC);
        m_text = text;
        Invalidate(TRUE);
        return;
    }
    m_hDisplayDC = CreateCompatibleDC(parentDC);
    m_hDisplayBitmap = CreateCompatibleBitmap(parentDC, width, height);
    m_hOldBitmap = SelectObject(m_hDisplayDC, m_hDisplayBitmap);
    HDC glyphDC = CreateCompatibleDC(parentDC);
    HBITMAP glyphBitmap = CreateCompatibleBitmap(parentDC, width, height);
    ::ReleaseDC(parent, parentDC);
    m_text = text;
    HDC dc = m_hDisplayDC;

    HBRUSH brush = background ? CreatePatternBrush(background) : nullptr;
    if (!brush)
        brush = CreateSolidBrush(RGB(0, 32, 64));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);

    for (int k = 0; k < 3; k++)
    {
        POINT pts[4];
        for (int p = 0; p < 4; p++)
        {
            pts[p].x = (NextRandom() + k) % width + rc.left;
            pts[p].y = (NextRandom() + p) % height + rc.top;
        }
        HPEN pen = CreatePen(PS_SOLID, 2, Jitter(RGB(127, 127, 255)));
        HGDIOBJ old = SelectObject(dc, pen);
        PolyBezier(dc, pts, 4);
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    int len = (int)std::strlen(text);
    if (len > 0)
    {
        HGDIOBJ oldGlyph = SelectObject(glyphDC, glyphBitmap);
        RECT all{0, 0, width, height};
        FillRect(glyphDC, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetBkMode(glyphDC, TRANSPARENT);
        // Each character's colour and tilt, drawn from the generator in turn.
        struct Glyph
        {
            int offset, bytes;
            COLORREF color;
            int tilt;
        };
        std::vector<Glyph> glyphs;
        for (int i = 0; i < len;)
        {
            // A double-byte character is drawn whole.
            int n = ((unsigned char)text[i] >= 0x81 && i + 1 < len) ? 2 : 1;
            COLORREF color = Jitter(RGB(127, 127, 255));
            int e = (2 - NextRandom() % 5) * 100;
            glyphs.push_back({i, n, color, e});
            i += n;
        }
        // Lays the characters out from x = pad in characters of the given
        // height, drawing them (from y = top) when asked; gives the width
        // taken, and how far a tilted character's corner rises above its
        // top and drops below its foot.
        const int pad = 2;
        auto layOut = [&](int fontHeight, int top, bool draw, int* textHeight, int* rise, int* drop)
        {
            int x = pad;
            *textHeight = *rise = *drop = 0;
            for (const Glyph& g : glyphs)
            {
                HFONT font = CreateFont(-fontHeight, 0, g.tilt, g.tilt, 700, 0, 0, 0, ANSI_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH, "Arial");
                HGDIOBJ oldFont = SelectObject(glyphDC, font);
                SIZE size{};
                GetTextExtentPoint32(glyphDC, text + g.offset, g.bytes, &size);
                const double slope = std::sin(std::abs(g.tilt) * 0.0017453277777777778);
                int shift = (int)(size.cy * slope);
                // Turned anticlockwise the character's far end rises above
                // the line's top, turned clockwise it drops.
                int corner = (int)std::ceil(size.cx * slope);
                if (g.tilt > 0 && corner > *rise)
                    *rise = corner;
                if (g.tilt < 0 && corner > *drop)
                    *drop = corner;
                if (g.tilt < 0)
                    x += shift;
                if (draw)
                {
                    SetTextColor(glyphDC, g.color);
                    TextOut(glyphDC, x, top, text + g.offset, g.bytes);
                }
                if (g.tilt > 0)
                    x += shift;
                x += size.cx;
                if (size.cy > *textHeight)
                    *textHeight = size.cy;
                SelectObject(glyphDC, oldFont);
                DeleteObject(font);
            }
            return x + pad;
        };
        // Characters 30 pixels high, smaller when the text would not fit the
        // picture: every character stays whole inside it.
        int fontHeight = 30, textHeight = 0, rise = 0, drop = 0;
        int x = layOut(fontHeight, 0, false, &textHeight, &rise, &drop);
        while (fontHeight > 6 && (x > width || rise + textHeight + drop > height))
        {
            fontHeight--;
            x = layOut(fontHeight, 0, false, &textHeight, &rise, &drop);
        }
        x = layOut(fontHeight, rise, true, &textHeight, &rise, &drop);
        const int glyphHeight = rise + textHeight + drop;
        // OR the glyphs onto the picture: they brighten what lies under them.
        BitBlt(dc, rc.left + (width - x) / 2, rc.top + (height - glyphHeight) / 2, x, glyphHeight,
               glyphDC, 0, 0, SRCPAINT);
        SelectObject(glyphDC, oldGlyph);
    }
    DeleteDC(glyphDC);
    DeleteObject(glyphBitmap);
    Invalidate(TRUE);
}

void CSecurityCode::OnPaint()
{
    CPaintDC dc(this);
    if (!m_hDisplayDC)
        return;
    RECT rc;
    GetClientRect(&rc);
    ::BitBlt(dc.GetSafeHdc(), 0, 0, rc.right - rc.left, rc.bottom - rc.top, m_hDisplayDC, 0, 0,
             SRCCOPY);
}

BOOL CSecurityCode::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CSecurityCode::OnDestroy()
{
    CWnd::OnDestroy();
    ReleasePicture();
}
