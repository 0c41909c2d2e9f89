/*
 * Edits the server entries, the proxy settings and the customer-number prefix in members, and
 * writes them to the profile only in Save. Adding, deleting or modifying an entry changes
 * m_arrServers, refills the list box from it and sets m_bChanged, which decides whether the
 * entries are written and whether Cancel asks. The selection is remembered as the first address of
 * the entry, not as a row, so that it survives a refill; Save does not write it.
 */
#include "app/ServerListDlg.h"

#include "app/ConnectResource.h"
#include "app/ServerEditDlg.h"
#include "records/Configure.h"
#include "session/PasswordTransport.h"
#include "session/ServerList.h"

namespace
{
// The proxy types of the profile by the dialog's kind.
const int kProxyTypes[3] = {4, 5, 80};

// The text after the entry's ',' up to the first ';'.
CString FirstAddress(const CString& entry)
{
    // "Main,A@7000/tcp;B@7001/tcp" gives "A@7000/tcp"; an entry without a ',' gives an empty text.
    int comma = entry.Find(',');
    if (comma < 0)
        return CString();
    CString rest = entry.Mid(comma + 1);
    int semi = rest.Find(';');
    return semi < 0 ? rest : rest.Left(semi);
}

} // namespace

CServerListDlg::CServerListDlg(CWnd* parent) : CDialog(IDD_SERVERLIST, parent) {}

void CServerListDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SERVERLIST_LIST, m_list);
    DDX_Text(dx, IDC_SERVERLIST_PREFIX, m_strPrefix);
    DDX_Check(dx, IDC_SERVERLIST_USEPROXY, m_bUseProxy);
    DDX_Radio(dx, IDC_SERVERLIST_SOCKS4, m_nProxyKind);
    DDX_Text(dx, IDC_SERVERLIST_PROXYADDR, m_strProxyAddress);
    // Each length check directly follows the exchange of its own field, because a failed check
    // puts the focus on the control exchanged last.
    DDV_MaxChars(dx, m_strProxyAddress, 31);
    DDX_Text(dx, IDC_SERVERLIST_PROXYPORT, m_nProxyPort);
    DDX_Text(dx, IDC_SERVERLIST_PROXYUSER, m_strProxyUser);
    DDV_MaxChars(dx, m_strProxyUser, 31);
    DDX_Text(dx, IDC_SERVERLIST_PROXYPASSWORD, m_strProxyPassword);
    DDV_MaxChars(dx, m_strProxyPassword, 31);
}

BOOL CServerListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ReadServerList(m_arrServers, "SERVER", "SERVER");
    m_strSelectedAddress = ReadConfigure("SERVER", "SERVERNAME", "");
    FillList();
    tagPROXYINFO proxy;
    if (ReadProxySettings("SERVER", &proxy))
    {
        m_bUseProxy = 1;
        // The reverse of kProxyTypes: 4 becomes 0, 5 becomes 1 and any other type 2.
        m_nProxyKind = proxy.nType == 4 ? 0 : proxy.nType == 5 ? 1 : 2;
        m_strProxyAddress = proxy.szHost;
        m_nProxyPort = proxy.nPort;
        m_strProxyUser = proxy.szUser;
        m_strProxyPassword = proxy.szPassword;
    }
    // The local copy of the password is overwritten whether or not settings were read; volatile
    // keeps the compiler from dropping these writes. The member's copy is wiped when the dialog
    // closes.
    volatile char* secret = proxy.szPassword;
    for (size_t i = 0; i < sizeof proxy.szPassword; ++i)
        secret[i] = 0;
    m_strPrefix = ReadConfigure("SYSTEM", "KHHQZ", "");
    // The base call exchanged the fields while the members still had their defaults, so the values
    // read since then are shown here.
    UpdateData(FALSE);
    UpdateProxyControls();
    return TRUE;
}

void CServerListDlg::FillList()
{
    // The handlers use the row number as an index into m_arrServers, so rows must stay in the
    // order of the array.
    m_list.ResetContent();
    int remembered = -1;
    for (int i = 0; i < m_arrServers.GetSize(); ++i)
    {
        const CString& entry = m_arrServers[i];
        int comma = entry.Find(',');
        m_list.AddString(comma < 0 ? entry : entry.Left(comma));
        // When several entries share the remembered first address, the last of them is selected.
        if (FirstAddress(entry) == m_strSelectedAddress)
            remembered = i;
    }
    if (m_list.GetCount() > 0)
    {
        // Without a match the first row is selected, and the remembered address then follows the
        // row actually chosen.
        int line = remembered >= 0 ? remembered : 0;
        m_list.SetCurSel(line);
        m_strSelectedAddress = FirstAddress(m_arrServers[line]);
    }
}

void CServerListDlg::OnSelChange()
{
    int line = m_list.GetCurSel();
    if (line >= 0 && line < m_arrServers.GetSize())
        m_strSelectedAddress = FirstAddress(m_arrServers[line]);
}

void CServerListDlg::OnAdd()
{
    CServerEditDlg edit(this);
    if (edit.DoModal() != IDOK)
        return;
    m_arrServers.Add(edit.m_strEntry);
    // The remembered address is unchanged, so the earlier selection stays and the new entry is not
    // selected merely for being new.
    FillList();
    m_bChanged = TRUE;
}

void CServerListDlg::OnDelete()
{
    int line = m_list.GetCurSel();
    if (line < 0 || line >= m_arrServers.GetSize())
        return;
    m_list.DeleteString(line);
    m_arrServers.RemoveAt(line);
    // FillList then falls back on the first row, unless an entry without an address matches the
    // empty text. When the last entry goes, no deleted address stays remembered.
    m_strSelectedAddress.Empty();
    FillList();
    m_bChanged = TRUE;
}

