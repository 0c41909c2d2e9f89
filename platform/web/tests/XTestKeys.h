// Keys as the X server delivers them to the focused window, for the tests
// that type into a web page on their own X server (XvfbApp.h): XTest's fake
// key events through libX11 and libXtst, loaded at run time.
#pragma once

#include <dlfcn.h>

class XTestKeys
{
public:
    XTestKeys()
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_x11 || !m_xtst)
            return;
        auto open = (OpenFn)dlsym(m_x11, "XOpenDisplay");
        m_code = (CodeFn)dlsym(m_x11, "XKeysymToKeycode");
        m_flush = (FlushFn)dlsym(m_x11, "XFlush");
        m_close = (FlushFn)dlsym(m_x11, "XCloseDisplay");
        m_fake = (FakeFn)dlsym(m_xtst, "XTestFakeKeyEvent");
        if (open && m_code && m_flush && m_close && m_fake)
            m_display = open(nullptr);
    }
    ~XTestKeys()
    {
        if (m_display)
            m_close(m_display);
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    XTestKeys(const XTestKeys&) = delete;
    XTestKeys& operator=(const XTestKeys&) = delete;

    // False when the libraries or the display could not be had.
    bool Ready() const { return m_display != nullptr; }
    // Presses and releases the key of the X key symbol (0xFFC2 is F5,
    // 0xFFE1 the left Shift, letters are their ASCII codes).
    void Press(unsigned long keysym)
    {
        if (!m_display)
            return;
        unsigned code = m_code(m_display, keysym);
        m_fake(m_display, code, 1, 0);
        m_fake(m_display, code, 0, 0);
        m_flush(m_display);
    }

private:
    using OpenFn = void* (*)(const char*);
    using CodeFn = unsigned char (*)(void*, unsigned long);
    using FakeFn = int (*)(void*, unsigned, int, unsigned long);
    using FlushFn = int (*)(void*);
    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
    CodeFn m_code = nullptr;
    FakeFn m_fake = nullptr;
    FlushFn m_flush = nullptr;
    FlushFn m_close = nullptr;
};
