/*
 * Filters what is typed into a single-line edit, steps its number and checks it when the focus
 * leaves. Key messages pass PreTranslateMessage, which turns the spin keys into Increase, and then
 * OnChar, which refuses characters the number could not hold; WindowProc gives pasted text the
 * same test. On leaving, WindowProc notes which window takes the focus before OnKillfocus runs,
 * and OnKillfocus either reformats the text or hands a message to FailCheck. The modify flag
 * steers this: an unmodified text is not checked, and because setting a text clears the flag, it
 * has to be set again afterwards.
 */
#include "controls/FlexEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/BalloonTip.h"
#include "controls/ControlsModule.h"
#include "controls/FlexButton.h"
#include "controls/FlexSpinButton.h"
#include "controls/SecureKeyboardDlg.h"
#include "controls/res/controls_ids.h"
#include "platform/core/NumParse.h"

namespace
{
// Number texts: "%lf" of a double can run to 300 digits and more, as can a
// typed number; every number text of the edit is built in a buffer this size.
const size_t kNumberText = 400;
const char kErrorTitle[] = "输入错误";

// The field that last took the focus back after a failed check. A field that
// loses the focus to it does not take the focus back itself: two fields that
// both keep invalid input (style 0x200) would pass the focus back and forth.
HWND g_reclaimingField = nullptr;

// Key lists end at the first 0, so a key of 0 is never found.
bool InList(const UINT* keys, UINT key)
{
    for (int i = 0; keys[i]; ++i)
        if (keys[i] == key)
            return true;
    return false;
}

// The arrays hold kMaxKeys + 1 entries. With seven keys stored, n is 7: the new key goes to slot 7
// and the terminator to slot 8, the last one. Duplicates are not looked for, so a key added twice
// uses two slots.
void AppendKey(UINT* keys, UINT key)
{
    int n = 0;
    while (n < CFlexEdit::kMaxKeys && keys[n])
        ++n;
    if (n >= CFlexEdit::kMaxKeys)
        return; // full: the terminator stays in place
    keys[n] = key;
    keys[n + 1] = 0;
}

// Whether text may stand in a numeric field while it is typed: an optional
// '-' (none with no negatives), digits, and with decimals one '.' and at
// most that many digits after it.
bool IsNumberPrefix(const std::string& text, int decimals, bool noNegative)
{
    // An unfinished number has to pass, or it could not be typed at all. With 2 decimals "", "-",
    // "12." and ".5" are accepted, while "12.345", "1-2" and "1.2.3" are refused.
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
    {
        if (noNegative)
            return false;
        ++i;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i < text.size() && text[i] == '.')
    {
        if (decimals <= 0)
            return false;
        size_t digits = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
        if (digits > (size_t)decimals)
            return false;
    }
    // Whatever the scan stopped at, such as a letter, a space or a second '.', leaves i short of
    // the end and refuses the text.
    return i == text.size();
}

double Pow10(int k)
{
    double p = 1;
    for (int i = 0; i < k; ++i)
        p *= 10;
    return p;
}
} // namespace

IMPLEMENT_DYNAMIC(CFlexEdit, CEdit)

BEGIN_MESSAGE_MAP(CFlexEdit, CEdit)
ON_WM_PAINT()
ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillfocus)
ON_CONTROL_REFLECT_EX(EN_SETFOCUS, OnSetfocus)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_COMMAND(1, OnButtonKeyboard)
END_MESSAGE_MAP()

CFlexEdit::CFlexEdit() : m_ext(new Extension) {}

// The keyboard button belongs to this object and is deleted here unless OnDestroy has already done
// so and left null. The spin button is not deleted, because it deletes itself when its window is
// destroyed.
CFlexEdit::~CFlexEdit()
{
    if (g_reclaimingField && g_reclaimingField == m_hWnd)
        g_reclaimingField = nullptr;
    delete m_ext->keyboard;
    delete m_ext;
}

// ---- properties ----

