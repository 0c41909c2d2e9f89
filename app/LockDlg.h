// The unlock dialog of the locked program: ends with OK once the server has
// accepted the current account's trading password (login check 190101),
// with Cancel on 强制退出 or after three wrong passwords in a row. Esc and
// the close box only clear the typed password.
#pragma once

#include "controls/FlexEdit.h"
#include "controls/FrameBanner.h"
#include "platform/ui/Afx.h"

class CLockDlg : public CDialog
{
public:
    explicit CLockDlg(CWnd* parent = nullptr);
    ~CLockDlg() override;

    CFlexEdit m_password;
    CFrameBanner m_banner;
    CString m_strPassword;
    // Wrong passwords since the dialog opened.
    int m_nFailures = 0;

    // -1: the unlock of the current account. An account row: the customer
    // is asked to log in again after the server refused the stored
    // password on a new link; the password accepted becomes the row's
    // stored one, which every later request of the account carries.
    int m_nAccountRow = -1;

    // Wrong passwords after which the dialog ends with Cancel.
    static constexpr int kMaxFailures = 3;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ClearPassword();
};
