// CLinkStatic: a dialog static that behaves as a web link: drawn in link
// colours (the hover colour under the mouse, the visited colour after a
// successful open), optionally underlined, with a hand cursor and a tool
// tip naming its target, opening the target when clicked. Only http and
// https addresses are opened, through the platform's opener.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/ToolTip.h"

class CLinkStatic : public CStatic
{
public:
    CLinkStatic();
    ~CLinkStatic() override;

    void SetURL(const char* url);
    const CString& GetURL() const { return m_strURL; }
    void SetUnderline(BOOL underline);
    void SetVisited(BOOL visited);
    BOOL IsVisited() const { return m_bVisited; }
    BOOL IsHovering() const { return m_bOverControl; }
    // Opens the target; the shell's result (above 32 success). A target
    // that is not an http or https address is refused with SE_ERR_NOASSOC.
    static HINSTANCE GotoURL(const char* url, int showCmd);
    // The text of the error box for a result code.
    static CString GetErrorText(int code);
    COLORREF GetTextColor() const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnClicked();
    afx_msg void OnDestroy();

private:
    void PositionWindow();
    void ApplyFont();
    void ReportError(int code);

    COLORREF m_crLinkColour = RGB(0, 0, 238);
    COLORREF m_crVisitedColour = RGB(85, 26, 139);
    COLORREF m_crHoverColour;
    BOOL m_bOverControl = FALSE;
    BOOL m_bVisited = FALSE;
    BOOL m_bUnderline = TRUE;
    BOOL m_bAdjustToFit = TRUE;
    CString m_strURL;
    CFont m_Font;
    HCURSOR m_hLinkCursor = nullptr;
    CToolTipCtrl m_ToolTip;

    DECLARE_MESSAGE_MAP()
};