DWORD CFlexEdit::SetEditStyle(DWORD style)
{
    // Callers see and set the low 16 bits alone. The high half holds running state
    // (FES_KEYWORDSHOWN, FES_SELFREAD) and survives a style change. Without a window just the bits
    // are stored and no button is created.
    DWORD previous = m_dwStyle & 0xFFFF;
    m_dwStyle = (m_dwStyle & 0xFFFF0000) | (style & 0xFFFF);
    if (!m_hWnd)
        return previous;
    if ((m_dwStyle & FES_SPIN) && !m_ext->spin)
    {
        CFlexSpinButton* spin = new CFlexSpinButton;
        RECT empty{0, 0, 0, 0};
        if (spin->Create(WS_CHILD | WS_VISIBLE, empty, this, (UINT)-1))
        {
            RECT c;
            GetClientRect(&c);
            RECT sr;
            spin->GetWindowRect(&sr);
            int w = sr.right - sr.left;
            // One pixel further right and one taller at the top and the bottom.
            spin->MoveWindow(c.right - w + 1, c.top - 1, w, (c.bottom - c.top) + 2, TRUE);
            spin->ShowWindow(SW_SHOW);
            m_ext->spin = spin;
        }
        else
        {
            delete spin;
        }
    }
    else if (!(m_dwStyle & FES_SPIN) && m_ext->spin)
    {
        CFlexSpinButton* spin = m_ext->spin;
        // Cleared before the destruction, so that a message handled meanwhile, such as
        // OnEraseBkgnd, does not reach a button that is deleting itself.
        m_ext->spin = nullptr;
        spin->DestroyWindow(); // deletes itself
    }
    if ((m_dwStyle & FES_KEYBOARD) && !m_ext->keyboard)
    {
        CFlexButton* kb = new CFlexButton;
        RECT c;
        GetClientRect(&c);
        RECT r{c.right - 24, c.top, c.right, c.bottom};
        // The child id 1 must match ON_COMMAND(1, OnButtonKeyboard) in the message map. The
        // rectangle is provisional: UpdateMargins moves the button to the left of the spin button.
        if (kb->Create("", WS_CHILD | WS_VISIBLE | BS_FLAT | BS_OWNERDRAW, r, this, 1))
        {
            kb->SetIcon(IDI_KEYBOARD, 16, ControlsModule());
            kb->SetFrameTemplateIndex(1);
            m_ext->keyboard = kb;
        }
        else
        {
            delete kb;
        }
    }
    else if (!(m_dwStyle & FES_KEYBOARD) && m_ext->keyboard)
    {
        m_ext->keyboard->DestroyWindow();
        delete m_ext->keyboard;
        m_ext->keyboard = nullptr;
    }
    if ((previous ^ m_dwStyle) & (FES_SPIN | FES_KEYBOARD))
        UpdateMargins();
    return previous;
}

// Stacks the buttons from the right edge and keeps the text out from under them. With a spin
// button 18 wide and a keyboard button 24 wide, the keyboard starts at c.right - 42, and a left
// margin of 1 gives a right margin of 43. Has to run again whenever a button comes or goes or the
// margins are reset.
void CFlexEdit::UpdateMargins()
{
    if (!m_hWnd)
        return;
    RECT c;
    GetClientRect(&c);
    int w = 0;
    if (m_ext->spin && m_ext->spin->m_hWnd)
    {
        RECT sr;
        m_ext->spin->GetWindowRect(&sr);
        w = sr.right - sr.left;
    }
    if (m_ext->keyboard && m_ext->keyboard->m_hWnd)
    {
        RECT kr;
        m_ext->keyboard->GetWindowRect(&kr);
        int kw = kr.right - kr.left;
        m_ext->keyboard->MoveWindow(c.right - w - kw, c.top, kw, c.bottom - c.top, TRUE);
        w += kw;
    }
    DWORD margins = (DWORD)SendMessage(EM_GETMARGINS);
    int left = LOWORD(margins);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, left + w));
    // Clipping the children keeps the edit from painting over its buttons; without buttons it is
    // not needed.
    if (w > 0)
        ModifyStyle(0, WS_CLIPCHILDREN);
    else
        ModifyStyle(WS_CLIPCHILDREN, 0);
}

// The sign is dropped because the direction of a step comes from the count passed to Increase.
void CFlexEdit::SetIncrement(double increment, double minimum, double maximum)
{
    m_dIncrement = std::fabs(increment);
    SetRange(minimum, maximum);
}

