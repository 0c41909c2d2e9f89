// The user's own preferences in the private settings store: order and
// cancel confirmations and prompts, voucher printing, left-aligned number
// edits, the idle time before the screen lock and the hot keys of eight
// pages. The quote refresh interval and the market-maker reminder delays
// are shown but not edited: OK writes their stored texts back as they were.
// After OK the main window re-reads its settings and hot keys.
#pragma once

#include "controls/FlexHotKeyCtrl.h"
#include "platform/ui/Afx.h"

class CSettingsDlg : public CDialog
{
public:
    explicit CSettingsDlg(CWnd* parent = nullptr);

    // The page hot keys, in the order they are written.
    CFlexHotKeyCtrl m_hkFundDetails; // ZJMX
    CFlexHotKeyCtrl m_hkBank;        // YZYW
    CFlexHotKeyCtrl m_hkOrders;      // WTCX
    CFlexHotKeyCtrl m_hkHistory;     // LSCJ
    CFlexHotKeyCtrl m_hkKline;       // KLINE
    CFlexHotKeyCtrl m_hkInfo;        // HTTP
    CFlexHotKeyCtrl m_hkTrades;      // DRCJ
    CFlexHotKeyCtrl m_hkHoldings;    // CCCX

    int m_nQuoteFresh = 0;
    int m_nAutoLock = 0;
    int m_bOrderConfirm = 0;
    int m_bOrderPrompt = 0;
    int m_bWithdrawConfirm = 0;
    int m_bWithdrawPrompt = 0;
    int m_bLeftAlign = 0;
    int m_nQuantityRemind = 0;
    int m_nNoTradeRemind = 0;
    int m_bOrderPrint = 0;

    // The stored texts of the values shown read-only ("" when none is
    // stored): what OK writes back.
    CString m_strStoredQuoteFresh;
    CString m_strStoredQuantityRemind;
    CString m_strStoredNoTradeRemind;

    // Hides the market-maker reminder rows for a customer without product
    // limits and the print check box while voucher printing is off, moving
    // what lies below up and making the dialog shorter.
    void LayoutRows();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Hides every child lying within top..bottom (when hide), moves every
    // child below it up by the band's height and shortens the dialog.
    void RemoveBand(int top, int bottom, bool hide);
};
