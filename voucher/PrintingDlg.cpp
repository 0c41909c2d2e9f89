/*
 * Ties the window's controls to their members and passes a cancel to the job through a byte both
 * share, cleared before the window is created.
 */
#include "voucher/PrintingDlg.h"

#include "voucher/res/viduz_ids.h"

CPrintingDlg::CPrintingDlg(CWnd* parent, volatile BYTE* abort) : m_pAbort(abort)
{
    *m_pAbort = 0;
    Create(IDD_PRINTING, parent);
}

void CPrintingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PRINT_PROGRESS, m_progress);
    DDX_Control(dx, IDC_PRINT_ANIMATE, m_animate);
}

BOOL CPrintingDlg::OnInitDialog()
{
    // The base call attaches m_animate through DoDataExchange, so Open has to follow it.
    CDialog::OnInitDialog();
    CenterWindow(GetParent());
    if (m_animate.Open(IDR_PRINTING_AVI))
        m_animate.Play(0, (UINT)-1, (UINT)-1);
    return TRUE;
}

void CPrintingDlg::OnCancel()
{
    *m_pAbort = 1;
    CDialog::OnCancel();
}
