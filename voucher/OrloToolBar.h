// The report window's tool bar: buttons with 22 x 22 icons (a normal and a
// hot image list) and text labels beside them, each between 50 and 150
// pixels wide, added one at a time. The user may rearrange the buttons
// (the bar's customisation notifications), child controls of the bar stand
// over the buttons whose command is their id, and a drop-down button opens
// the menu its data names.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/ImageList.h"

class COrloToolBar : public CToolBar
{
public:
    COrloToolBar();

    // The tool bar (ctrlStyle: TBSTYLE_*; style: window and CBRS_* bits)
    // with its two image lists and the drop-down arrow style.
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id);
    // One button at the end: command 0 makes a separator. The icons come
    // from `module` (null: the framework's resource chain); without a second
    // icon the hot one is used for both. All buttons are then sized from the
    // first button's rectangle.
    BOOL AddButton(UINT command, UINT iconId, UINT hotIconId, LPCSTR text, BYTE style = BTNS_BUTTON,
                   BYTE state = TBSTATE_ENABLED, HINSTANCE module = nullptr);

    // The bar's child control whose id is `command`, or null.
    virtual CWnd* FindControl(UINT command);
    // Whether the button of `command` shows its text: always.
    virtual BOOL HasButtonText(UINT command);
    // Separators take the separator width (unless -1); every child control
    // stands over the button of its id, and the controls of available
    // buttons the bar no longer holds are hidden.
    virtual void PositionControls();
    // All buttons of the bar, in order.
    virtual void GetButtonTable(std::vector<TBBUTTON>& table);
    // The bar's buttons replaced by those of `table`.
    virtual void SetButtonTable(const std::vector<TBBUTTON>& table);

    int m_nImageWidth = 22;
    int m_nImageHeight = 22;
    CString m_strText;
    // The buttons the user may choose from while rearranging (none unless
    // given); the texts shown for them come from their commands' strings.
    std::vector<TBBUTTON> m_available;
    // The width of separators that carry a child control (-1: left as is).
    int m_nSeparatorWidth = -1;

protected:
    afx_msg void OnBeginAdjust(NMHDR* nm, LRESULT* result);
    afx_msg void OnEndAdjust(NMHDR* nm, LRESULT* result);
    afx_msg void OnBeginDrag(NMHDR* nm, LRESULT* result);
    afx_msg void OnQueryInsert(NMHDR* nm, LRESULT* result);
    afx_msg void OnQueryDelete(NMHDR* nm, LRESULT* result);
    afx_msg void OnGetButtonInfo(NMHDR* nm, LRESULT* result);
    afx_msg void OnCustomHelp(NMHDR* nm, LRESULT* result);
    afx_msg void OnReset(NMHDR* nm, LRESULT* result);
    afx_msg void OnToolBarChange(NMHDR* nm, LRESULT* result);
    afx_msg void OnDropDown(NMHDR* nm, LRESULT* result);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CImageList m_images;
    CImageList m_hotImages;
    // Kept when the user starts rearranging: the remembered width and the
    // buttons, which a reset puts back.
    int m_nSavedMRUWidth = 0;
    std::vector<TBBUTTON> m_saved;
};
