// CFlexButton: an owner-drawn, double-buffered button whose frame is stretched
// from a shared 22x22 template by the nine-slice rule (3-pixel corners and
// edges), with per-state images, merge bits for touching neighbours and a
// tool tip. Check and radio buttons keep their check state themselves.
#pragma once

#include "platform/ui/Afx.h"

// State bits (GetFlexState).
#define FLEXBTN_TYPEMASK 0x000F
#define FLEXBTN_TRACKING 0x0010
#define FLEXBTN_HOT 0x0020
#define FLEXBTN_CHECKED 0x0040
#define FLEXBTN_MERGE_LEFT 0x0100
#define FLEXBTN_MERGE_TOP 0x0200
#define FLEXBTN_MERGE_RIGHT 0x0400
#define FLEXBTN_MERGE_BOTTOM 0x0800

class AFX_EXT_CLASS CFlexButton : public CButton
{
public:
    CFlexButton();
    ~CFlexButton() override;

    void SetBitmap(HBITMAP bitmap, COLORREF mask, int frames);
    void SetBitmap(UINT id, HINSTANCE module, COLORREF mask, int frames);
    void SetIcon(HICON icon, int size);
    void SetIcon(UINT id, int size, HINSTANCE module);
    void SetTextColor(COLORREF color) { m_crText = color; }
    void SetFrameTemplate(HIMAGELIST frames) { m_hFrame = frames; }
    void SetFrameTemplateIndex(int index);
    void SetFrameMerge(UINT merge) { m_dwState = (m_dwState & ~0xF00u) | (merge & 0xF00); }
    void SetToolTipText(const char* text, BOOL activate);
    DWORD GetFlexState() const { return m_dwState; }
    HIMAGELIST GetFrameTemplate() const { return m_hFrame; }
    // The checked bit as BM_SETCHECK sets it, for a button without a window.
    void OnSetCheckForTest(int check) { check ? m_dwState |= FLEXBTN_CHECKED : m_dwState &= ~(DWORD)FLEXBTN_CHECKED; }

    // The shared frame templates of bitmaps 100 and 101 (made on first use).
    static HIMAGELIST SharedFrameTemplate(int index);

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    // Draws the skinned frame into dc over rect (nine-slice, merge bits).
    void DrawFrame(HDC dc, const RECT* rect, UINT itemState);

protected:
    void CreateBkgndDC();
    void DeleteBkgndDC();
    UINT GetTextFormat();
    void DrawStateImage(HDC dc, const RECT& client, bool withCaption, int* imageWidth);
    int StateImageIndex(UINT itemState) const;

    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnMouseHover(UINT flags, CPoint pt);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg UINT OnGetDlgCode();
    afx_msg LRESULT OnSetStyle(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnSetCheck(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnGetCheck(WPARAM wp, LPARAM lp);
    afx_msg void OnDoubleclicked();

    HIMAGELIST m_hImages = nullptr;
    COLORREF m_crText = 0xFFFFFFFF;
    DWORD m_dwState = 0;
    // The tool tip, made by the first SetToolTipText: tool 1 is the
    // button's client rectangle; the button relays its messages to it.
    CToolTipCtrl* m_pToolTip = nullptr;
    HIMAGELIST m_hFrame = nullptr;
    HDC m_hBkDC = nullptr;
    HBITMAP m_hBkBitmap = nullptr;
    HGDIOBJ m_hBkOld = nullptr;

    DECLARE_MESSAGE_MAP()
};
