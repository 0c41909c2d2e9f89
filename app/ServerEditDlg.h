// The entry dialog of the server list: an entry's name and up to three
// addresses. Given an entry it shows the name and the first three addresses
// (with ',' between host and port); OK returns the entry as the connection
// set-up reads it: "name,HOST@port/protocol;...".
#pragma once

#include "controls/FlexEdit.h"
#include "platform/ui/Afx.h"

class CServerEditDlg : public CDialog
{
public:
    explicit CServerEditDlg(CWnd* parent = nullptr);

    CFlexEdit m_address3;
    CFlexEdit m_address2;
    CFlexEdit m_address1;
    CString m_strName;
    // Given by the opener, returned on OK.
    CString m_strEntry;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
