// Keys typed into a hosted control's Qt widget: offered to the message
// loop's PreTranslateMessage chain as the WM_KEYDOWN / WM_KEYUP the control's
// window would get, so a window above it can take them first.
#include <QKeyEvent>

#include "platform/ui/ControlSite.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

BOOL AfxPreTranslateHostedKey(HWND control, QKeyEvent* e)
{
    if (!e || !::IsWindow(control))
        return FALSE;
    UINT vk = ui::VkFromQt(e->key(), e->modifiers(), e->nativeVirtualKey());
    if (!vk)
        return FALSE;
    bool down = e->type() == QEvent::KeyPress;
    bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    DWORD l = 1u | (ui::ScanFromVk(vk) & 0xFF) << 16;
    if (ui::KeyIsExtended(vk))
        l |= 1u << 24;
    if (alt)
        l |= 1u << 29;
    if (!down || e->isAutoRepeat())
        l |= 1u << 30;
    if (!down)
        l |= 1u << 31;
    MSG msg{};
    msg.hwnd = control;
    msg.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    msg.wParam = vk;
    msg.lParam = (LPARAM)l;
    msg.time = ::GetTickCount();
    return AfxPreTranslateMessage(&msg);
}
