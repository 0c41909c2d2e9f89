// The grid's style dialog: row spacing 3..32 with a spin button, eight colour
// pickers and the two presets.
#include "controls/GridStyleDlg.h"

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

namespace
{
constexpr COLORREF kDefault = 0xFFFFFFFF;
constexpr COLORREF kHeaderTakesListBk = 0xFF000000;

// Preset colours by picker, 1076 to 1083.
const COLORREF kBlackOnWhite[8] = {0xFFFFFF, 0x000000, 0xEBEBEB, kDefault,
                                   0x000000, 0xA0A0A0, kDefault, kDefault};
const COLORREF kWhiteOnBlack[8] = {0x000000, 0xFFFFFF, 0x000080, 0x000000,
                                   0xFFFFFF, 0x000080, kDefault, kDefault};
} // namespace

IMPLEMENT_DYNAMIC(CGridStyleDlg, CDialog)

BEGIN_MESSAGE_MAP(CGridStyleDlg, CDialog)
ON_BN_CLICKED(IDC_STYLE_BLACK, OnBlack)
ON_BN_CLICKED(IDC_STYLE_WHITE, OnWhite)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGridStyleDlg::CGridStyleDlg(CWnd* parent)
    : CDialog(IDD_GRID_STYLE, parent), m_hSavedResource(AfxGetResourceHandle())
{
    // The template and the pickers' pictures are the library's own.
    AfxSetResourceHandle(ControlsModule());
}

CGridStyleDlg::~CGridStyleDlg()
{
    if (AfxGetResourceHandle() == ControlsModule() && m_hSavedResource != ControlsModule())
        AfxSetResourceHandle(m_hSavedResource);
}

COLORREF* CGridStyleDlg::Value(int id)
{
    switch (id)
    {
    case IDC_STYLE_BK:
        return &m_crBk;
    case IDC_STYLE_TEXT:
        return &m_crText;
    case IDC_STYLE_GRID:
        return &m_crGrid;
    case IDC_STYLE_HEADERBK:
        return &m_crHeaderBk;
    case IDC_STYLE_HEADERTEXT:
        return &m_crHeaderText;
    case IDC_STYLE_HEADERGRID:
        return &m_crHeaderGrid;
    case IDC_STYLE_SELECTEDBK:
        return &m_crSelectedBk;
    case IDC_STYLE_SELECTEDTEXT:
        return &m_crSelectedText;
    default:
        return nullptr;
    }
}

void CGridStyleDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STYLE_ROWSPACE, m_edit);
    for (int i = 0; i < 8; ++i)
        DDX_Control(dx, IDC_STYLE_BK + i, m_pickers[i]);
}

BOOL CGridStyleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_edit.SetIntegerProperty(1, 3, 32, FES_NONEGATIVE | FES_SPIN);
    m_edit.SetValue((LONG)m_nRowSpace, FALSE);
    for (int i = 0; i < 8; ++i)
    {
        COLORREF c = *Value(IDC_STYLE_BK + i);
        if (IDC_STYLE_BK + i == IDC_STYLE_HEADERBK && c == kHeaderTakesListBk)
        {
            m_pickers[i].SetActiveColor(kDefault);
            m_pickers[i].EnableWindow(FALSE);
            continue;
        }
        m_pickers[i].SetActiveColor(c);
    }
    return TRUE;
}

void CGridStyleDlg::Preset(const COLORREF* colours)
{
    for (int i = 0; i < 8; ++i)
        if (m_pickers[i].IsWindowEnabled())
            m_pickers[i].SetActiveColor(colours[i]);
}

void CGridStyleDlg::OnBlack()
{
    Preset(kWhiteOnBlack);
}

void CGridStyleDlg::OnWhite()
{
    Preset(kBlackOnWhite);
}

void CGridStyleDlg::OnOK()
{
    // Enter in the row-space field presses OK without leaving the field: it
    // checks its range first, as leaving it does, and a value it refuses
    // keeps the dialog open with the field's balloon.
    if (m_edit.m_hWnd && ::GetFocus() == m_edit.m_hWnd)
    {
        HWND ok = ::GetDlgItem(m_hWnd, IDOK);
        ::SetFocus(ok ? ok : m_hWnd);
        if (::GetFocus() == m_edit.m_hWnd)
            return;
    }
    m_nRowSpace = (int)m_edit.GetLong();
    for (int i = 0; i < 8; ++i)
        if (m_pickers[i].IsWindowEnabled())
            *Value(IDC_STYLE_BK + i) = m_pickers[i].GetActiveColor();
    EndDialog(IDOK);
}

void CGridStyleDlg::OnDestroy()
{
    CDialog::OnDestroy();
    AfxSetResourceHandle(m_hSavedResource);
}
