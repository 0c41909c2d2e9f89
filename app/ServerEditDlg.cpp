/*
 * Splits a server entry into a name and three address edits, and on OK checks them and joins them
 * again. The entry uses ',' after the name, ';' between addresses and '@' before the port, so the
 * first two are stripped from typed text and '@' is shown as ','.
 */
#include "app/ServerEditDlg.h"

#include "app/ConnectResource.h"
#include "records/StringFunc.h"
#include "session/ServerList.h"

CServerEditDlg::CServerEditDlg(CWnd* parent) : CDialog(IDD_SERVEREDIT, parent) {}

void CServerEditDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SERVEREDIT_ADDRESS3, m_address3);
    DDX_Control(dx, IDC_SERVEREDIT_ADDRESS2, m_address2);
    DDX_Control(dx, IDC_SERVEREDIT_ADDRESS1, m_address1);
    DDX_Text(dx, IDC_SERVEREDIT_NAME, m_strName);
}

BOOL CServerEditDlg::OnInitDialog()
{
    // The base call attaches the three edits through DoDataExchange, so it comes before they are
    // used.
    CDialog::OnInitDialog();
    CFlexEdit* edits[3] = {&m_address1, &m_address2, &m_address3};
    for (CFlexEdit* e : edits)
        e->SetDimText("地址(IP,Net:MAC),端口/协议(tcp,udp,spx)");
    if (!m_strEntry.IsEmpty())
    {
        int comma = m_strEntry.Find(',');
        m_strName = comma < 0 ? m_strEntry : m_strEntry.Left(comma);
        CString rest = comma < 0 ? CString() : m_strEntry.Mid(comma + 1);
        for (int i = 0; i < 3; ++i)
        {
            CString address = GetSubString(rest, ';', i);
            address.Replace('@', ',');
            edits[i]->SetWindowText(address);
        }
    }
    // The base call had already filled the name edit, before m_strName was taken from the entry.
    UpdateData(FALSE);
    return TRUE;
}

void CServerEditDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_strName.Remove(',');
    if (m_strName.IsEmpty())
    {
        GotoDlgCtrl(GetDlgItem(IDC_SERVEREDIT_NAME));
        return;
    }
    CFlexEdit* edits[3] = {&m_address1, &m_address2, &m_address3};
    CString addresses;
    for (CFlexEdit* e : edits)
    {
        CString text;
        e->GetWindowText(text);
        if (text.IsEmpty())
            continue;
        text.Remove(';');
        CString host, protocol;
        int port = 0;
        // An address that cannot be parsed is cleared and skipped; OK still succeeds if another
        // one is accepted.
        if (!ParseServerAddress(text, host, port, protocol))
        {
            e->SetWindowText("");
            continue;
        }
        host.MakeUpper();
        protocol.MakeLower();
        CString address;
        // Host "srv1", port 7000 and protocol "TCP" give "SRV1@7000/tcp".
        address.Format("%s@%d/%s", (const char*)host, port, (const char*)protocol);
        if (!addresses.IsEmpty())
            addresses += ';';
        addresses += address;
    }
    if (addresses.IsEmpty())
    {
        GotoDlgCtrl(&m_address1);
        return;
    }
    m_strEntry = m_strName + "," + addresses;
    EndDialog(IDOK);
}
