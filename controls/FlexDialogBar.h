// CFlexDialogBar: a dockable dialog bar whose docked size the user changes
// by dragging a 4-pixel sizing border on the side that faces the frame's
// client area, and which can host one ordinary window (its in-place window)
// that fills the bar and is offered the bar's commands first.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/DialogBar.h"
#include "platform/ui/FrameWnd.h"

// Codes of the WM_NOTIFY the in-place window gets when the bar is shown or
// hidden.
#define FLEXBAR_SHOWN ((UINT)-98)
#define FLEXBAR_HIDDEN ((UINT)-97)

class AFX_EXT_CLASS CFlexDialogBar : public CDialogBar
{
    DECLARE_DYNAMIC(CFlexDialogBar)
public:
    static constexpr int kSizer = 4;
    static constexpr int kMinSize = 16;
    static constexpr DWORD kRefreshGuard = 0x10000;
    static constexpr DWORD kDragging = 0x20000;
    static constexpr COLORREF kSizerColor = RGB(0, 64, 128);

    CFlexDialogBar();
    ~CFlexDialogBar() override;

    BOOL Create(CWnd* parent, UINT idTemplate, UINT style, UINT id) override;
    // The same from a parsed template.
    BOOL CreateIndirect(CWnd* parent, const DialogTemplate* tpl, UINT style, UINT id,
                        HINSTANCE module = nullptr);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Hides and forgets the previous in-place window, makes `wnd` a child of
    // the bar and shows it: with `fit` the bar takes the window's size plus
    // its borders, otherwise the window fills the attach rectangle.
    void SetInPlaceWnd(CWnd* wnd, BOOL fit);
    // The in-place window, or null (also once that window is gone: the bar
    // keeps its handle, never a pointer that may dangle).
    CWnd* GetInPlaceWnd() const;
    // Values above 15 replace the docked width or height; the bar takes
    // the docked size.
    void SetBarSize(int width, int height);
    // The client rectangle less the four borders and one more pixel at the top.
    void GetAttachClientRect(RECT* out);

    int GetDockedWidth() const { return m_dockedWidth; }
    int GetDockedHeight() const { return m_dockedHeight; }
    DWORD GetFlexFlags() const { return m_flags; }
    RECT GetTracker() const { return m_tracker; }
    // Whether the bar has a sizing border now (dynamic size, not floating).
    bool HasSizer() const;
    // The sizing border in window coordinates (empty without one).
    RECT SizerRect() const;

    // The docked size a sizing drag leaves: `size` changed by how far the
    // border's centre moved towards the frame's client area, at most `size`
    // + `frameExtent` and at least 16.
    static int DraggedSize(DWORD align, int size, POINT start, POINT centre, int frameExtent);

protected:
    afx_msg void OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params);
    afx_msg LRESULT OnNcHitTest(CPoint pt);
    afx_msg void OnNcPaint();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT msg);
    afx_msg void OnNcLButtonDown(UINT hit, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnWindowPosChanged(WINDOWPOS* wp);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    DWORD Alignment() const { return m_dwStyle & CBRS_ALIGN_ANY; }
    void StartDrag();
    void EndDrag(bool apply);
    void DrawTracker();
    void NotifyInPlace(UINT code);
    void PlaceInPlace();

    DWORD m_flags = 0;
    RECT m_tracker{};
    POINT m_start{};
    int m_dockedWidth = 0;
    int m_dockedHeight = 0;
    HWND m_inPlace = nullptr;
};
