// CFundDetailPage: the tab page 资金明细, the fund movements of today or of
// a date range, paged.
#pragma once

#include "pages/HistoryQueryPage.h"

class CFundDetailPage : public CHistoryQueryPage
{
public:
    explicit CFundDetailPage(CWnd* parent = nullptr);
    ~CFundDetailPage() override;

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    const char* GetSuccessText() const override { return "查询资金明细成功"; }
    BOOL QueryOnFreshTable() const override { return TRUE; }
};
