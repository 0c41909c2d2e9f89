// Changes the trading password (202010) or the fund password (202012) of a
// logged-in account. The old and new passwords travel in their transport
// form; after the server accepts, the account row keeps the new one so
// that later requests carry it. Typed passwords are wiped after use.
#pragma once

#include "controls/FlexEdit.h"
#include "platform/ui/Afx.h"

class CChangePasswordDlg : public CDialog
{
public:
    explicit CChangePasswordDlg(CWnd* parent = nullptr);
    ~CChangePasswordDlg() override;

    CFlexEdit m_repeatEdit;
    CFlexEdit m_newEdit;
    CFlexEdit m_oldEdit;
    CString m_strOld;
    CString m_strRepeat;
    CString m_strNew;
    // 0 the trading password, 1 the fund password.
    int m_nMode = 0;
    // Row of g_recAccounts; below 0 the current account.
    int m_nAccountRow = -1;
    CString m_strCaption;

    void UpdateCaption();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void WipeTyped();
    void ClearNew();
};
