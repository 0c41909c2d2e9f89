// The edit control ("Edit"): single- and multi-line GBK text with a
// selection, typing (double-byte characters arrive as lead and trail
// WM_CHAR), limit, password character, read-only, modify flag, single-level
// undo, margins, and EN_UPDATE/EN_CHANGE/EN_SETFOCUS/EN_KILLFOCUS/EN_MAXTEXT.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
struct EditState
{
    std::string text;
    int selStart = 0, selEnd = 0; // byte offsets, never inside a double-byte character
    int limit = 30000;
    char password = 0;
    bool modified = false;
    std::string undoText;
    int undoSel = 0;
    bool canUndo = false;
    HFONT font = nullptr;
    int leftMargin = 1, rightMargin = 1;
    unsigned char pendingLead = 0;
    bool focus = false;
    bool tracking = false;
    int anchor = 0;
};
std::unordered_map<HWND, EditState> g_edits;

DWORD Style(HWND h) { return (DWORD)GetWindowLong(h, GWL_STYLE); }

void Notify(HWND h, UINT code)
{
    HWND p = GetParent(h);
    if (p)
        SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), (LPARAM)h);
}

// The start of the character that holds byte i.
int CharStart(const std::string& s, int i)
{
    int p = 0;
    while (p < (int)s.size())
    {
        int n = IsDBCSLeadByte((BYTE)s[(size_t)p]) && p + 1 < (int)s.size() ? 2 : 1;
        if (p + n > i)
            return p;
        p += n;
    }
    return (int)s.size();
}
int NextChar(const std::string& s, int i)
{
    if (i >= (int)s.size())
        return (int)s.size();
    return i + (IsDBCSLeadByte((BYTE)s[(size_t)i]) && i + 1 < (int)s.size() ? 2 : 1);
}
int PrevChar(const std::string& s, int i) { return i <= 0 ? 0 : CharStart(s, i - 1); }

void SaveUndo(EditState& s)
{
    s.undoText = s.text;
    s.undoSel = s.selStart;
    s.canUndo = true;
}

std::string Visible(const EditState& s)
{
    if (!s.password)
        return s.text;
    // One mask character per character, not per byte.
    std::string v;
    for (int i = 0; i < (int)s.text.size(); i = NextChar(s.text, i))
        v.push_back(s.password);
    return v;
}

// Replaces the selection with `in`; FALSE when the limit cut it to nothing.
bool ReplaceSel(HWND h, EditState& s, std::string in, bool notify, bool undoable)
{
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    DWORD st = Style(h);
    if (!(st & ES_MULTILINE))
    {
        // A single line keeps the first line only.
        size_t nl = in.find_first_of("\r\n");
        if (nl != std::string::npos)
            in.resize(nl);
    }
    if (st & ES_UPPERCASE)
        AsciiUpper(in.data());
    else if (st & ES_LOWERCASE)
        AsciiLower(in.data());
    int room = s.limit - ((int)s.text.size() - (b - a));
    bool cut = false;
    if ((int)in.size() > room)
    {
        cut = true;
        int keep = std::max(0, room);
        // Never split a double-byte character.
        keep = CharStart(in, keep) == keep ? keep : CharStart(in, keep);
        in.resize((size_t)keep);
    }
    if (in.empty() && a == b)
    {
        if (cut && notify)
            Notify(h, EN_MAXTEXT);
        return false;
    }
    if (undoable)
        SaveUndo(s);
    s.text.replace((size_t)a, (size_t)(b - a), in);
    s.selStart = s.selEnd = a + (int)in.size();
    s.modified = true;
    if (notify)
    {
        Notify(h, EN_UPDATE);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_CHANGE);
        if (cut)
            Notify(h, EN_MAXTEXT);
    }
    else
        InvalidateRect(h, nullptr, TRUE);
    return true;
}