// Equal bounds mean no range at all, and a maximum below the minimum means that just the minimum
// is checked. So (0, 0) accepts any number and (1, 0) accepts everything from 1 up.
void CFlexEdit::SetRange(double minimum, double maximum)
{
    m_dMinimum = minimum;
    m_dMaximum = maximum;
}

void CFlexEdit::SetIntegerProperty(LONG increment, LONG minimum, LONG maximum, DWORD style)
{
    m_nDecimals = 0;
    SetEditStyle(style);
    SetIncrement(increment, minimum, maximum);
}

void CFlexEdit::SetFloatProperty(int decimals, double increment, double minimum, double maximum,
                                 DWORD style)
{
    m_nDecimals = decimals;
    SetEditStyle(style);
    SetIncrement(increment, minimum, maximum);
}

// Replaces both lists, including the default arrow keys. A key of 0 leaves its list empty, so that
// direction then has no key.
void CFlexEdit::SetSpinKey(UINT increaseKey, UINT decreaseKey)
{
    m_ext->increaseKeys[0] = increaseKey;
    m_ext->increaseKeys[1] = 0;
    m_ext->decreaseKeys[0] = decreaseKey;
    m_ext->decreaseKeys[1] = 0;
}

void CFlexEdit::AddSpinKey(UINT increaseKey, UINT decreaseKey)
{
    AppendKey(m_ext->increaseKeys, increaseKey);
    AppendKey(m_ext->decreaseKeys, decreaseKey);
}

