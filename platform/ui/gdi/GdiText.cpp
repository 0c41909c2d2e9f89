// Text output and measurement in the DC's font: TextOut, ExtTextOut,
// DrawText with its layout flags, extents and metrics. Narrow text is GBK.
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/core/CString.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// Fonts are measured against a tiny image, not the screen, so the metrics follow the resolution of
// an image paint device. The static lives as long as the program.
static const QImage& MetricsDevice()
{
    static QImage dev(1, 1, QImage::Format_ARGB32_Premultiplied);
    return dev;
}

static QFont DcFont(DC* d)
{
    // Works on a copy, so the DC's extra character spacing does not leak into the font object
    // itself.
    QFont f = CurrentFont(d)->qfont;
    if (d && d->st.charExtra)
        f.setLetterSpacing(QFont::AbsoluteSpacing, d->st.charExtra);
    return f;
}

// The font of a DC with its measurements, taken once per call. Members are initialised in
// declaration order, and each relies on the ones before it: fm on font, the heights on fm.
// Reordering the fields would read uninitialised values.
struct Metrics
{
    QFont font;
    QFontMetrics fm;
    // height leaves out the leading; DrawText adds that itself under DT_EXTERNALLEADING.
    int ascent, descent, height;
    explicit Metrics(DC* d)
        : font(DcFont(d)), fm(font, const_cast<QImage*>(&MetricsDevice())), ascent(fm.ascent()),
          descent(fm.descent()), height(fm.ascent() + fm.descent())
    {
    }
    int Width(const QString& s) const { return s.isEmpty() ? 0 : fm.horizontalAdvance(s); }
};

// Removes the mnemonic marks: "&&" becomes one "&", and a single "&" vanishes and marks the next
// character. "&File && &Edit" gives "File & Edit" with underline 7, because the last mark wins.
// The index counts in the stripped text and is -1 without a mark; a lone "&" at the end is dropped
// without one.
QString StripPrefix(const QString& s, int* underline)
{
    QString out;
    int ul = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
                continue;
            }
            if (i + 1 < s.size())
                ul = (int)out.size();
            continue;
        }
        out += s[i];
    }
    if (underline)
        *underline = ul;
    return out;
}

// Glyphs at (x, baseline); a printer DC keeps them as text for its page.
static void Glyphs(DC* d, QPainter& p, int x, int baseline, const QString& s)
{
    if (!(d && d->print && PrinterText(d, p, x, baseline, s)))
        p.drawText(x, baseline, s);
}

// Draws the text, then a one pixel bar under the marked character, placed by measuring the text
// before it. An index of -1 or past the end draws no bar. Without d the printer path in Glyphs is
// skipped.
static void DrawRun(QPainter& p, const Metrics& m, int x, int baseline, const QString& s, int underline,
                    DC* d = nullptr)
{
    Glyphs(d, p, x, baseline, s);
    if (underline >= 0 && underline < s.size()) {
        int ux = x + m.Width(s.left(underline));
        int uw = m.Width(s.mid(underline, 1));
        // At least one pixel below the baseline, even when the descent is too small to halve.
        int uy = baseline + std::max(1, m.descent / 2);
        p.fillRect(QRect(ux, uy, uw, 1), p.pen().color());
    }
}

QImage RenderText(DC* dc, const QString& text, int underline, QRgb color)
{
    Metrics m(dc);
    // An image of zero width or height is null in Qt and cannot be painted on, so empty text still
    // gets a one pixel column.
    int w = std::max(1, m.Width(text)), h = std::max(1, m.height);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; zero makes it fully transparent around the glyphs.
    img.fill(0);
    QPainter p(&img);
    p.setFont(m.font);
    p.setPen(QColor::fromRgb(color));
    DrawRun(p, m, 0, m.ascent, text, underline);
    return img;
}

