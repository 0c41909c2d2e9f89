/*
 * Stretches the notice dialog across the screen between the quote area and the task bar.
 * OnInitDialog lets the base set up first and then applies PlacementRect.
 */
#include "pages/ProductNoticeDlg.h"

#include "pages/QuoteResource.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"

CProductNoticeDlg::CProductNoticeDlg(CWnd* parent) : CInfoWebDialog(IDD_PRODUCTNOTICE, IDC_NOTICE_BROWSER, parent) {}

CProductNoticeDlg::~CProductNoticeDlg() = default;

CRect CProductNoticeDlg::PlacementRect()
{
    // The quote area is kept in the main window's client coordinates.
    POINT top{g_rcQuoteArea.left, g_rcQuoteArea.top};
    if (g_hMainWnd && ::IsWindow(g_hMainWnd))
        ::ClientToScreen(g_hMainWnd, &top);
    int taskBar = 0;
    if (HWND bar = ::FindWindow("Shell_TrayWnd", nullptr))
    {
        CRect r;
        ::GetWindowRect(bar, &r);
        taskBar = r.Height();
    }
    // With the quote area's top at 120 on a screen 1080 high, a task bar of 40 and a hidden status
    // bar of 20, the rectangle runs from 125 down to 1015.
    const int hiddenPane = g_rcHiddenStatusBar.bottom - g_rcHiddenStatusBar.top;
    return CRect(0, top.y + 5, ::GetSystemMetrics(SM_CXSCREEN),
                 ::GetSystemMetrics(SM_CYSCREEN) - taskBar - hiddenPane - 5);
}

BOOL CProductNoticeDlg::OnInitDialog()
{
    CInfoWebDialog::OnInitDialog();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = PlacementRect();
    SetWindowPlacement(&placement);
    return TRUE;
}

void CProductNoticeDlg::OnCancel()
{
    UpdateData(TRUE);
    // Unregistering needs the window handle, so it comes before the base class closes the dialog.
    UnregisterPageWnd(m_hWnd);
    CInfoWebDialog::OnCancel();
}
