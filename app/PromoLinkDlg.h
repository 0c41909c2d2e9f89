// Shows the customer's promotion link (the account-opening address with the
// customer number) and copies it to the clipboard.
#pragma once

#include "platform/ui/Afx.h"

class CPromoLinkDlg : public CDialog
{
public:
    explicit CPromoLinkDlg(CWnd* parent = nullptr);

    // Set by the opener; OK takes the edit's text back.
    CString m_strLink;

    // The link of a customer: the deployment's promotion address ([SYSTEM]
    // PROMOURL of the INI profile, else the exchange's account-opening
    // page), "?khh=" and the customer number.
    static CString BuildLink(const char* customerNo);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void OnCopy();
};