void CServerListDlg::OnModify()
{
    int line = m_list.GetCurSel();
    if (line < 0 || line >= m_arrServers.GetSize())
        return;
    CServerEditDlg edit(this);
    edit.m_strEntry = m_arrServers[line];
    // An entry confirmed without a change does not set m_bChanged, so Cancel will not ask because
    // of it.
    if (edit.DoModal() != IDOK || edit.m_strEntry == m_arrServers[line])
        return;
    m_arrServers[line] = edit.m_strEntry;
    // Set before the refill: if the first address was edited, the old one would no longer match
    // and the selection would jump to the first row.
    m_strSelectedAddress = FirstAddress(edit.m_strEntry);
    FillList();
    m_bChanged = TRUE;
}

void CServerListDlg::OnUseProxy()
{
    UpdateData(TRUE);
    if (m_bUseProxy && m_nProxyKind < 0)
    {
        // Ticking the proxy with no kind chosen selects SOCKS5.
        m_nProxyKind = 1;
        UpdateData(FALSE);
    }
    UpdateProxyControls();
}

void CServerListDlg::OnProxyKind()
{
    UpdateData(TRUE);
    UpdateProxyControls();
}

void CServerListDlg::UpdateProxyControls()
{
    const int always[] = {IDC_SERVERLIST_SOCKS4, IDC_SERVERLIST_SOCKS5, IDC_SERVERLIST_HTTP,
                          IDC_SERVERLIST_PROXYADDR, IDC_SERVERLIST_PROXYPORT};
    for (int id : always)
        GetDlgItem(id)->EnableWindow(m_bUseProxy != 0);
    // SOCKS4 takes no user or password here. Disabled edits keep their text, and Save still writes
    // it.
    BOOL credentials = m_bUseProxy && (m_nProxyKind == 1 || m_nProxyKind == 2);
    GetDlgItem(IDC_SERVERLIST_PROXYUSER)->EnableWindow(credentials);
    GetDlgItem(IDC_SERVERLIST_PROXYPASSWORD)->EnableWindow(credentials);
}

void CServerListDlg::WriteServerList()
{
    int n = (int)m_arrServers.GetSize();
    CString key;
    for (int i = 0; i < n; ++i)
    {
        key.Format("SERVER%d", i + 1);
        WriteConfigure("SERVER", key, m_arrServers[i]);
    }
    // With three entries, SERVER1 to SERVER3 are written and SERVER4 is emptied, which ends the
    // list. Keys beyond that are not touched, so a reader has to stop at the first empty one.
    key.Format("SERVER%d", n + 1);
    WriteConfigure("SERVER", key, "");
}

void CServerListDlg::Save()
{
    // A port that is not a number has shown the framework's message; what
    // was taken before it is saved, the rest keeps its earlier values.
    UpdateData(TRUE);
    if (m_bChanged)
        WriteServerList();
    int type = 0;
    // Type 0 means no proxy. With the proxy on, kinds 0, 1 and 2 store 4, 5 and 80; a kind outside
    // that range, such as -1, stores 5.
    if (m_bUseProxy)
        type = kProxyTypes[m_nProxyKind >= 0 && m_nProxyKind < 3 ? m_nProxyKind : 1];
    WriteConfigure("SERVER", "PROXYTYPE", type);
    WriteConfigure("SERVER", "PROXYADDR", m_strProxyAddress);
    WriteConfigure("SERVER", "PROXYPORT", m_nProxyPort);
    WriteConfigure("SERVER", "PROXYUSER", m_strProxyUser);
    CString stored = ProtectProxyPassword(m_strProxyPassword);
    WriteConfigure("SERVER", "PROXYPASSWORD", stored);
    WriteConfigure("SYSTEM", "KHHQZ", m_strPrefix);
}

void CServerListDlg::OnOK()
{
    Save();
    // Wiped after Save, which takes the password from its edit into this member again and needs it
    // for the stored form.
    WipePassword(m_strProxyPassword);
    EndDialog(IDOK);
}

void CServerListDlg::OnCancel()
{
    // Only a changed server list brings up the question; proxy or prefix edits alone are dropped.
    // Yes saves all of them, though the dialog still ends with IDCANCEL.
    if (m_bChanged &&
        MessageBox("接口服务器信息已修改，是否保存？", "服务器信息", MB_ICONQUESTION | MB_YESNO) == IDYES)
        Save();
    WipePassword(m_strProxyPassword);
    EndDialog(IDCANCEL);
}

BOOL CServerListDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    int id = LOWORD(wp), code = HIWORD(wp);
    switch (id)
    {
    case IDC_SERVERLIST_ADD:
        if (code == BN_CLICKED)
            OnAdd();
        return TRUE;
    case IDC_SERVERLIST_DELETE:
        if (code == BN_CLICKED)
            OnDelete();
        return TRUE;
    case IDC_SERVERLIST_MODIFY:
        if (code == BN_CLICKED)
            OnModify();
        return TRUE;
    case IDC_SERVERLIST_LIST:
        if (code == LBN_SELCHANGE)
            OnSelChange();
        return TRUE;
    case IDC_SERVERLIST_USEPROXY:
        if (code == BN_CLICKED)
            OnUseProxy();
        return TRUE;
    case IDC_SERVERLIST_SOCKS4:
    case IDC_SERVERLIST_SOCKS5:
    case IDC_SERVERLIST_HTTP:
        if (code == BN_CLICKED)
            OnProxyKind();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}
