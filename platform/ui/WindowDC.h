// The DCs of a window for the framework: CPaintDC (BeginPaint/EndPaint in
// WM_PAINT), CClientDC (the client area) and CWindowDC (the whole window).
#pragma once

#include "platform/ui/Wnd.h"

class PLATFORM_API CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

class PLATFORM_API CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

class PLATFORM_API CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};
