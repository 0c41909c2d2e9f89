// CFixedFeePage: the tab page 固定费用明细, the fixed fees charged to the
// customer (the first 200).
#pragma once

#include "pages/ListPage.h"

class CFixedFeePage : public CListPage
{
public:
    explicit CFixedFeePage(CWnd* parent = nullptr);
    ~CFixedFeePage() override;

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
};
