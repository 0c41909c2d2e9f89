// The animation control ("SysAnimate32"): plays a silent AVI clip (an "AVI"
// resource or a file) frame by frame at the clip's own rate, on a window
// timer. ACN_START and ACN_STOP reach the parent as WM_COMMAND notifications.
#pragma once

#include "platform/ui/Wnd.h"

#define ANIMATE_CLASS "SysAnimate32"

#define ACS_CENTER 0x0001      // the frame is centred; the window keeps its size
#define ACS_TRANSPARENT 0x0002 // the colour of the frame's top-left pixel shows the background
#define ACS_AUTOPLAY 0x0004    // plays, repeating, as soon as a clip is opened
#define ACS_TIMER 0x0008       // accepted; every clip plays on the window's timer

// wParam: module of the resource (or null), lParam: resource name or id of
// type "AVI", else a file path; null lParam closes the clip.
#define ACM_OPEN (WM_USER + 100)
// wParam: times to play (-1: until stopped), lParam: MAKELONG(from, to),
// to 0xFFFF = the last frame; from == to shows that frame.
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)

#define ACN_START 1
#define ACN_STOP 2

#define Animate_Open(h, name) (BOOL) SendMessage((h), ACM_OPEN, 0, (LPARAM)(LPCSTR)(name))
#define Animate_Play(h, from, to, rep)                                                             \
    (BOOL) SendMessage((h), ACM_PLAY, (WPARAM)(rep), (LPARAM)MAKELONG((from), (to)))
#define Animate_Stop(h) (BOOL) SendMessage((h), ACM_STOP, 0, 0)
#define Animate_Close(h) Animate_Open((h), nullptr)
#define Animate_Seek(h, frame) Animate_Play((h), (frame), (frame), 1)

class PLATFORM_API CAnimateCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // A file, or a resource of that name in the resource module.
    BOOL Open(LPCSTR fileName);
    // The "AVI" resource `id`, looked up along the modules (the current
    // resource module first).
    BOOL Open(UINT id);
    BOOL Play(UINT from, UINT to, UINT repeat);
    BOOL Stop();
    BOOL Close();
    BOOL Seek(UINT to);
    BOOL IsPlaying() const;
};
