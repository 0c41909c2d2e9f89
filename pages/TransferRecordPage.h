// CTransferRecordPage: the tab page 银行转帐, the customer's bank transfer
// records and balance queries with their outcome.
#pragma once

#include "pages/ListPage.h"

class CTransferRecordPage : public CListPage
{
public:
    explicit CTransferRecordPage(CWnd* parent = nullptr);
    ~CTransferRecordPage() override;

    // Creates the page from the template id it keeps.
    BOOL Create(CWnd* parent) override;

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;

private:
    UINT m_nTemplateId;
};
