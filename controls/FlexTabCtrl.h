// CFlexTabCtrl: a tab control that paints its own tabs without flicker:
// rounded outer corners, a white-to-blue gradient for the unselected tabs,
// the face colour and blue text for the selected one. It also computes the
// page rectangle between its tabs and its border.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/TreeCtrl.h"

class AFX_EXT_CLASS CFlexTabCtrl : public CTabCtrl
{
public:
    static constexpr COLORREF kEdgeColor = RGB(160, 160, 160);
    static constexpr COLORREF kGradientTo = RGB(176, 196, 220);
    static constexpr COLORREF kSelectedText = RGB(0, 0, 255);

    CFlexTabCtrl();
    ~CFlexTabCtrl() override;

    // The page rectangle: the client area less a pixel at top and bottom
    // and less the tab strip on the side the style puts it.
    void GetAttachRect(RECT* out);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // One tab drawn into `dc` at its rectangle (what the paint does for each).
    void DrawTab(HDC dc, int index);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    bool OwnerDrawn() const { return (GetStyle() & TCS_OWNERDRAWFIXED) != 0; }
};
