/*
 * Runs a combo box from a dictionary string of values and texts, with an optional second string
 * that maps values to hot keys. Typing, double-clicks, spin keys and list picks all end in
 * SetEnumIndex, which updates m_nIndex, the list selection and the edit text together. The edit
 * part is subclassed so that keystrokes choose entries instead of editing. Changing either string
 * rebuilds the list and must be followed by Reselect, as both setters do.
 */
#include "controls/EnumComboBox.h"

#include <cstdio>
#include <cstring>

#include "controls/EnumDict.h"

BEGIN_MESSAGE_MAP(CEnumComboBox, CComboBox)
ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelchange)
ON_CONTROL_REFLECT_EX(CBN_SELENDOK, OnSelendok)
ON_CONTROL_REFLECT_EX(CBN_SETFOCUS, OnSetfocus)
ON_WM_DESTROY()
END_MESSAGE_MAP()

HWND CEnumComboBox::EditPart() const
{
    // The edit is the first child window. Callers check for null, which they get before creation
    // or when the combo has no child.
    return m_hWnd ? ::GetWindow(m_hWnd, GW_CHILD) : nullptr;
}

// Without hot keys an entry's value is its own key. With them, a value that is not listed yields
// an empty key, and callers leave that entry out.
std::string CEnumComboBox::KeyOf(int entry)
{
    std::string value = EnumField(m_dict, entry, 0);
    if (m_hotKeys.empty())
        return value;
    int k = EnumFind(m_hotKeys, value.c_str());
    return k < 0 ? std::string() : EnumField(m_hotKeys, k, 1);
}

void CEnumComboBox::UpdateEnumText()
{
    if (!m_hWnd)
        return;
    SetRedraw(FALSE);
    CComboBox::ResetContent();
    for (int i = 0;; ++i)
    {
        std::string value = EnumField(m_dict, i, 0), text = EnumField(m_dict, i, 1);
        // The first entry without a value or a text ends the dictionary.
        if (value.empty() || text.empty())
            break;
        std::string key = KeyOf(i);
        if (key.empty())
            continue;
        char item[300];
        snprintf(item, sizeof item, "%s  %s ", key.c_str(), text.c_str());
        CComboBox::AddString(item);
    }
    SetRedraw(TRUE);
}

void CEnumComboBox::Reselect(const std::string& value)
{
    int i = EnumFind(m_dict, value.c_str());
    // Clearing the index first matters: SetEnumIndex ignores an unchanged index, and the rebuilt
    // list would be left with nothing selected. A value that is gone falls back to entry 0.
    m_nIndex = -1;
    SetEnumIndex(i < 0 ? 0 : i);
}

void CEnumComboBox::SetEnumDict(const char* dictionary)
{
    // The selected value is read before m_dict is replaced, since the index refers to the old
    // dictionary.
    std::string kept = EnumField(m_dict, m_nIndex, 0);
    // Only the style with an editable field is subclassed, and only once. A second pass would
    // store EnumEditWindowProc as its own predecessor and make it call itself endlessly.
    if (m_hWnd && (GetStyle() & 0x3) == CBS_DROPDOWN && !m_pfnEditProc)
    {
        if (HWND edit = EditPart())
            m_pfnEditProc =
                (WNDPROC)::SetWindowLongPtr(edit, GWLP_WNDPROC, (LONG_PTR)EnumEditWindowProc);
    }
    m_dict = dictionary ? dictionary : "";
    UpdateEnumText();
    Reselect(kept);
}

void CEnumComboBox::SetEnumHotKey(const char* hotKeys)
{
    std::string kept = EnumField(m_dict, m_nIndex, 0);
    m_hotKeys = hotKeys ? hotKeys : "";
    UpdateEnumText();
    Reselect(kept);
}

int CEnumComboBox::GetEnumCount()
{
    return m_hWnd ? GetCount() : 0;
}

CString CEnumComboBox::GetEnumValue(int index)
{
    return EnumFieldAt(m_dict, index, m_nIndex, 0);
}

CString CEnumComboBox::GetEnumText(int index)
{
    return EnumFieldAt(m_dict, index, m_nIndex, 1);
}

BOOL CEnumComboBox::SetEnumIndex(int index)
{
    // FALSE also means that nothing changed; Rotate and UpdateEnumKey rely on this to notify the
    // parent only of real changes.
    if (index < 0 || index >= GetEnumCount() || index == m_nIndex)
        return FALSE;
    m_nIndex = index;
    SetCurSel(index);
    // The edit procedure drops WM_SETTEXT unless this flag is up, so it is raised just for the
    // text set here.
    m_dwFlags |= 0x1;
    std::string text = EnumField(m_dict, index, 1);
    HWND edit = EditPart();
    if (edit)
        ::SetWindowText(edit, text.c_str());
    m_dwFlags &= ~0x1u;
    HWND focus = ::GetFocus();
    if (focus && (focus == m_hWnd || focus == edit))
        SetEditSel(0, -1);
    return TRUE;
}

BOOL CEnumComboBox::SetEnumValue(const char* value)
{
    return SetEnumIndex(EnumFind(m_dict, value));
}

