// The server list dialog: the server entries of the INI profile, the proxy
// through which the login connects and the customer-number prefix. OK
// writes them where the connection set-up reads them; the proxy password
// is stored in its protected form.
#pragma once

#include "platform/ui/Afx.h"

class CServerListDlg : public CDialog
{
public:
    explicit CServerListDlg(CWnd* parent = nullptr);

    CListBox m_list;
    CString m_strPrefix;
    int m_bUseProxy = 0;
    // 0 SOCKS4, 1 SOCKS5, 2 HTTP; -1 none chosen.
    int m_nProxyKind = -1;
    CString m_strProxyAddress;
    int m_nProxyPort = 0;
    CString m_strProxyUser;
    CString m_strProxyPassword;
    CStringArray m_arrServers;
    // First address of the selected entry; keeps the selection across refills.
    CString m_strSelectedAddress;
    BOOL m_bChanged = FALSE;

    void FillList();
    void WriteServerList();
    void UpdateProxyControls();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnSelChange();
    void OnUseProxy();
    void OnProxyKind();
    void Save();
};
