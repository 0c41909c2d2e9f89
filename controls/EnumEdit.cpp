/*
 * Keeps a dictionary and the index of the chosen entry, and shows that entry's text as the whole
 * content of the edit. Typed characters, rotation keys and callers all end in SetEnumIndex, which
 * raises flag 0x1 while it writes; WindowProc drops a WM_SETTEXT that comes without the flag.
 * OnChar and Rotate then send EN_CHANGE to the parent, but only when the index changed.
 */
#include "controls/EnumEdit.h"

#include "controls/EnumDict.h"

IMPLEMENT_DYNAMIC(CEnumEdit, CEdit)

BEGIN_MESSAGE_MAP(CEnumEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_CONTROL_REFLECT_EX(EN_SETFOCUS, OnSetfocus)
END_MESSAGE_MAP()

void CEnumEdit::SetEnumDict(const char* dictionary)
{
    // Read from the old dictionary before it is replaced: the same value is looked up in the new
    // one, and entry 0 is taken when it is gone.
    std::string kept = EnumField(m_dict, m_nIndex, 0);
    m_dict = dictionary ? dictionary : "";
    int i = EnumFind(m_dict, kept.c_str());
    m_nIndex = -1; // so that SetEnumIndex shows the entry
    SetEnumIndex(i < 0 ? 0 : i);
}

int CEnumEdit::GetEnumCount()
{
    return EnumCount(m_dict);
}

CString CEnumEdit::GetEnumValue(int index)
{
    return EnumFieldAt(m_dict, index, m_nIndex, 0);
}

CString CEnumEdit::GetEnumText(int index)
{
    return EnumFieldAt(m_dict, index, m_nIndex, 1);
}

BOOL CEnumEdit::SetEnumIndex(int index)
{
    // An unknown value arrives here as -1; that and the entry already shown both give FALSE, so no
    // notification follows.
    if (index < 0 || index >= GetEnumCount() || index == m_nIndex)
        return FALSE;
    m_nIndex = index;
    if (m_hWnd)
    {
        m_dwFlags |= 0x1;
        SetWindowText(EnumField(m_dict, index, 1).c_str());
        m_dwFlags &= ~0x1u;
        if (::GetFocus() == m_hWnd)
            SetSel(0, -1);
    }
    return TRUE;
}

BOOL CEnumEdit::SetEnumValue(const char* value)
{
    return SetEnumIndex(EnumFind(m_dict, value));
}

void CEnumEdit::Rotate(int previous)
{
    int n = GetEnumCount();
    // Adding n keeps the step back from going negative: with 3 entries, index 0 goes to (0 - 1 +
    // 3) % 3 = 2.
    int i = previous ? (m_nIndex - 1 + n) % n : (m_nIndex + 1) % n;
    if (SetEnumIndex(i))
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                      (LPARAM)m_hWnd);
}

BOOL CEnumEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && IsWindowEnabled())
    {
        int previous = EnumSpinStep(msg->wParam, m_nPrevKey, m_nNextKey);
        if (previous >= 0)
        {
            Rotate(previous);
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CEnumEdit::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_SETTEXT && !(m_dwFlags & 0x1))
        return 0; // only the control itself sets its text
    return CEdit::WindowProc(msg, wp, lp);
}

void CEnumEdit::OnChar(UINT ch, UINT, UINT)
{
    // Typing can choose only entries whose value is a single character; the character itself is
    // not passed on to the edit.
    char value[2] = {(char)ch, 0};
    if (SetEnumValue(value))
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                      (LPARAM)m_hWnd);
}

void CEnumEdit::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT || key == VK_DELETE)
        return;
    Default();
}

BOOL CEnumEdit::OnSetfocus()
{
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    // FALSE lets the parent handle EN_SETFOCUS as well.
    return FALSE;
}
