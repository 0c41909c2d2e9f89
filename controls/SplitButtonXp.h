// CSplitButtonXp: an owner-drawn push button holding a list of choices, each
// with a 32-bit value. The face shows the current choice; a click on it steps
// to the next one, the 15-pixel arrow part at the right opens them as a menu.
// Every change the user makes reaches the parent as WM_COMMAND with
// notification code 9 (the value of CBN_SELENDOK).
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/ui/Afx.h"

// State bits of the button.
#define SPLITBTN_TRACKING 0x01
#define SPLITBTN_HOT 0x04
#define SPLITBTN_MENU 0x40

class AFX_EXT_CLASS CSplitButtonXp : public CButton
{
public:
    static constexpr int kArrowWidth = 15;
    static constexpr UINT kChangeCode = 9;

    CSplitButtonXp() = default;
    ~CSplitButtonXp() override;

    // Appends a choice; the first one of an empty list becomes current and
    // its text the window text. Returns the new index.
    int AddString(const char* text, UINT value);
    // Removes all choices; the window text stays.
    void ResetContext();
    // Makes index current and shows its text: 1 when done, 0 when the index
    // lies outside the list and nothing changed.
    int SetIndex(int index);
    int GetIndex() const { return m_current; }
    // The current choice's value, 0 when there is none.
    UINT GetCurSel() const;
    // The last choice whose value equals `value` becomes current.
    void SetCurSel(UINT value);
    int GetCount() const { return (int)m_texts.size(); }
    DWORD GetSplitState() const { return m_state; }

    // A downward three-row triangle with its tip at `pt`.
    void DrawArrow(CDC* dc, CPoint pt, COLORREF color);

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // The arrow part of a client rectangle.
    static RECT ArrowRect(const RECT& r)
    {
        return RECT{r.right - kArrowWidth, r.top, r.right, r.bottom};
    }
    // DrawText format for a button style (alignment bits, one line when the
    // text has no line feed).
    static UINT TextFormat(DWORD style, const char* text);

protected:
    // A line with its own one-pixel pen of the colour.
    void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);

    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnMouseHover(UINT flags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnClicked();
    DECLARE_MESSAGE_MAP()

private:
    void Select(int index);
    void NotifyChange();

    DWORD m_state = 0;
    std::vector<CString> m_texts;
    std::vector<DWORD> m_values;
    int m_current = -1;
};