void CFlexEdit::SetDimText(const char* text)
{
    m_ext->dimText = text ? text : "";
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexEdit::SetExtrude(int count, COLORREF color)
{
    m_ext->extrudeCount = count;
    m_ext->extrudeColor = color == 0xFFFFFFFF ? 0x7F7F7F : color;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexEdit::SetKeywordDisplay(const char* keyword, const char* display, COLORREF color)
{
    m_ext->keyword = keyword ? keyword : "";
    m_ext->keywordDisplay = display ? display : "";
    m_ext->keywordColor = color == 0xFFFFFFFF ? 0x200000 : color;
    CheckKeyword();
}

// Shows the keyword by setting it as the real text and raising the flag directly. While the flag
// is up, DrawDimText paints the display text over it, Increase does nothing and OnKillfocus skips
// the number checks.
void CFlexEdit::SetKeywordText(BOOL modified)
{
    if (m_ext->keyword.empty() || m_ext->keywordDisplay.empty())
        return;
    BOOL before = GetModify();
    SetWindowText(m_ext->keyword.c_str());
    m_dwStyle |= FES_KEYWORDSHOWN;
    SetModify(modified ? TRUE : before);
    Invalidate(FALSE);
}

// Stores the selection as distances from the end of the text; UpdateEditSel applies it later. Two
// negative values derive it from the increment as it is now, so the increment must be set first.
void CFlexEdit::SetSelect(int fromEnd, int endFromEnd)
{
    if (fromEnd < 0 && endFromEnd < 0 && m_dIncrement != 0)
    {
        if (m_dIncrement < 10)
        {
            fromEnd = 1;
            endFromEnd = -1;
        }
        else
        {
            // Selects the digits that a step changes. An increment of 100 has 3 digits and 2
            // zeros, so in "12500" the selection runs from position 2 to 3 and covers the "5"; 250
            // gives 3 and 1 and covers "50".
            long long c = (long long)m_dIncrement;
            int digits = 0, zeros = 0;
            for (long long v = c; v > 0; v /= 10)
                ++digits;
            for (long long v = c; v > 0 && v % 10 == 0; v /= 10)
                ++zeros;
            fromEnd = digits;
            endFromEnd = zeros;
        }
    }
    m_ext->selectFromEnd = fromEnd;
    m_ext->selectEndFromEnd = endFromEnd;
}

void CFlexEdit::UpdateEditSel()
{
    if (!m_hWnd)
        return;
    int n = GetWindowTextLength();
    int a = m_ext->selectFromEnd, b = m_ext->selectEndFromEnd;
    // A text shorter than the wanted distance, or no distance, selects everything.
    if (a <= 0 || n < a)
    {
        SetSel(0, -1);
    }
    else
    {
        int start = n - a;
        int end = (b > 0 && b <= a && b <= n) ? n - b : n;
        SetSel(start, end);
    }
    SendMessage(EM_SCROLLCARET);
}

// ---- text ----

std::string CFlexEdit::ReadOwnText()
{
    if (!m_hWnd)
        return std::string();
    int n = GetWindowTextLength();
    std::string s((size_t)n + 1, '\0');
    // The flag lets this one read through the filter in WindowProc. The former state is put back
    // instead of cleared, so a read nested in another does not close the filter for the outer one.
    DWORD saved = m_dwStyle & FES_SELFREAD;
    m_dwStyle |= FES_SELFREAD;
    int got = ::GetWindowText(m_hWnd, &s[0], n + 1);
    m_dwStyle = (m_dwStyle & ~(DWORD)FES_SELFREAD) | saved;
    // The length reported beforehand can exceed what is copied, so the string is cut to the count
    // actually returned.
    s.resize(got > 0 ? (size_t)got : 0);
    return s;
}

CString CFlexEdit::GetText()
{
    return CString(ReadOwnText().c_str());
}

LONG CFlexEdit::GetLong()
{
    // Saturates at the 32-bit bounds as atol does, never wraps.
    return DecimalAtol(ReadOwnText().c_str());
}

double CFlexEdit::GetDouble()
{
    return strtod(ReadOwnText().c_str(), nullptr);
}

BOOL CFlexEdit::IsEmpty()
{
    return GetWindowTextLength() == 0;
}

void CFlexEdit::Empty()
{
    m_dwStyle &= ~(DWORD)FES_KEYWORDSHOWN;
    SetWindowText("");
    SetModify(FALSE);
}

// Just the first 63 characters are compared, so a longer keyword matches by its beginning. The
// flag is not updated on each keystroke but by the callers: SetKeywordDisplay, SetValue and
// OnKillfocus.
void CFlexEdit::CheckKeyword()
{
    bool shown = false;
    if (!m_ext->keyword.empty() && m_hWnd)
    {
        std::string t = ReadOwnText().substr(0, 63);
        shown = t == m_ext->keyword.substr(0, 63);
    }
    if (shown)
        m_dwStyle |= FES_KEYWORDSHOWN;
    else
        m_dwStyle &= ~(DWORD)FES_KEYWORDSHOWN;
}

void CFlexEdit::SetWindowTextEx(const char* text)
{
    SetWindowText(text);
    UpdateEditSel();
}

bool CFlexEdit::FormatNumeric(char* out, size_t size, double value)
{
    // The decimals are limited to 0 to 16 before they become part of the format: 2 gives "%.2f".
    int k = m_nDecimals < 0 ? 0 : (m_nDecimals > 16 ? 16 : m_nDecimals);
    char fmt[16];
    snprintf(fmt, sizeof fmt, "%%.%df", k);
    int n = snprintf(out, size, fmt, value);
    // snprintf returns the length without the terminator, so a result equal to size was already
    // cut short and counts as a failure.
    return n >= 0 && (size_t)n < size;
}

void CFlexEdit::FormatNumeric(char* text)
{
    if (m_nDecimals < 0 || !text)
        return;
    // strtod takes the leading number and yields 0 when there is none, so with 2 decimals "abc"
    // becomes "0.00", or an empty text with FES_ZEROEMPTY.
    double v = strtod(text, nullptr);
    if ((m_dwStyle & FES_ZEROEMPTY) && v == 0)
    {
        text[0] = 0;
        return;
    }
    char out[kNumberText];
    if (!FormatNumeric(out, sizeof out, v) || strlen(out) >= 128)
        return; // does not fit the caller's 128 bytes: the text stays
    strcpy(text, out);
}

void CFlexEdit::SetValue(LONG value, BOOL modified)
{
    char text[kNumberText];
    snprintf(text, sizeof text, "%d", (int)value);
    FormatNumeric(text);
    // Read before the text is set, since setting it clears the flag. With `modified` false the
    // former state is put back.
    BOOL before = GetModify();
    SetWindowTextEx(text);
    CheckKeyword();
    if (IsWindowEnabled() && !(GetStyle() & ES_READONLY))
        SetModify(modified ? TRUE : before);
}

void CFlexEdit::SetValue(double value, BOOL modified)
{
    // In free-text mode FormatNumeric changes nothing and the six decimals of "%lf" stay: 2.5
    // shows as "2.500000".
    char text[kNumberText];
    snprintf(text, sizeof text, "%lf", value);
    FormatNumeric(text);
    BOOL before = GetModify();
    SetWindowTextEx(text);
    CheckKeyword();
    if (IsWindowEnabled() && !(GetStyle() & ES_READONLY))
        SetModify(modified ? TRUE : before);
}

void CFlexEdit::Format()
{
    if (m_nDecimals < 0 || m_dIncrement <= 0)
        return;
    int k = m_nDecimals;
    double p = Pow10(k);
    // Works in units of the last decimal, so that the multiple is found among whole numbers. The
    // 0.001 makes up for binary fractions: 0.29 * 100 comes out just under 29 and would otherwise
    // be floored to 28.
    double V = std::floor(GetDouble() * p + 0.001);
    double S = std::floor(m_dIncrement * p + 0.001);
    // An increment finer than the last decimal, such as 0.001 with 2 decimals, becomes 0 units and
    // would be a division by zero below.
    if (S == 0)
        return;
    // Rounds down to a multiple: 12.37 with increment 0.25 gives V = 1237 and S = 25, floor(49.48)
    // = 49 and 1225 units, which the loop scales back to 12.25.
    double v = S * std::floor(V / S + 0.001);
    for (int i = 0; i < k; ++i)
        v *= 0.1;
    SetValue(v, FALSE);
}

void CFlexEdit::Increase(int count)
{
    if ((m_dwStyle & FES_KEYWORDSHOWN) || m_dIncrement == 0 || m_nDecimals < 0)
        return;
    bool empty = IsEmpty();
    // An empty field with a range does not step unless FES_INCREASEEMPTY is set; without a range
    // it counts from 0.
    if (empty && m_dMinimum != m_dMaximum && !(m_dwStyle & FES_INCREASEEMPTY))
        return;
    double v = (empty ? 0.0 : GetDouble()) + count * m_dIncrement;
    // A step below zero is dropped, not cut to 0: at 3 with increment 5, stepping down leaves 3.
    if ((m_dwStyle & FES_NONEGATIVE) && v < 0)
        return;
    if (!(m_dwStyle & FES_NORANGE) && m_dMinimum != m_dMaximum)
    {
        if (v < m_dMinimum)
            v = m_dMinimum;
        else if (v > m_dMaximum && m_dMinimum < m_dMaximum)
            v = m_dMaximum;
    }
    // Brings the result onto a multiple even when the start was none: 12.37 plus 0.25 is 12.62,
    // which becomes 12.50.
    if (!(m_dwStyle & FES_NOMULTIPLE))
    {
        int k = m_nDecimals;
        double p = Pow10(k);
        double V = std::floor(v * p + 0.001);
        double S = std::floor(m_dIncrement * p + 0.001);
        if (S != 0)
        {
            v = S * std::floor(V / S + 0.001);
            for (int i = 0; i < k; ++i)
                v *= 0.1;
        }
    }
    char text[kNumberText];
    snprintf(text, sizeof text, "%lf", v);
    FormatNumeric(text);
    SetWindowTextEx(text);
    // Marks the step as user input, so OnKillfocus checks it like typed text. Set after the text,
    // which clears the flag, and before EN_CHANGE, so that the parent's handler already sees it.
    SetModify(IsWindowEnabled() && !(GetStyle() & ES_READONLY));
    ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                  (LPARAM)m_hWnd);
}

// ---- checks on leaving the field ----

BOOL CFlexEdit::CheckNumericValidity()
{
    // TRUE also stands for "not checked": free text, no increment, FES_NOMULTIPLE, or a field the
    // user cannot edit.
    if (m_nDecimals < 0 || m_dIncrement <= 0 || !IsWindowEnabled() ||
        (m_dwStyle & FES_NOMULTIPLE) || (GetStyle() & ES_READONLY))
        return TRUE;
    double p = Pow10(m_nDecimals);
    double V = std::floor(GetDouble() * p + 0.001);
    double S = std::floor(m_dIncrement * p + 0.001);
    if (S == 0)
        return TRUE;
    // The remainder in units decides: with increment 0.25, 12.50 leaves 1250 - 1250 = 0 and
    // passes, while 12.37 leaves 1237 - 1225 = 12 and fails.
    return V - S * std::floor(V / S + 0.001) == 0;
}

void CFlexEdit::FailCheck(const char* text)
{
    if (!(m_dwStyle & FES_KEEPINVALID)) {
        // Back to the value the field held before this input: the edit's own
        // undo takes back only the last keystroke of a typed run.
        if (GetModify() && m_ext->hasEntryText && m_ext->entryText != ReadOwnText())
            SetWindowText(m_ext->entryText.c_str());
        else
            Undo();
        // The restored text counts as unmodified, so leaving again without typing is not checked.
        // With FES_KEEPINVALID the flag stays up and the next leave repeats the check.
        SetModify(FALSE);
    }
    // Losing the focus to a field that is taking it back after its own failed
    // check: the other field keeps it (no balloon, no focus fight).
    if (g_reclaimingField && g_reclaimingField != m_hWnd && m_hKillFocusWnd == g_reclaimingField &&
        ::IsWindow(g_reclaimingField))
        return;
    // Set before the balloon is launched, so that a field which loses the focus to this one
    // meanwhile finds it named here and gives way.
    g_reclaimingField = m_hWnd;
    CBalloonTip::LaunchBalloon(this, kErrorTitle, text, 1, TRUE);
}

BOOL CFlexEdit::OnKillfocus()
{
    // The field that took the focus back is leaving it: a later failure of
    // another field is its own (a failed check here takes the focus again).
    if (g_reclaimingField == m_hWnd)
        g_reclaimingField = nullptr;
    if (!GetModify())
        return FALSE;
    // The whole text: a typed number may be longer than any fixed buffer.
    std::string text = ReadOwnText();
    CheckKeyword();
    if ((m_dwStyle & FES_KEYWORDSHOWN) || m_nDecimals < 0 || text.empty())
        return FALSE;
    char a[kNumberText], b[kNumberText], msg[2 * kNumberText + 64];
    if (!CheckNumericValidity())
    {
        FormatNumeric(a, sizeof a, m_dIncrement);
        snprintf(msg, sizeof msg, "数据无效，输入的数值应该为%s的整数倍！", a);
        FailCheck(msg);
        // TRUE ends the reflected notification here: the parent gets no EN_KILLFOCUS for a leave
        // that failed. The FALSE returns let it through.
        return TRUE;
    }
    double v = strtod(text.c_str(), nullptr);
    // The tolerance of 0.00001 keeps rounding in the parsed number from failing a value that lies
    // exactly on a bound.
    if (!(m_dwStyle & FES_NORANGE) && m_dMinimum != m_dMaximum &&
        (v < m_dMinimum - 0.00001 || (v > m_dMaximum + 0.00001 && m_dMinimum < m_dMaximum)))
    {
        FormatNumeric(a, sizeof a, m_dMinimum);
        int n = snprintf(msg, sizeof msg, "输入的数值应该 >= %s ", a);
        if (m_dMaximum > m_dMinimum && n > 0 && (size_t)n < sizeof msg)
        {
            FormatNumeric(b, sizeof b, m_dMaximum);
            snprintf(msg + n, sizeof msg - n, "且 <= %s ", b);
        }
        FailCheck(msg);
        return TRUE;
    }
    if (g_reclaimingField == m_hWnd)
        g_reclaimingField = nullptr;
    char out[kNumberText];
    snprintf(out, sizeof out, "%s", text.c_str());
    FormatNumeric(out);
    SetWindowText(out);
    // Setting the formatted text cleared the flag; raising it again lets the parent still see that
    // the user changed the field.
    SetModify(TRUE);
    return FALSE;
}

BOOL CFlexEdit::OnSetfocus()
{
    m_ext->entryText = ReadOwnText();
    m_ext->hasEntryText = true;
    UpdateEditSel();
    return FALSE; // the parent is told as well
}

// ---- input ----

void CFlexEdit::OnChar(UINT ch, UINT, UINT)
{
    unsigned char c = (unsigned char)ch;
    bool pass;
    // Control characters pass, as Backspace and the clipboard shortcuts arrive this way. A paste
    // they trigger is tested in WindowProc.
    if (c < 0x20 || c == 0x7F)
        pass = true;
    else if (m_nDecimals >= 0)
        pass = (c >= '0' && c <= '9') || (c == '.' && m_nDecimals > 0) ||
               (c == '-' && !(m_dwStyle & FES_NONEGATIVE));
    else if (m_dwStyle & FES_ALNUM)
        pass = c < 0x80 && isalnum(c);
    else if (m_dwStyle & FES_DIGITS)
        pass = c >= '0' && c <= '9';
    else
        pass = true;
    // A number field never shows what is no number: a second '.', a '-'
    // inside it, or more decimals than it keeps would be read as the
    // number before them when the field is left.
    if (pass && c >= 0x20 && c != 0x7F && m_nDecimals >= 0 && !AcceptsNumberInput(std::string(1, (char)c)))
        pass = false;
    if (pass)
        Default();
}

// Tests the text as it would become, not the typed part alone. With 1 decimal, "3" at the end of
// "12.5" would give "12.53" and is refused, but with the "5" selected it gives "12.3" and is
// accepted.
bool CFlexEdit::AcceptsNumberInput(const std::string& typed)
{
    std::string text = ReadOwnText();
    int start = 0, end = 0;
    GetSel(start, end);
    start = std::clamp(start, 0, (int)text.size());
    end = std::clamp(end, start, (int)text.size());
    text.replace((size_t)start, (size_t)(end - start), typed);
    return IsNumberPrefix(text, m_nDecimals, (m_dwStyle & FES_NONEGATIVE) != 0);
}

std::string CFlexEdit::ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(m_hWnd))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT))
        if (const char* p = (const char*)::GlobalLock(data))
        {
            // The search for the terminator stops at the size of the block, in case the data has
            // none. The handle stays the clipboard's, so it is unlocked but not freed.
            text.assign(p, strnlen(p, ::GlobalSize(data)));
            ::GlobalUnlock(data);
        }
    ::CloseClipboard();
    return text;
}