RECT FormatRect(HWND h, EditState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    rc.left += s.leftMargin;
    rc.right -= s.rightMargin;
    if (!(Style(h) & ES_MULTILINE))
    {
        rc.top += 1;
        rc.bottom -= 1;
    }
    return rc;
}

void Paint(HWND h, HDC dc, EditState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD st = Style(h);
    bool readOnly = (st & ES_READONLY) || !IsWindowEnabled(h);
    HWND parent = GetParent(h);
    HBRUSH bk = (HBRUSH)SendMessage(parent, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)h);
    if (!bk)
        bk = GetSysColorBrush(readOnly ? COLOR_3DFACE : COLOR_WINDOW);
    FillRect(dc, &rc, bk);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT fr = FormatRect(h, s);
    std::string v = Visible(s);
    UINT fmt = DT_NOPREFIX | ((st & ES_MULTILINE) ? (DT_WORDBREAK | DT_EDITCONTROL) : (DT_SINGLELINE | DT_VCENTER));
    if (st & ES_RIGHT)
        fmt |= DT_RIGHT;
    else if (st & ES_CENTER)
        fmt |= DT_CENTER;
    DrawText(dc, v.c_str(), (int)v.size(), &fr, fmt);
    if (s.focus && !(st & ES_MULTILINE))
    {
        // The selection, inverted, and the caret.
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        auto mapPos = [&](int byte) {
            if (!s.password)
                return byte;
            int n = 0;
            for (int i = 0; i < byte; i = NextChar(s.text, i))
                ++n;
            return n;
        };
        SIZE full{}, pa{}, pb{};
        GetTextExtentPoint32(dc, v.c_str(), (int)v.size(), &full);
        GetTextExtentPoint32(dc, v.c_str(), mapPos(a), &pa);
        GetTextExtentPoint32(dc, v.c_str(), mapPos(b), &pb);
        int x0 = fr.left;
        if (st & ES_RIGHT)
            x0 = fr.right - full.cx;
        else if (st & ES_CENTER)
            x0 = fr.left + (fr.right - fr.left - full.cx) / 2;
        int top = fr.top + (fr.bottom - fr.top - full.cy) / 2;
        if (a != b)
        {
            RECT sel{x0 + pa.cx, top, x0 + pb.cx, top + full.cy};
            PatBlt(dc, sel.left, sel.top, sel.right - sel.left, sel.bottom - sel.top, DSTINVERT);
        }
        else
        {
            RECT caret{x0 + pb.cx, top, x0 + pb.cx + 1, top + std::max<LONG>(full.cy, 12)};
            FillRect(dc, &caret, (HBRUSH)GetStockObject(BLACK_BRUSH));
        }
    }
    SelectObject(dc, oldFont);
}

void SetSel(HWND h, EditState& s, int a, int b)
{
    int n = (int)s.text.size();
    if (a < 0)
    {
        // -1 start: no selection, caret where it was.
        s.selStart = s.selEnd = std::min(s.selEnd, n);
    }
    else
    {
        if (b < 0 || b > n)
            b = n;
        a = std::min(a, n);
        s.selStart = CharStart(s.text, a) == a ? a : NextChar(s.text, CharStart(s.text, a));
        s.selEnd = CharStart(s.text, b) == b ? b : NextChar(s.text, CharStart(s.text, b));
    }
    InvalidateRect(h, nullptr, FALSE);
}

void Copy(EditState& s)
{
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    if (a == b || s.password)
        return;
    std::string part = s.text.substr((size_t)a, (size_t)(b - a));
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
    memcpy(GlobalLock(g), part.c_str(), part.size() + 1);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
}

