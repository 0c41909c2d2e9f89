// The login dialog: a server entry of the profile's list, the customer
// number (or identity-card number) and the trading password, and a picture
// captcha once failures reach the threshold. An attempt runs on a worker
// thread that connects the program's session, checks the login, loads the
// account, the reference tables and the product list, and reports back by
// posting WM_DATA_CHANGED; it touches the dialog's windows only by posting.
// Cancel abandons an attempt at once and shuts its socket down, so that its
// worker stops waiting; the next attempt (or the dialog's end) joins the
// abandoned worker before the session is replaced.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "controls/FlexButton.h"
#include "controls/FlexEdit.h"
#include "controls/SecurityCode.h"
#include "platform/ui/Afx.h"

class CLinkInterrupter;

class CLoginDlg : public CDialog
{
public:
    explicit CLoginDlg(CWnd* parent = nullptr);
    ~CLoginDlg() override;

    // The customer number sent: the account alone when prefix and account
    // together pass 12 characters (at most 31 kept), else the prefix and
    // the account padded on the left with '0' to 12 characters in all.
    static CString BuildCustomerNumber(const char* prefix, const char* account);

    // Controls.
    CSecurityCode m_captcha;
    CFlexEdit m_captchaInput;
    CFlexButton m_speedTest;
    CFlexEdit m_password;
    CComboBox m_servers;
    CString m_strAccount;
    int m_bRemember = TRUE;
    int m_bHideAccount = TRUE;

    // Selected server entry.
    CString m_strAddress;
    CString m_strServerName;
    CString m_strAddressList;
    CString m_strLastAddress;
    CStringArray m_arrServers;

    // The attempt. The words the worker shares with the UI thread are atomics;
    // the texts are guarded by m_lock.
    std::atomic<LONG> m_nBusy{0};
    std::atomic<LONG> m_nResult{0};
    std::atomic<LONG> m_nCaptchaState{0x01};
    std::atomic<LONG> m_nFailures{0};
    std::atomic<LONG> m_bRenewCaptcha{0};
    // The attempt's login check refused the password.
    std::atomic<LONG> m_bRetypePassword{0};
    LONG m_nThreshold = 2;
    CString m_strError;
    char m_szCustomerNo[32] = {};
    char m_szPassword[88] = {};

    void LoadServerList();
    void OnServerSelected();
    void LayoutCaptcha();
    void RefreshCaptcha();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    struct Attempt;
    void RunAttempt(Attempt* attempt);
    void OnResult();
    void EnableButtons(BOOL enable);
    void JoinWorker();
    void OnServerSettings();
    void OnSpeedTest();
    void OnForgotPassword();

    std::thread m_worker;
    // Set by Cancel: the running attempt posts nothing further and stops
    // at its next step.
    std::shared_ptr<std::atomic<bool>> m_abandon;
    // The running attempt's: Cancel shuts its socket down.
    std::shared_ptr<CLinkInterrupter> m_interrupter;
    std::mutex m_lock;
    HWND m_hProgress = nullptr;
    int m_nSelected = -1;
    // Serial of the latest attempt; its report carries it in wParam.
    WPARAM m_nAttempt = 0;
};