BOOL CFlexEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd == m_hWnd && IsWindowEnabled() && !(GetStyle() & ES_READONLY))
    {
        if (msg->message == WM_CHAR && msg->wParam == '.' && m_nDecimals == 0 &&
            (m_dwStyle & FES_DOTTENTHOUSAND))
        {
            // Turns "12" and '.' into "120000". The zeros are posted as ordinary characters, so
            // each one still goes through OnChar.
            for (int i = 0; i < 4; ++i)
                PostMessage(WM_CHAR, '0', 1 | (0x0B << 16));
            return TRUE;
        }
        // Where stepping does not apply, the keys keep their normal effect in the edit. A key in
        // both lists increases, as that list is searched first.
        if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
            !(m_dwStyle & FES_KEYWORDSHOWN) && m_dIncrement != 0 && m_nDecimals >= 0)
        {
            UINT key = (UINT)msg->wParam;
            if (InList(m_ext->increaseKeys, key))
            {
                Increase(1);
                return TRUE;
            }
            if (InList(m_ext->decreaseKeys, key))
            {
                Increase(-1);
                return TRUE;
            }
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CFlexEdit::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // WM_GETTEXTLENGTH is not filtered, because ReadOwnText sizes its buffer by it and IsEmpty
    // relies on it.
    bool hidden = (m_dwStyle & FES_HIDETEXT) && !(m_dwStyle & FES_SELFREAD);
    if (hidden && (msg == WM_GETTEXT || msg == EM_GETLINE))
    {
        // Nobody but the control itself reads a hidden text.
        if (msg == WM_GETTEXT && wp > 0 && lp)
            ((char*)lp)[0] = 0;
        return 0;
    }
    // Has to be stored before the base class handles the message, since that sends the
    // EN_KILLFOCUS from which FailCheck reads it.
    if (msg == WM_KILLFOCUS)
        m_hKillFocusWnd = (HWND)wp;
    // A number field takes a pasted text only when the result is a number
    // it keeps (see OnChar).
    if (msg == WM_PASTE && m_nDecimals >= 0 && IsWindowEnabled() && !(GetStyle() & ES_READONLY) &&
        !AcceptsNumberInput(ClipboardText()))
        return 0;
    LRESULT r = CEdit::WindowProc(msg, wp, lp);
    if (msg == WM_SETFONT)
        UpdateMargins(); // a new font resets the margins
    // Covers texts set by the control itself too: after a step from 5 to 6, a rejected "600" goes
    // back to 6, not to the text at focus time.
    if (msg == WM_SETTEXT) {
        // A text set as a whole starts a new input, as it empties the undo.
        m_ext->entryText = lp ? (const char*)lp : "";
        m_ext->hasEntryText = true;
    }
    return r;
}

