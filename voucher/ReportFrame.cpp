// The report as a window: its class, its rebar and tool bar, and the tool
// bar's commands.
#include "voucher/Report.h"
#include "voucher/res/viduz_ids.h"

IMPLEMENT_DYNCREATE(CReport, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CReport, CMDIChildWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND(ID_REPORT_QUERY, OnQuery)
ON_COMMAND(ID_REPORT_PRINT, OnPrintReport)
ON_COMMAND(ID_REPORT_PREVIEW, OnPreviewReport)
ON_COMMAND(ID_REPORT_DESIGN, OnDesign)
ON_COMMAND(ID_REPORT_SAVE, OnSave)
ON_COMMAND(ID_REPORT_EXPORT, OnExport)
END_MESSAGE_MAP()

namespace
{
HICON LibraryIcon(UINT id)
{
    return ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_GROUP_ICON), MAKEINTRESOURCE(id));
}

void TellMainWindow(HWND frame, LPARAM closed)
{
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main->m_hWnd != frame)
        main->SendMessage(WM_REPORT_FRAME, (WPARAM)frame, closed);
}
} // namespace

BOOL CReport::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNSHADOW),
                                       LibraryIcon(IDR_REPORT_PREVIEW));
    cs.dwExStyle &= ~(DWORD)WS_EX_CLIENTEDGE;
    return CMDIChildWnd::PreCreateWindow(cs);
}

int CReport::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIChildWnd::OnCreate(cs) == -1)
        return -1;
    HICON icon = LibraryIcon(IDI_REPORT_WINDOW);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // The rebar lies along the top: without an edge the frame would give it
    // no room and its tool bar would never show.
    if (!m_wndReBar.Create(this, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                           AFX_IDW_REBAR))
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR))
        return -1;
    m_wndToolBar.SetOwner(this);
    static const struct
    {
        UINT command;
        UINT icon;
        const char* text;
    } buttons[] = {
        {ID_REPORT_QUERY, IDI_REPORT_QUERY, "查询"},  {ID_REPORT_PRINT, IDI_REPORT_PRINT, "打印"},
        {ID_REPORT_PREVIEW, IDI_REPORT_PREVIEW, "预览"}, {ID_REPORT_DESIGN, IDI_REPORT_DESIGN, "设计"},
        {0, 0, nullptr},                               {ID_REPORT_SAVE, IDI_REPORT_SAVE, "保存"},
    };
    for (const auto& b : buttons)
        m_wndToolBar.AddButton(b.command, b.icon, 0, b.text, BTNS_BUTTON, TBSTATE_ENABLED);
    m_wndReBar.AddBar(&m_wndToolBar, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    TellMainWindow(m_hWnd, 0);
    return 0;
}

void CReport::OnClose()
{
    // The framework's close destroys the window and with it this object:
    // the main window is told with the handle kept before.
    HWND frame = m_hWnd;
    CMDIChildWnd::OnClose();
    TellMainWindow(frame, 1);
}

void CReport::OnQuery()
{
    RefreshQuery(ID_REPORT_QUERY);
}

void CReport::OnPrintReport()
{
    if (RefreshQuery(ID_REPORT_PRINT) > 0)
        Print();
}

void CReport::OnPreviewReport()
{
    if (RefreshQuery(ID_REPORT_PREVIEW) > 0)
        Preview();
}

void CReport::OnDesign()
{
    // The report has no design mode: the query is refreshed and nothing more.
    RefreshQuery(ID_REPORT_DESIGN);
}

void CReport::OnSave()
{
    CFileDialog dlg(FALSE, "htm", "", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "htm文件 (*.htm)|*.htm||", this);
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    if (path.IsEmpty())
        return;
    Document.MillimetreMode = 1;
    if (!Document.LoadTemplate(TemplatePath))
    {
        AfxMessageBox(Document.ErrorText.IsEmpty() ? CString("报表模板无法读取!") : Document.ErrorText, MB_OK);
        return;
    }
    WriteHtml(path);
}

void CReport::OnExport()
{
    // The export command has no action of its own.
}
