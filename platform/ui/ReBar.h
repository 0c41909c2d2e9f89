// CReBar: the framework's control bar over a rebar control. A frame lays it
// out along its edge like any bar, as high as its bands; each band holds a
// bar (a tool bar, a dialog bar) or any window, whose commands and
// notifications go on to the frame. The bands follow their bars' visibility,
// and a change of the bar's height lays the frame out again.
#pragma once

#include "platform/ui/ControlBar.h"
#include "platform/ui/ReBarCtrl.h"

class CBitmap;

class PLATFORM_API CReBar : public CControlBar
{
    DECLARE_DYNAMIC(CReBar)
public:
    CReBar();

    BOOL Create(CWnd* parent, DWORD ctrlStyle = RBS_BANDBORDERS,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                UINT id = AFX_IDW_REBAR);
    // A band for `bar` at the end: its least size is the bar's own (a
    // control bar's fixed layout, else its window's size).
    BOOL AddBar(CWnd* bar, LPCSTR text = nullptr, CBitmap* bitmap = nullptr,
                DWORD style = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    BOOL AddBar(CWnd* bar, COLORREF fore, COLORREF back, LPCSTR text = nullptr,
                DWORD style = RBBS_GRIPPERALWAYS);
    CReBarCtrl& GetReBarCtrl() const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnRecalcParent(WPARAM wp, LPARAM lp);
    afx_msg void OnHeightChange(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    BOOL AddBand(CWnd* bar, REBARBANDINFO* info);
    // The bands shown as their windows are (a hidden bar hides its band).
    void SyncBands();
    mutable CReBarCtrl m_ctrl; // a view of the window, never its owner
};