// The edit may draw a change straight to the screen without WM_PAINT, which would leave the
// coloured tail out of date, so a full repaint is asked for.
void CFlexEdit::OnKeyDown(UINT, UINT, UINT)
{
    Default();
    if (m_ext->extrudeCount > 0 && GetWindowTextLength() > 0)
        Invalidate(FALSE);
}

void CFlexEdit::OnLButtonDown(UINT, CPoint)
{
    Default();
    if (m_ext->extrudeCount > 0 && GetWindowTextLength() > 0)
        Invalidate(FALSE);
}

void CFlexEdit::OnDestroy()
{
    if (m_ext->keyboard)
    {
        m_ext->keyboard->DestroyWindow();
        delete m_ext->keyboard;
        m_ext->keyboard = nullptr;
    }
    m_ext->spin = nullptr; // destroyed with its parent, deletes itself
    if (g_reclaimingField == m_hWnd)
        g_reclaimingField = nullptr;
    Default();
}

BOOL CFlexEdit::OnEraseBkgnd(CDC*)
{
    if (m_ext->spin && m_ext->spin->m_hWnd)
        m_ext->spin->Invalidate(FALSE);
    if (m_ext->keyboard && m_ext->keyboard->m_hWnd)
        m_ext->keyboard->Invalidate(FALSE);
    return (BOOL)Default();
}