void CEnumComboBox::Rotate(int previous)
{
    int n = GetEnumCount();
    if (n <= 0)
        return;
    // Adding n keeps the remainder from going negative: of 5 entries, the one before 0 is (0 - 1 +
    // 5) % 5 = 4, and the one after 4 is 0.
    int i = m_nIndex < 0 ? (previous ? 0 : n - 1)
                         : (previous ? (m_nIndex - 1 + n) % n : (m_nIndex + 1) % n);
    // SetCurSel sends no notification by itself, so the parent is told here.
    if (SetEnumIndex(i))
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE),
                      (LPARAM)m_hWnd);
}

CString CEnumComboBox::GetNote()
{
    std::string note;
    for (int i = 0;; ++i)
    {
        std::string value = EnumField(m_dict, i, 0), text = EnumField(m_dict, i, 1);
        if (value.empty())
            break;
        std::string key = KeyOf(i);
        if (key.empty())
            continue;
        char part[300];
        snprintf(part, sizeof part, "%s：%s ", key.c_str(), text.c_str());
        // Only whole parts are added; the text ends before the one that would take it past 1023
        // bytes.
        if (note.size() + strlen(part) > 1023)
            break;
        note += part;
    }
    return CString(note.c_str());
}

void CEnumComboBox::UpdateEnumKey(UINT ch)
{
    std::string value;
    if (m_hotKeys.empty())
    {
        // Without hot keys the typed character is itself the value: '3' selects the entry whose
        // value is "3".
        value = std::string(1, (char)ch);
    }
    else
    {
        // 'a' and 'A' are one key: both reduced to their key's unshifted character.
        auto unshifted = [](UINT c) -> UINT
        {
            SHORT vk = VkKeyScan((char)c);
            // A character the keyboard layout cannot produce is compared as it stands.
            if (vk == -1)
                return c;
            return MapVirtualKey((UINT)(vk & 0xFF), 2);
        };
        UINT want = unshifted(ch);
        for (int k = 0;; ++k)
        {
            std::string v = EnumField(m_hotKeys, k, 0), key = EnumField(m_hotKeys, k, 1);
            if (v.empty())
                break;
            if (!key.empty() && unshifted((unsigned char)key[0]) == want)
                value = v; // the last match wins
        }
    }
    if (!value.empty() && SetEnumValue(value.c_str()))
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE),
                      (LPARAM)m_hWnd);
}

LRESULT CALLBACK CEnumComboBox::EnumEditWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Looks only in the permanent handle map, so a window without a lasting C++ object gives null
    // and gets default handling.
    CEnumComboBox* combo = dynamic_cast<CEnumComboBox*>(CWnd::FromHandlePermanent(::GetParent(h)));
    if (!combo || !combo->m_pfnEditProc)
        return ::DefWindowProc(h, msg, wp, lp);
    switch (msg)
    {
    case WM_SETTEXT:
        if (!(combo->m_dwFlags & 0x1))
            return 0;
        break;
    case WM_KEYDOWN:
        // Keys that would move the caret or delete text are swallowed, so the edit keeps showing
        // the chosen entry.
        if (wp == VK_BACK || wp == VK_END || wp == VK_HOME || wp == VK_LEFT || wp == VK_RIGHT ||
            wp == VK_DELETE)
            return 0;
        break;
    case WM_CHAR:
        // Control characters other than backspace go on to the original procedure; printable ones
        // become key choices and are never inserted.
        if (wp < 0x20)
        {
            if (wp == VK_BACK)
                return 0;
            break;
        }
        combo->UpdateEnumKey((UINT)wp);
        return 0;
    case WM_LBUTTONDBLCLK:
        combo->Rotate(0);
        return 0;
    default:
        break;
    }
    return ::CallWindowProc(combo->m_pfnEditProc, h, msg, wp, lp);
}

BOOL CEnumComboBox::PreTranslateMessage(MSG* msg)
{
    // With the list open, the keys are left to the list itself.
    if (msg->message == WM_KEYDOWN && IsWindowEnabled() && !GetDroppedState() &&
        (msg->hwnd == m_hWnd || msg->hwnd == EditPart()))
    {
        int previous = EnumSpinStep(msg->wParam, m_nPrevKey, m_nNextKey);
        // A negative result means the key is not a spin key; otherwise it is the direction for
        // Rotate, and TRUE stops the key from being dispatched further.
        if (previous >= 0)
        {
            Rotate(previous);
            return TRUE;
        }
    }
    return CComboBox::PreTranslateMessage(msg);
}

BOOL CEnumComboBox::OnSelchange()
{
    // While the list is open, moving through it commits nothing; OnSelendok does that once the
    // user accepts. Returning FALSE lets the parent receive the notification too.
    if (!GetDroppedState())
        SetEnumIndex(GetCurSel());
    return FALSE;
}

BOOL CEnumComboBox::OnSelendok()
{
    SetEnumIndex(GetCurSel());
    return FALSE;
}

BOOL CEnumComboBox::OnSetfocus()
{
    SetEditSel(0, -1);
    return FALSE;
}

void CEnumComboBox::OnDestroy()
{
    if (m_pfnEditProc)
    {
        // A parent gets WM_DESTROY before its children, so the edit still exists and can have its
        // own procedure back.
        if (HWND edit = EditPart())
            ::SetWindowLongPtr(edit, GWLP_WNDPROC, (LONG_PTR)m_pfnEditProc);
        m_pfnEditProc = nullptr;
    }
    Default();
}