// Text at logical (x, y) by the DC's alignment; returns the advance.
static int Output(Target& t, int x, int y, const QString& text, UINT options, const RECT* rc, const INT* dx,
                  const std::vector<int>* advances)
{
    DC* d = t.dc;
    Metrics m(d);
    // Given advances replace the font's own widths, for alignment and background as well as for
    // the returned width.
    int width = advances ? 0 : m.Width(text);
    if (advances)
        for (int a : *advances)
            width += a;
    UINT align = d->st.align;
    // With TA_UPDATECP the text starts at the DC's current position and the x and y passed in are
    // ignored.
    QPoint ref = (align & TA_UPDATECP) ? d->st.cur : QPoint(x, y);
    int left = ref.x(), top = ref.y();
    // TA_CENTER contains the TA_RIGHT bit, so the whole mask has to be compared first; otherwise
    // centred text would be taken for right aligned. TA_BASELINE contains TA_BOTTOM in the same
    // way below.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= m.ascent;
    else if (align & TA_BOTTOM)
        top -= m.height;
    (void)dx;
    // Without an image to paint on, the width is still computed and the current position still
    // moves.
    if (t.ok()) {
        QRegion saved = t.clip;
        if (rc && (options & ETO_CLIPPED))
            t.clip &= QRegion(t.Map(*rc));
        QPainter p(t.img);
        // The clip is in image coordinates, so it must be set before the translation to logical
        // ones; set afterwards, it would be shifted by the offset.
        p.setClipRegion(t.clip);
        p.translate(t.offset);
        // ETO_OPAQUE fills the caller's whole rectangle and takes the place of the fill behind the
        // text, so only one of the two runs.
        if (rc && (options & ETO_OPAQUE) && !IsRectEmpty(rc))
            p.fillRect(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top),
                       QColor::fromRgb(ToRgb(PlainColor(nullptr, d->st.bk))));
        else if (d->st.bkMode == OPAQUE && width > 0)
            p.fillRect(QRect(left, top, width, m.height), QColor::fromRgb(ToRgb(PlainColor(nullptr, d->st.bk))));
        p.setFont(m.font);
        p.setPen(QColor::fromRgb(ToRgb(PlainColor(nullptr, d->st.text))));
        Font* f = CurrentFont(d);
        if (f->lf.lfEscapement) {
            // Rotated text turns about its reference point, counter-clockwise.
            p.translate(ref);
            // lfEscapement is in tenths of a degree, and QPainter turns clockwise for positive
            // angles, hence the minus sign: 900 gives a quarter turn counter-clockwise. The two
            // translations keep the reference point fixed.
            p.rotate(-f->lf.lfEscapement / 10.0);
            p.translate(-ref);
        }
        if (advances) {
            // Characters are placed one at a time so that each starts where the advances so far
            // end. One past the end of the list moves by its own width.
            int cx = left;
            for (int i = 0; i < text.size(); ++i) {
                Glyphs(d, p, cx, top + m.ascent, text.mid(i, 1));
                cx += i < (int)advances->size() ? (*advances)[(size_t)i] : m.Width(text.mid(i, 1));
            }
        } else {
            Glyphs(d, p, left, top + m.ascent, text);
        }
        t.clip = saved;
    }
    if (align & TA_UPDATECP)
        d->st.cur = QPoint(ref.x() + width, ref.y());
    return width;
}

// Wrap may break a line before or after such a character, while those below the limit stay joined
// into words up to a blank.
static bool IsWide(QChar c) { return c.unicode() >= 0x2E80; }
} // namespace gdi

using namespace gdi;

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int len)
{
    if (!text && len > 0)
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    // A negative length is taken as zero, not as a request to find the terminator.
    Output(t, x, y, GdiFromGbk(text ? text : "", len < 0 ? 0 : len), 0, nullptr, nullptr, nullptr);
    End(t);
    return TRUE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT len, const INT* dx)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    QString s = GdiFromGbk(text ? text : "", text ? (int)len : 0);
    std::vector<int> adv;
    if (dx && text) {
        // One advance per byte; a double-byte character moves by both.
        for (UINT i = 0; i < len; ++i) {
            // With dx 7 for a lead byte and 5 for its trail byte, the one character advances by
            // 12. A lead byte that ends the text has no partner and counts alone.
            bool lead = IsDBCSLeadByte((BYTE)text[i]) && i + 1 < len;
            adv.push_back(dx[i] + (lead ? dx[i + 1] : 0));
            if (lead)
                ++i;
        }
        // Output pairs advances with characters by index. If the conversion gave a different
        // number of characters, the pairing would slip, so the font's own widths are used instead.
        if ((int)adv.size() != s.size())
            adv.clear();
    }
    Output(t, x, y, s, options, r, dx, adv.empty() ? nullptr : &adv);
    End(t);
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int len, LPSIZE size)
{
    DC* d = GetDC(dc);
    if (!d || !size || len < 0 || (!text && len > 0))
        return FALSE;
    Metrics m(d);
    *size = SIZE{m.Width(GdiFromGbk(text ? text : "", len)), m.height};
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int len, LPSIZE size) { return GetTextExtentPoint32(dc, text, len, size); }

BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int len, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    DC* d = GetDC(dc);
    if (!d || len < 0 || (!text && len > 0))
        return FALSE;
    Metrics m(d);
    int fitted = 0, x = 0;
    // Extents per byte: both bytes of a double-byte character end together.
    for (int i = 0; i < len;) {
        // Steps by whole characters, so the fitted count never ends between the two bytes of one.
        // With widths 8 and 16 and a limit of 20, a single byte followed by a double-byte
        // character gives fit 1 and dx 8, 24, 24.
        int n = IsDBCSLeadByte((BYTE)text[i]) && i + 1 < len ? 2 : 1;
        x += m.Width(GdiFromGbk(text + i, n));
        if (maxExtent < 0 || x <= maxExtent)
            fitted = i + n;
        if (dx)
            for (int k = 0; k < n; ++k)
                dx[i + k] = x;
        i += n;
    }
    if (fit)
        *fit = fitted;
    // The size covers the whole text, including what went past maxExtent.
    if (size)
        *size = SIZE{x, m.height};
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm)
{
    DC* d = GetDC(dc);
    if (!d || !tm)
        return FALSE;
    Metrics m(d);
    Font* f = CurrentFont(d);
    // Clears the structure first, so the fields not set below read as zero.
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = std::max(0, m.height - m.font.pixelSize());
    tm->tmExternalLeading = std::max(0, m.fm.leading());
    // The width of "x" serves as the average; DrawText builds its tab stops on the same measure.
    tm->tmAveCharWidth = m.fm.horizontalAdvance(QChar(u'x'));
    tm->tmMaxCharWidth = m.fm.maxWidth();
    tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20, tm->tmLastChar = 0xFF, tm->tmDefaultChar = 0x1F, tm->tmBreakChar = 0x20;
    tm->tmItalic = f->lf.lfItalic, tm->tmUnderlined = f->lf.lfUnderline, tm->tmStruckOut = f->lf.lfStrikeOut;
    // Equal widths for a narrow and a wide letter are taken to mean a fixed pitch font.
    bool fixed = m.fm.horizontalAdvance(QChar(u'i')) == m.fm.horizontalAdvance(QChar(u'W'));
    // As on the original, the "fixed pitch" bit is set for variable pitch.
    tm->tmPitchAndFamily = (BYTE)((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                  (f->lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = f->lf.lfCharSet;
    return TRUE;
}

int GetTextFace(HDC dc, int size, LPSTR face)
{
    DC* d = GetDC(dc);
    if (!d)
        return 0;
    Font* f = CurrentFont(d);
    // The length is bounded because a face name may fill its array without a terminator.
    int n = (int)strnlen(f->lf.lfFaceName, LF_FACESIZE);
    // The size query counts the terminator, but the copy returns the length without it. For a six
    // letter name a null face gives 7, and a size of 4 copies three letters and returns 3.
    if (!face)
        return n + 1;
    if (size <= 0)
        return 0;
    n = std::min(n, size - 1);
    std::memcpy(face, f->lf.lfFaceName, (size_t)n);
    face[n] = 0;
    return n;
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths)
{
    DC* d = GetDC(dc);
    if (!d || !widths || last < first)
        return FALSE;
    Metrics m(d);
    // Both ends are included, so widths must hold last - first + 1 entries. Each code is converted
    // as a single byte.
    for (UINT c = first; c <= last; ++c) {
        char s[2] = {(char)c, 0};
        widths[c - first] = m.Width(GdiFromGbk(s, 1));
    }
    return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths) { return GetCharWidth32(dc, first, last, widths); }

// ---- DrawText ---------------------------------------------------------------------
namespace
{
struct Line
{
    QString text;
    // Index into text of the character to underline, or -1.
    int underline = -1;
};

// Tab stops count from the start of the line. With tabW 40 a part ending at 50 moves on to 80, and
// one ending exactly at 40 also goes to 80, so a tab has some width even on a stop. With tabW 0
// the string is measured as one run.
int TabbedWidth(const Metrics& m, const QString& s, int tabW)
{
    if (tabW <= 0 || !s.contains(u'\t'))
        return m.Width(s);
    int x = 0;
    const QStringList parts = s.split(u'\t');
    for (int i = 0; i < parts.size(); ++i) {
        x += m.Width(parts[i]);
        if (i + 1 < parts.size())
            x = (x / tabW + 1) * tabW;
    }
    return x;
}

// Greedy word wrap: breaks after blanks and around CJK characters; a word
// wider than the line stays whole, as on the original.
std::vector<std::pair<int, int>> Wrap(const Metrics& m, const QString& para, int width, int tabW)
{
    std::vector<std::pair<int, int>> out;  // start, length within para
    int n = (int)para.size();
    int start = 0;
    while (start < n) {
        int end = start, lastFit = -1;
        int i = start;
        while (i < n) {
            // j marks the end of the next piece: one blank, one wide character, or a run of other
            // characters.
            int j = i;
            if (para[j] == u' ')
                ++j;
            else if (IsWide(para[j]))
                ++j;
            else
                while (j < n && para[j] != u' ' && !IsWide(para[j]))
                    ++j;
            QString candidate = para.mid(start, j - start);
            // Blanks at the end do not count against the width, so a word that just fits is not
            // pushed down by the blank after it.
            while (candidate.endsWith(u' '))
                candidate.chop(1);
            // The first piece is accepted even if too wide. Each pass therefore moves start
            // forward, which is what makes the outer loop end.
            if (TabbedWidth(m, candidate, tabW) <= width || lastFit < 0) {
                lastFit = j;
                i = j;
                if (TabbedWidth(m, candidate, tabW) > width)
                    break;
            } else {
                break;
            }
        }
        end = lastFit < 0 ? n : lastFit;
        int len = end - start;
        int trimmed = len;
        while (trimmed > 0 && para[start + trimmed - 1] == u' ')
            --trimmed;
        out.emplace_back(start, trimmed);
        start = end;
        // An overlong word leaves the loop before the blank after it is read, so that blank is
        // skipped here and the next line starts at its word.
        while (start < n && para[start] == u' ')
            ++start;
    }
    if (out.empty())
        out.emplace_back(0, 0);
    return out;
}

// Cuts one character at a time from the end until the rest plus dots fits, keeping at least one.
// If even that is too wide, the dots alone are returned, whatever their width.
QString Elide(const Metrics& m, const QString& s, int width, int tabW)
{
    if (TabbedWidth(m, s, tabW) <= width)
        return s;
    const QString dots = QStringLiteral("...");
    for (int k = (int)s.size() - 1; k > 0; --k) {
        QString c = s.left(k) + dots;
        if (TabbedWidth(m, c, tabW) <= width)
            return c;
    }
    return dots;
}
} // namespace

int DrawText(HDC dc, LPCSTR text, int len, LPRECT r, UINT fmt)
{
    DC* d = GetDC(dc);
    if (!d || !r || (!text && len != 0))
        return 0;
    Metrics m(d);
    int lineH = m.height + ((fmt & DT_EXTERNALLEADING) ? std::max(0, m.fm.leading()) : 0);
    if (len < 0)
        len = text ? (int)std::strlen(text) : 0;
    if (len == 0) {
        if (fmt & DT_CALCRECT) {
            r->right = r->left;
            r->bottom = (fmt & DT_SINGLELINE) ? r->top + lineH : r->top;
        }
        return (fmt & DT_SINGLELINE) ? lineH : 0;
    }
    QString all = GdiFromGbk(text, len);
    int ul = -1;
    if (!(fmt & DT_NOPREFIX)) {
        // Marks are removed before the text is split, so ul is an index into the whole stripped
        // text and addLine has to convert it for each line.
        all = StripPrefix(all, &ul);
        if (fmt & DT_HIDEPREFIX)
            ul = -1;
    }
    int tabW = 0;
    // Under DT_TABSTOP bits 8 to 15 of fmt give the characters per tab. A count of 4 with an "x" 7
    // wide puts stops every 28 pixels; the default of 8 puts them every 56.
    if (fmt & DT_EXPANDTABS)
        tabW = ((fmt & DT_TABSTOP) ? (int)((fmt >> 8) & 0xFF) : 8) * std::max(1, m.fm.horizontalAdvance(QChar(u'x')));
    // Taken from the rectangle as passed in, before DT_CALCRECT overwrites it: wrapping and
    // ellipses depend on this width.
    int width = r->right - r->left;

    std::vector<Line> lines;
    auto addLine = [&](const QString& para, int base, int start, int n) {
        Line ln;
        ln.text = para.mid(start, n);
        // With ul 7, a paragraph starting at 6 and a line at its beginning, the mark lands on
        // character 1. Lines that do not contain the mark keep -1.
        if (ul >= base + start && ul < base + start + n)
            ln.underline = ul - base - start;
        lines.push_back(ln);
    };
    if (fmt & DT_SINGLELINE) {
        QString one = all;
        one.remove(u'\r');
        one.remove(u'\n');
        Line ln{one, ul};
        lines.push_back(ln);
    } else {
        int base = 0;
        int i = 0, n = (int)all.size();
        // Runs once more when i equals n, so text ending in a line break gets a final empty line
        // that counts towards the height.
        while (i <= n) {
            int j = i;
            while (j < n && all[j] != u'\r' && all[j] != u'\n')
                ++j;
            QString para = all.mid(i, j - i);
            if ((fmt & DT_WORDBREAK) && !para.isEmpty())
                for (auto [s, l] : Wrap(m, para, width, tabW))
                    addLine(para, base + i - base, s, l);
            else
                addLine(para, i, 0, (int)para.size());
            if (j >= n)
                break;
            // A carriage return and line feed pair is one break; either one alone is also a break.
            int skip = (all[j] == u'\r' && j + 1 < n && all[j + 1] == u'\n') ? 2 : 1;
            i = j + skip;
        }
    }
    if (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& ln : lines) {
            QString e = Elide(m, ln.text, width, tabW);
            if (e != ln.text) {
                ln.text = e;
                // A mark that now falls on the dots no longer points at its character, so it is
                // dropped.
                if (ln.underline >= e.size() - 3)
                    ln.underline = -1;
            }
        }
        // Writes the displayed text back through the const pointer, so the caller's buffer must be
        // writable and have room for 4 bytes beyond len. A longer result is not written, and one
        // of exactly len + 4 bytes gets no terminator.
        if ((fmt & DT_MODIFYSTRING) && lines.size() == 1 && text) {
            std::string g = GdiToGbk(lines[0].text);
            if ((int)g.size() <= len + 4) {
                std::memcpy(const_cast<char*>(text), g.data(), g.size());
                if ((int)g.size() <= len + 3)
                    const_cast<char*>(text)[g.size()] = 0;
            }
        }
    }

    int maxW = 0;
    for (const Line& ln : lines)
        maxW = std::max(maxW, TabbedWidth(m, ln.text, tabW));
    int total = lineH * (int)lines.size();
    int y = r->top;
    // Vertical alignment applies to single lines only. A 20 high line in a rectangle from 0 to 30
    // starts at 5 when centred.
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER)
            y = r->top + (r->bottom - r->top - lineH) / 2;
        else if (fmt & DT_BOTTOM)
            y = r->bottom - lineH;
    }
    // Returns before Begin, so measuring draws nothing. Only the right and bottom edges change.
    if (fmt & DT_CALCRECT) {
        r->right = r->left + maxW;
        r->bottom = r->top + total;
        return total;
    }

    Target t = Begin(dc);
    if (t.ok()) {
        QPainter p(t.img);
        // Narrows a local copy, so the target's own clip needs no restoring before End.
        QRegion clip = t.clip;
        if (!(fmt & DT_NOCLIP))
            clip &= QRegion(t.Map(*r));
        p.setClipRegion(clip);
        p.translate(t.offset);
        p.setFont(m.font);
        QColor textColor = QColor::fromRgb(ToRgb(PlainColor(nullptr, d->st.text)));
        QColor bk = QColor::fromRgb(ToRgb(PlainColor(nullptr, d->st.bk)));
        int ly = y;
        for (const Line& ln : lines) {
            int w = TabbedWidth(m, ln.text, tabW);
            int x = r->left;
            if (fmt & DT_CENTER)
                x = r->left + (width - w) / 2;
            else if (fmt & DT_RIGHT)
                x = r->right - w;
            if (d->st.bkMode == OPAQUE && w > 0)
                p.fillRect(QRect(x, ly, w, lineH), bk);
            p.setPen(textColor);
            if (tabW > 0 && ln.text.contains(u'\t')) {
                // Steps through the tabs exactly as TabbedWidth does. The two must agree, or
                // centred and right aligned lines would not match the width they were placed by.
                int cx = 0;
                const QStringList parts = ln.text.split(u'\t');
                for (int i = 0; i < parts.size(); ++i) {
                    Glyphs(d, p, x + cx, ly + m.ascent, parts[i]);
                    cx += m.Width(parts[i]);
                    if (i + 1 < parts.size())
                        cx = (cx / tabW + 1) * tabW;
                }
            } else {
                DrawRun(p, m, x, ly + m.ascent, ln.text, ln.underline, d);
            }
            ly += lineH;
        }
    }
    End(t);
    // Distance from the top of the rectangle to the bottom of the text: an offset of 5 and a
    // height of 20 return 25.
    if (fmt & (DT_VCENTER | DT_BOTTOM))
        return y - r->top + total;
    return total;
}
