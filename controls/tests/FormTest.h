// Shared pieces of the form-control tests: a CFlexDialog host built from an
// in-memory template that counts the notifications its children send, the
// application object (balloons are owned by the main window), and helpers
// that type and click through the layer's synthesized Qt input.
#pragma once

#include <QApplication>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstring>

#include "controls/BalloonTip.h"
#include "controls/FlexDialog.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

inline DialogItemTemplate FormItem(const char* cls, const char* text, int id, DWORD style, RECT r)
{
    DialogItemTemplate it;
    it.className = cls;
    it.text = text;
    it.id = id;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.rect = r;
    return it;
}

inline DialogTemplate FormTemplate(std::vector<DialogItemTemplate> items, RECT rect = RECT{0, 0, 240, 160})
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    t.rect = rect;
    t.caption = "表单";
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items = std::move(items);
    return t;
}

// The host: a CFlexDialog that records every WM_COMMAND notification.
class CFormHost : public CFlexDialog
{
public:
    CFormHost() : CFlexDialog(0) {}
    struct Note
    {
        UINT id, code;
    };
    std::vector<Note> notes;
    int Count(UINT id, UINT code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.id == id && x.code == code;
        return n;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        // What the control handles itself (reflection) the parent never sees.
        if (lp && ReflectLastMsg((HWND)lp))
            return TRUE;
        notes.push_back(Note{LOWORD(wp), HIWORD(wp)});
        return CFlexDialog::OnCommand(wp, lp);
    }
    BOOL Open(const DialogTemplate& t)
    {
        m_tpl = t;
        if (!CreateIndirect(&m_tpl, nullptr))
            return FALSE;
        AfxGetApp()->m_pMainWnd = this; // balloons are owned by the main window
        return TRUE;
    }
    ~CFormHost() override
    {
        if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this)
            AfxGetApp()->m_pMainWnd = nullptr;
        if (m_hWnd)
            DestroyWindow();
    }
    DialogTemplate m_tpl;
};

inline CWinApp& FormTestApp()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("FormTest");
    return *app;
}

// Types a text into the focused window as key presses.
inline void TypeText(HWND h, const char* text)
{
    for (const char* p = text; *p; ++p) {
        char c = *p;
        int key = (c >= '0' && c <= '9') ? Qt::Key_0 + (c - '0')
                  : c == '.'             ? Qt::Key_Period
                  : c == '-'             ? Qt::Key_Minus
                  : (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a')
                  : (c >= 'A' && c <= 'Z') ? Qt::Key_A + (c - 'A')
                                           : Qt::Key_unknown;
        uitest::TypeKey(h, key, Qt::NoModifier, QString(QChar(c)));
        uitest::Pump();
    }
}

inline std::string WindowText(HWND h)
{
    char buf[512] = "";
    ::GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Balloons on screen now (their objects).
inline BOOL CALLBACK CollectBalloon(HWND h, LPARAM lp)
{
    char cls[64] = "";
    ::GetClassName(h, cls, sizeof cls);
    if (!strcmp(cls, "BalloonTipClass") && ::IsWindowVisible(h))
        if (CBalloonTip* b = dynamic_cast<CBalloonTip*>(CWnd::FromHandlePermanent(h)))
            ((std::vector<CBalloonTip*>*)lp)->push_back(b);
    return TRUE;
}

inline std::vector<CBalloonTip*> OpenBalloons()
{
    std::vector<CBalloonTip*> v;
    ::EnumWindows(CollectBalloon, (LPARAM)&v);
    return v;
}

inline void CloseBalloons()
{
    for (CBalloonTip* b : OpenBalloons())
        b->DestroyWindow();
    uitest::Pump();
}
