// Pop-up notification windows: a picture panel with a title, a message and a
// close button that slides up at the bottom right of the screen's work area
// (or of a chosen window), stacks above the most recent one, plays an alert
// sound, holds (10 s by default), slides away and deletes itself. A click on
// the text can post a caller-chosen message.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/ImageList.h"

// Plays a WAVE image from memory with the PlaySound flags; what the
// notifier's alert sound goes through. Returns non-zero when played.
typedef BOOL (*ALERTSOUNDPROC)(const void* wave, DWORD size, UINT flags);

class AFX_EXT_CLASS CMsgWnd : public CWnd
{
public:
    CMsgWnd();
    ~CMsgWnd() override;

    // A new notifier on the heap; one whose creation fails is freed again.
    static void PopMsgWnd(const char* text, int soundType, HWND notifyWnd, UINT notifyMsg,
                          WPARAM wParam, LPARAM lParam);
    // Destroys every notifier and empties the list.
    static void RemoveAll();
    // Null or "" keeps the title.
    static void SetMsgTitle(const char* title);
    // Slide-out step interval; 0: a notifier stays after its hold. Returns the previous one.
    static UINT SetFreshElapse(UINT ms);
    static UINT SetDelayElapse(UINT ms);
    static HWND SetAlignWnd(HWND wnd);
    static void PlayAlertSound(int soundType);
    // The player of alert sounds: the layer's PlaySound of the WAVE image
    // unless replaced; null plays nothing. Returns the previous one.
    static ALERTSOUNDPROC SetAlertSoundPlayer(ALERTSOUNDPROC player);

    BOOL Create(const char* text, int soundType, HWND notifyWnd, UINT notifyMsg, WPARAM wParam,
                LPARAM lParam);

protected:
    friend struct CMsgWndTestPeer;
    void Place();
    void MoveToHeight();
    void StartTimer(UINT id, UINT elapse);
    void StopTimer();
    void Release();
    RECT CloseRect() const;
    RECT MessageRect() const;

    void PostNcDestroy() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HBITMAP m_hPicture = nullptr;
    CFont m_font;
    int m_nWidth = 0;
    int m_nFullHeight = 0;
    int m_nHeight = 1;
    CImageList m_closeImages;
    int m_nHover = 0; // bit 0 over the close button, bit 1 over the text
    int m_nCloseImage = 0;
    CString m_text;
    HWND m_hNotify = nullptr;
    POINT m_ptDown{-1, -1};
    POINT m_ptAnchor{};
    UINT m_nNotifyMsg = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    UINT m_nTimer = 0;
    UINT m_nTimerElapse = 0;

    static CString s_title;
    static std::vector<CMsgWnd*> s_list;
    static HWND s_last;
    static HWND s_align;
    static UINT s_inElapse;
    static UINT s_outElapse;
    static UINT s_holdElapse;
    static WORD s_atom;
};
