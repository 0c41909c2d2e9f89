/*
 * Opens the about dialog from its template and fills in the program title as it starts.
 */
#include "app/AboutDlg.h"

#include "app/AppResource.h"
#include "session/ProgramFolders.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TITLE, GetProgramTitle());
    return TRUE;
}