void CFlexEdit::OnButtonKeyboard()
{
    SetFocus();
    CSecureKeyboardDlg dlg(this);
    dlg.SetTarget(m_hWnd);
    dlg.DoModal();
}

// ---- painting ----

void CFlexEdit::OnPaint()
{
    // The default painting comes first because the extras are drawn over it. It also finishes the
    // update region, so the extras use a plain GetDC.
    Default();
    HDC dc = ::GetDC(m_hWnd);
    DrawDimText(dc);
    DrawExtrudeText(dc);
    ::ReleaseDC(m_hWnd, dc);
}

void CFlexEdit::DrawDimText(HDC dc)
{
    // The placeholder and the keyword display give way to the real text while the user is in the
    // field.
    if (::GetFocus() == m_hWnd)
        return;
    RECT r{};
    SendMessage(EM_GETRECT, 0, (LPARAM)&r);
    const std::string* text = nullptr;
    COLORREF color = 0;
    if (m_dwStyle & FES_KEYWORDSHOWN)
    {
        // The keyword itself is the edit's text and is already painted, so it is covered with the
        // background first. The placeholder needs no fill, as it appears just over an empty text.
        HBRUSH bg = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &r, bg);
        DeleteObject(bg);
        text = &m_ext->keywordDisplay;
        color = m_ext->keywordColor;
    }
    else if (GetWindowTextLength() == 0 && !m_ext->dimText.empty())
    {
        text = &m_ext->dimText;
        color = 0xC4C4C4;
    }
    if (!text)
        return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color);
    UINT fmt =
        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((GetStyle() & ES_RIGHT) ? DT_RIGHT : DT_LEFT);
    DrawText(dc, text->c_str(), -1, &r, fmt);
    SelectObject(dc, old);
}

void CFlexEdit::DrawExtrudeText(HDC dc)
{
    int n = m_ext->extrudeCount;
    if (n <= 0)
        return;
    std::string text = ReadOwnText();
    if (text.empty())
        return;
    RECT r{};
    SendMessage(EM_GETRECT, 0, (LPARAM)&r);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &sz);
    RECT ext = r;
    if (GetStyle() & ES_RIGHT)
        ext.left = r.right - sz.cx;
    else
        ext.right = r.left + sz.cx;
    // A count beyond the length colours the whole text. With 3 and "12345.67" the ".67" is drawn
    // again, right-aligned in a rectangle as wide as the measured text, so that it lands on the
    // characters already there.
    size_t tail = std::min((size_t)n, text.size());
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_ext->extrudeColor);
    DrawText(dc, text.c_str() + text.size() - tail, (int)tail, &ext,
             DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
}