int HitChar(HWND h, EditState& s, int x)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    RECT fr = FormatRect(h, s);
    std::string v = Visible(s);
    SIZE full{};
    GetTextExtentPoint32(dc, v.c_str(), (int)v.size(), &full);
    int x0 = fr.left;
    DWORD st = Style(h);
    if (st & ES_RIGHT)
        x0 = fr.right - full.cx;
    else if (st & ES_CENTER)
        x0 = fr.left + (fr.right - fr.left - full.cx) / 2;
    int best = 0, pos = 0, vis = 0;
    int bestDist = 1 << 30;
    while (true)
    {
        SIZE e{};
        GetTextExtentPoint32(dc, v.c_str(), s.password ? vis : pos, &e);
        int d = std::abs(x0 + e.cx - x);
        if (d < bestDist)
        {
            bestDist = d;
            best = pos;
        }
        if (pos >= (int)s.text.size())
            break;
        pos = NextChar(s.text, pos);
        ++vis;
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return best;
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    EditState& s = g_edits[h];
    DWORD st = Style(h);
    switch (msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = (CREATESTRUCT*)lp;
        s.text = cs->lpszName ? cs->lpszName : "";
        if (cs->style & ES_PASSWORD)
            s.password = '*';
        if (!(cs->style & ES_MULTILINE))
        {
            size_t nl = s.text.find_first_of("\r\n");
            if (nl != std::string::npos)
                s.text.resize(nl);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_NCDESTROY:
        g_edits.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
    {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (st & ES_MULTILINE)
            code |= DLGC_WANTALLKEYS;
        if (lp)
        {
            MSG* m = (MSG*)lp;
            if (m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) && (st & ES_MULTILINE) &&
                !(st & ES_WANTRETURN) && m->wParam == VK_RETURN)
                code &= ~DLGC_WANTALLKEYS;
            if (m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && (st & ES_MULTILINE))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETTEXT:
    {
        std::string t = lp ? (const char*)lp : "";
        if (!(st & ES_MULTILINE))
        {
            size_t nl = t.find_first_of("\r\n");
            if (nl != std::string::npos)
                t.resize(nl);
        }
        s.text = t;
        s.selStart = s.selEnd = 0;
        s.modified = false;
        s.canUndo = false;
        DefWindowProc(h, msg, wp, lp);
        Notify(h, EN_UPDATE);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
    {
        char* buf = (char*)lp;
        int max = (int)wp;
        if (!buf || max <= 0)
            return 0;
        int n = std::min((int)s.text.size(), max - 1);
        memcpy(buf, s.text.data(), (size_t)n);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)s.text.size();
    case WM_SETFONT:
        s.font = (HFONT)wp;
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(h, (HDC)wp, s);
        return 0;
    case WM_SETFOCUS:
        s.focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        s.pendingLead = 0;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != h)
            SetFocus(h);
        if (msg == WM_LBUTTONDBLCLK)
        {
            SetSel(h, s, 0, -1);
            return 0;
        }
        s.anchor = HitChar(h, s, (SHORT)LOWORD(lp));
        s.selStart = s.selEnd = s.anchor;
        s.tracking = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == h)
        {
            s.selStart = s.anchor;
            s.selEnd = HitChar(h, s, (SHORT)LOWORD(lp));
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking)
        {
            s.tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
    {
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        int n = (int)s.text.size();
        auto move = [&](int to) {
            if (shift)
                s.selEnd = to;
            else
                s.selStart = s.selEnd = to;
            InvalidateRect(h, nullptr, FALSE);
        };
        switch (wp)
        {
        case VK_LEFT:
            if (!shift && s.selStart != s.selEnd)
                move(std::min(s.selStart, s.selEnd));
            else
                move(PrevChar(s.text, s.selEnd));
            return 0;
        case VK_RIGHT:
            if (!shift && s.selStart != s.selEnd)
                move(std::max(s.selStart, s.selEnd));
            else
                move(NextChar(s.text, s.selEnd));
            return 0;
        case VK_HOME:
            move(0);
            return 0;
        case VK_END:
            move(n);
            return 0;
        case VK_DELETE:
            if (st & ES_READONLY)
                return 0;
            if (shift)
            {
                Copy(s);
                ReplaceSel(h, s, "", true, true);
                return 0;
            }
            if (s.selStart == s.selEnd)
                s.selEnd = NextChar(s.text, s.selEnd);
            ReplaceSel(h, s, "", true, true);
            return 0;
        case VK_INSERT:
            if (ctrl)
                Copy(s);
            else if (shift)
                SendMessage(h, WM_PASTE, 0, 0);
            return 0;
        }
        return 0;
    }
    case WM_CHAR:
    {
        unsigned char c = (unsigned char)wp;
        if (c == 3) // Ctrl+C
        {
            Copy(s);
            return 0;
        }
        if (c == 1) // Ctrl+A
        {
            SetSel(h, s, 0, -1);
            return 0;
        }
        if (st & ES_READONLY)
        {
            MessageBeep(0);
            return 0;
        }
        if (c == 0x16) // Ctrl+V
        {
            SendMessage(h, WM_PASTE, 0, 0);
            return 0;
        }
        if (c == 0x18) // Ctrl+X
        {
            SendMessage(h, WM_CUT, 0, 0);
            return 0;
        }
        if (c == 0x1A) // Ctrl+Z
        {
            SendMessage(h, EM_UNDO, 0, 0);
            return 0;
        }
        if (c == '\b')
        {
            if (s.selStart == s.selEnd)
                s.selStart = PrevChar(s.text, s.selEnd);
            if (s.selStart != s.selEnd)
                ReplaceSel(h, s, "", true, true);
            return 0;
        }
        if (c == '\r' || c == '\n')
        {
            if (st & ES_MULTILINE)
                ReplaceSel(h, s, "\r\n", true, true);
            return 0;
        }
        if (c < 0x20 && c != '\t')
            return 0;
        if (c == '\t' && !(st & ES_MULTILINE))
            return 0;
        std::string in;
        if (s.pendingLead)
        {
            in.push_back((char)s.pendingLead);
            in.push_back((char)c);
            s.pendingLead = 0;
        }
        else if (IsDBCSLeadByte(c))
        {
            s.pendingLead = c; // the trail byte comes next
            return 0;
        }
        else
        {
            if ((st & ES_NUMBER) && (c < '0' || c > '9'))
            {
                MessageBeep(0);
                return 0;
            }
            in.push_back((char)c);
        }
        ReplaceSel(h, s, in, true, true);
        return 0;
    }
    case WM_CUT:
        if (st & ES_READONLY)
            return 0;
        Copy(s);
        ReplaceSel(h, s, "", true, true);
        return 0;
    case WM_COPY:
        Copy(s);
        return 0;
    case WM_PASTE:
    {
        if (st & ES_READONLY)
            return 0;
        if (!OpenClipboard(h))
            return 0;
        HANDLE g = GetClipboardData(CF_TEXT);
        std::string t = g ? (const char*)GlobalLock(g) : "";
        if (g)
            GlobalUnlock(g);
        CloseClipboard();
        ReplaceSel(h, s, t, true, true);
        return 0;
    }
    case WM_CLEAR:
        if (!(st & ES_READONLY))
            ReplaceSel(h, s, "", true, true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!s.canUndo)
            return FALSE;
        {
            std::string cur = s.text;
            int curSel = s.selStart;
            s.text = s.undoText;
            s.selStart = s.selEnd = std::min(s.undoSel, (int)s.text.size());
            s.undoText = cur;
            s.undoSel = curSel;
            s.modified = true;
            Notify(h, EN_UPDATE);
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, EN_CHANGE);
        }
        return TRUE;
    case EM_CANUNDO:
        return s.canUndo;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_GETSEL:
    {
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        if (wp)
            *(DWORD*)wp = (DWORD)a;
        if (lp)
            *(DWORD*)lp = (DWORD)b;
        return MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
    }
    case EM_SETSEL:
        SetSel(h, s, (int)(INT_PTR)wp, (int)lp);
        return 0;
    case EM_REPLACESEL:
        ReplaceSel(h, s, lp ? (const char*)lp : "", true, wp != 0);
        return 0;
    case EM_LIMITTEXT:
        s.limit = wp ? (int)std::min<WPARAM>(wp, 0x7FFFFFFE) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wp != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        s.password = (char)wp;
        SetWindowLong(h, GWL_STYLE, (LONG)(wp ? (st | ES_PASSWORD) : (st & ~(DWORD)ES_PASSWORD)));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return (unsigned char)s.password;
    case EM_SETREADONLY:
        SetWindowLong(h, GWL_STYLE, (LONG)(wp ? (st | ES_READONLY) : (st & ~(DWORD)ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETMARGINS:
        if (wp & EC_LEFTMARGIN)
            s.leftMargin = LOWORD(lp) == EC_USEFONTINFO ? 2 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN)
            s.rightMargin = HIWORD(lp) == EC_USEFONTINFO ? 2 : HIWORD(lp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(s.leftMargin, s.rightMargin);
    case EM_GETRECT:
        if (lp)
            *(RECT*)lp = FormatRect(h, s);
        return 0;
    case EM_SCROLLCARET:
        return TRUE;
    case EM_GETLINECOUNT:
    {
        if (!(st & ES_MULTILINE))
            return 1;
        return 1 + (LRESULT)std::count(s.text.begin(), s.text.end(), '\n');
    }
    case EM_LINEINDEX:
    {
        int line = (int)(INT_PTR)wp;
        if (line < 0)
            line = (int)std::count(s.text.begin(), s.text.begin() + std::min(s.selEnd, (int)s.text.size()), '\n');
        int pos = 0;
        for (int l = 0; l < line; ++l)
        {
            size_t nl = s.text.find('\n', (size_t)pos);
            if (nl == std::string::npos)
                return -1;
            pos = (int)nl + 1;
        }
        return pos;
    }
    case EM_LINELENGTH:
    {
        int pos = (int)(INT_PTR)wp;
        if (pos < 0)
            pos = s.selEnd;
        int start = pos;
        while (start > 0 && s.text[(size_t)start - 1] != '\n')
            --start;
        size_t end = s.text.find_first_of("\r\n", (size_t)start);
        return (LRESULT)((end == std::string::npos ? s.text.size() : end) - (size_t)start);
    }
    case EM_LINEFROMCHAR:
    {
        int pos = (int)(INT_PTR)wp;
        if (pos < 0)
            pos = s.selEnd;
        pos = std::min(pos, (int)s.text.size());
        return (LRESULT)std::count(s.text.begin(), s.text.begin() + pos, '\n');
    }
    case EM_GETLINE:
    {
        int line = (int)wp;
        char* buf = (char*)lp;
        if (!buf)
            return 0;
        int max = *(WORD*)buf;
        int pos = 0;
        for (int l = 0; l < line; ++l)
        {
            size_t nl = s.text.find('\n', (size_t)pos);
            if (nl == std::string::npos)
                return 0;
            pos = (int)nl + 1;
        }
        size_t end = s.text.find_first_of("\r\n", (size_t)pos);
        std::string part = s.text.substr((size_t)pos, (end == std::string::npos ? s.text.size() : end) - (size_t)pos);
        int n = std::min((int)part.size(), max);
        memcpy(buf, part.data(), (size_t)n);
        return n;
    }
    case EM_GETFIRSTVISIBLELINE:
        return 0;
    case EM_LINESCROLL:
    case EM_SCROLL:
        return TRUE;
    case EM_POSFROMCHAR:
    {
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
        SIZE e{};
        std::string v = Visible(s);
        GetTextExtentPoint32(dc, v.c_str(), std::min((int)wp, (int)v.size()), &e);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        RECT fr = FormatRect(h, s);
        return MAKELRESULT(fr.left + e.cx, fr.top);
    }
    case EM_CHARFROMPOS:
        return HitChar(h, s, (SHORT)LOWORD(lp));
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterEditClass()
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &EditProc;
    wc.lpszClassName = "Edit";
    RegisterClassInternal(wc);
}
} // namespace ui
