// The row-spacing dialog: a whole number without sign and the "as default" box.
#include "controls/RowSpaceDlg.h"

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

IMPLEMENT_DYNAMIC(CRowSpaceDlg, CDialog)

BEGIN_MESSAGE_MAP(CRowSpaceDlg, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRowSpaceDlg::CRowSpaceDlg(CWnd* parent)
    : CDialog(IDD_ROW_SPACE, parent), m_hSavedResource(AfxGetResourceHandle())
{
    // CDialog's constructor only keeps the template id and DoModal loads the template later, so
    // switching the handle here is early enough.
    AfxSetResourceHandle(ControlsModule());
}

CRowSpaceDlg::~CRowSpaceDlg()
{
    // Only acts for a dialog never shown, as OnDestroy has otherwise restored the handle already.
    if (AfxGetResourceHandle() == ControlsModule() && m_hSavedResource != ControlsModule())
        AfxSetResourceHandle(m_hSavedResource);
}

void CRowSpaceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ROWSPACE_EDIT, m_edit);
}

BOOL CRowSpaceDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_edit to its window for the calls below.
    CDialog::OnInitDialog();
    m_edit.SetDecimals(0);
    m_edit.SetEditStyle(FES_NONEGATIVE);
    m_edit.SetValue((LONG)m_nRowSpace, FALSE);
    return TRUE;
}

void CRowSpaceDlg::OnOK()
{
    // Both results are written only here, so a cancelled dialog leaves the members as they were.
    m_nRowSpace = (int)m_edit.GetLong();
    m_bAsDefault = ::IsDlgButtonChecked(m_hWnd, IDC_ROWSPACE_DEFAULT) == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
}

void CRowSpaceDlg::OnDestroy()
{
    CDialog::OnDestroy();
    AfxSetResourceHandle(m_hSavedResource);
}
