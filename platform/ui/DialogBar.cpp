// CDialogBar.
#include "platform/ui/DialogBar.h"

#include "platform/ui/DialogManager.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

namespace
{
// Creates a control bar from a dialog template and fits it into its frame. CreateIndirect rewrites
// the template as a plain child dialog, hands the object to the window-created hook through
// t_barInit, takes the window's size as the bar's default and joins the frame before showing the
// bar. CalcFixedLayout later answers from that size, and PreTranslateMessage gives keys typed in
// the bar's controls to the dialog navigation.
thread_local CDialogBar* t_barInit = nullptr;

// The bar's object takes the dialog window as it is made, so WM_INITDIALOG
// and the controls' first notifications already pass through it.
void OnBarCreated(HWND h, const CREATESTRUCT*)
{
    CDialogBar* bar = t_barInit;
    if (!bar)
        return;
    // Cleared on the first window, the bar itself, so the hook ignores the controls created after
    // it.
    t_barInit = nullptr;
    bar->Attach(h);
    bar->PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    if (old != &AfxWndProc && !bar->m_pfnSuper)
        bar->m_pfnSuper = old;
}
} // namespace

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
END_MESSAGE_MAP()

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* parent, UINT idTemplate, UINT style, UINT id)
{
    return Create(parent, MAKEINTRESOURCE(idTemplate), style, id);
}

BOOL CDialogBar::Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id)
{
    if (!templateName)
        return FALSE;
    DialogTemplate tpl;
    if (!ResLoadDialog(AfxFindResourceHandle(templateName, RT_DIALOG), templateName, &tpl))
        return FALSE;
    return CreateIndirect(parent, &tpl, style, id, AfxFindResourceHandle(templateName, RT_DIALOG));
}

BOOL CDialogBar::CreateIndirect(CWnd* parent, const DialogTemplate* t, UINT style, UINT id,
                                HINSTANCE module)
{
    ui::EnsureApp();
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return CreateIndirect(parent, t, style, id, module); });
    // A bar that already has a window is refused, so the object never loses track of it.
    if (!t || !parent || !parent->m_hWnd || m_hWnd)
        return FALSE;
    m_dwStyle = style & CBRS_ALL;
    // A child dialog without caption or frame; it is shown once it has its
    // place.
    DialogTemplate child = *t;
    child.style = (child.style & ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                          DS_MODALFRAME | WS_VISIBLE | WS_BORDER)) |
                  WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    t_barInit = this;
    WNDCREATEDPROC old = SetWindowCreatedHook(&OnBarCreated);
    HWND h = ::CreateDialogIndirectParam(module ? module : AfxGetResourceHandle(), &child,
                                         parent->m_hWnd, nullptr, 0);
    SetWindowCreatedHook(old);
    t_barInit = nullptr;
    if (!h)
    {
        // Creation can fail after the hook attached the bar, for example when a control could not
        // be made and the dialog was destroyed. Detach keeps the object from holding a dead
        // handle, so creation can be tried again.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    if (m_hWnd != h)
        return FALSE;
    ::SetWindowLongPtr(h, GWLP_ID, (LONG_PTR)id);
    CRect r;
    GetWindowRect(&r);
    // Measured before the bar joins the frame, while the window still has the template's size.
    m_sizeDefault = r.Size();
    // A dialog is not made through CWnd::CreateEx: the bar joins its frame
    // here.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(parent->m_hWnd)))
    {
        m_pDockSite = frame;
        frame->AddControlBar(this);
    }
    if (style & WS_VISIBLE)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // 32767 stands for unlimited length: with a default of 300 by 40, a stretched horizontal bar
    // answers 32767 by 40.
    if (bStretch)
        return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

BOOL CDialogBar::PreTranslateMessage(MSG* msg)
{
    if (CControlBar::PreTranslateMessage(msg))
        return TRUE;
    // Tab and the arrows move among the bar's controls.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && ::IsChild(m_hWnd, msg->hwnd))
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}
