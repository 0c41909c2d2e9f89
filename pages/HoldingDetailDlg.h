// CHoldingDetailDlg: the modal dialog 持仓明细, the certificates of one
// holding; a double click opens the certificate's web page.
#pragma once

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

class CHoldingDetailDlg : public CFlexDialog
{
public:
    explicit CHoldingDetailDlg(CWnd* parent = nullptr);
    ~CHoldingDetailDlg() override;

    // The address of a certificate's page: the prefix, then the product code
    // and the certificate number percent-encoded, then ".html". Empty when
    // the prefix is not an http or https address or either part is empty.
    static CString BuildCertificateUrl(const char* prefix, const char* code, const char* certificate);

    CGridCtrl& GetGrid() { return m_grid; }
    CFixRecord& GetRecord() { return m_record; }

    // Set by the caller before DoModal.
    CString m_strCustomer;
    CString m_strAccount;
    CString m_strCode;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Query();
    void OpenFocusedCertificate();

    CGridCtrl m_grid;
    CFixRecord m_record;
};
