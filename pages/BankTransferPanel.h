// CBankTransferPanel: the right-hand panel of the main window with which the
// customer moves money from a signed bank account to the exchange fund
// account (银行转交易所), back to the bank (交易所转银行), or asks the bank for
// the account's balance (查询银行余额). A poller thread asks the server for
// the outcome of each pending balance query until it is final.
#pragma once

#include <atomic>
#include <thread>

#include "controls/FlexComboBox.h"
#include "controls/FlexDialog.h"
#include "controls/FlexEdit.h"
#include "records/FixRecord.h"
#include "session/SidePanel.h"

class CBankTransferPanel : public CFlexDialog, public CSidePanel
{
public:
    explicit CBankTransferPanel(CWnd* parent = nullptr);
    ~CBankTransferPanel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    // CSidePanel
    CWnd* GetWindow() override { return this; }
    void DeletePanel() override;

    // Poller word bits.
    enum
    {
        POLLER_RUNNING = 0x10000000,
        POLLER_STOP = 0x20000000,
    };
    // A balance query is polled again this long after its last poll.
    static constexpr LONG kPollIntervalMs = 5000;

    int GetKind() const { return m_nKind; }
    const CString& GetCurrency() const { return m_strCurrency; }
    const CString& GetBank() const { return m_strBank; }
    const CString& GetBankAccount() const { return m_strBankAccount; }
    const CString& GetFundAccount() const { return m_strFundAccount; }
    CFixRecord& GetSignedAccounts() { return m_recSigned; }
    CFixRecord& GetFilteredAccounts() { return m_recFiltered; }
    BOOL IsPollerRunning() const { return (m_nPoller.load() & POLLER_RUNNING) != 0; }
    // One pass of the poller over the signed accounts: asks for the outcome
    // of the first pending balance query due. TRUE when it asked.
    BOOL PollOnce();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    void LoadBankParams();
    void LoadSignedAccounts();
    // The cascade: business type, currency, bank, account.
    void OnKindChanged();
    void OnCurrencyChanged();
    void OnBankChanged();
    void OnAccountChanged();
    void UpdatePasswordFields();
    // The withdrawable amount of the chosen fund account into 1170.
    void ShowWithdrawable();
    // The chosen account's bank balance text into 1173.
    void ShowBankBalance();
    // The signed-account row of the chosen bank, account and currency, or -1.
    int FindChosenAccount();
    void SendTransfer(double amount);
    void SendBalanceQuery();
    // Wipes both typed passwords from the members and the edits.
    void WipePasswords();
    void ClearAmount();
    void ActOnBits();
    void RunPoller();

    CFlexComboBox m_cbKind;
    CComboBox m_cbAccount;
    CFlexComboBox m_cbBank;
    CFlexComboBox m_cbCurrency;
    CString m_strBankPassword;
    CString m_strTradePassword;
    CFlexEdit m_edAmount;
    UINT m_nTemplateId;
    DWORD m_nPending = 0;
    std::atomic<DWORD> m_nPoller{0};
    CFixRecord m_recSigned;
    CFixRecord m_recParams;
    CFixRecord m_recFiltered;
    int m_nKind = 1;
    CString m_strCurrency;
    CString m_strBank;
    CString m_strBankAccount;
    CString m_strFundAccount;
    CString m_strSerial;
    std::thread m_poller;
};

// The column tables of the signed accounts and of the bank parameters.
extern const tagFIXHEADERINFO g_hdrSignedAccounts[];
extern const tagFIXHEADERINFO g_hdrBankParams[];
