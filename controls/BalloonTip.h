// CBalloonTip: a self-deleting pop-up that points with a stem at a spot of
// the screen and shows an icon, a bold title, an optional close button and a
// message; it closes after a time-out, on its close button, or on the next
// mouse press or key press of the thread. LaunchBalloon makes one in a call.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

#define BALLOON_TOPMOST 0x001
#define BALLOON_CLOSEBUTTON 0x002
#define BALLOON_NOSTEM 0x004
#define BALLOON_CLOSEONMOUSE 0x100
#define BALLOON_CLOSEONKEY 0x200

#define WM_BALLOON_MOUSEHOOK (WM_USER + 361)
#define WM_BALLOON_KEYBOARDHOOK (WM_USER + 362)
#define WM_BALLOON_CALLWNDRETHOOK (WM_USER + 363)

class AFX_EXT_CLASS CBalloonTip : public CWnd
{
public:
    CBalloonTip();
    ~CBalloonTip() override;

    BOOL Create(const char* title, const char* text, POINT* anchor, DWORD options, CWnd* anchorWnd,
                DWORD timeout, HICON icon);
    void SetAnchorPoint(POINT* anchor, CWnd* anchorWnd);

    static void LaunchBalloon(const char* title, const char* text, POINT* anchor,
                              const char* iconName, DWORD options, CWnd* anchorWnd, DWORD timeout);
    static void LaunchBalloon(const char* title, const char* text, POINT* anchor, int iconType,
                              DWORD options, CWnd* anchorWnd, DWORD timeout);
    static void LaunchBalloon(CWnd* control, const char* title, const char* text, int iconType,
                              BOOL focus);
    static void LaunchBalloon(CWnd* dialog, UINT id, const char* title, const char* text,
                              int iconType, BOOL focus);

    // Placement for a W x H window at the anchor on the desktop `desk`: the
    // quadrant (1 to 4, 0 without a stem), the window rectangle on the screen
    // and the stem triangle in window coordinates (tip first).
    struct Placement
    {
        int quadrant;
        RECT window;
        POINT stem[3];
    };
    static Placement ComputePlacement(const RECT& desk, POINT anchor, int W, int H, DWORD options);
    static int QuadrantOf(const RECT& desk, POINT anchor);
    // Balloons alive in this process (the slots of the hook table in use).
    static int LiveCount();

    int GetQuadrant() const { return m_quadrant; }
    const std::string& GetMessageText() const { return m_text; }
    // The window's shape (body and stem), in window coordinates; owned by the balloon.
    HRGN GetShape() const { return m_hShape; }
    // Balloon objects alive (created and not yet deleted).
    static int InstanceCount();
    SIZE GetContentSize() const { return SIZE{m_cxContent, m_cyContent}; }

protected:
    POINT GetAnchorPoint();
    RECT GetAnchorScreenBounds();
    int GetBalloonQuadrant();
    void CalcContentSize(HDC dc);
    SIZE CalcWindowSize();
    RECT GetCloseBtnRect();
    void DrawCloseBtnImage(HDC dc);
    void DrawNonClientArea(HDC dc);
    void DrawClientArea(HDC dc);
    void PositionWindow();
    void ShowBalloon();
    void HideBalloon();
    void SetKeyboardHook();
    void RemoveKeyboardHook();
    void SetMouseHook();
    void RemoveMouseHook();
    void SetCallWndRetHook();
    void RemoveCallWndRetHook();
    static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK MouseHookProc(int code, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK CallWndRetProc(int code, WPARAM wp, LPARAM lp);

    void PostNcDestroy() override;

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg void OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* p);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnNcHitTest(CPoint pt);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg LRESULT OnPrint(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnPrintClient(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnMouseHookProc(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnKeyboardHookProc(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnCallWndRetHookProc(WPARAM wp, LPARAM lp);

    DWORD m_dwOptions = 0;
    DWORD m_dwTimeout = 0;
    std::string m_text;
    HWND m_hAnchorWnd = nullptr;
    int m_nAnchorX = 0, m_nAnchorY = 0;
    POINT m_ptPress{-1, -1};
    HRGN m_hShape = nullptr;
    HICON m_hIcon = nullptr;
    int m_cxContent = 0, m_cyContent = 0;
    int m_nCloseState = 0;
    int m_quadrant = 0;
    bool m_bCreated = false;

    DECLARE_MESSAGE_MAP()
};
