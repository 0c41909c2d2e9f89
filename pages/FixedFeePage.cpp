/*
 * Sets up a list page for fixed fees: the table below describes its grid columns, PrepareRequest
 * fills in the query and FillRow turns a code into readable text.
 */
#include "pages/FixedFeePage.h"

#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {697, "营业部", "C4", 0},        {605, "客户号", "C12", 0},   {613, "客户姓名", "C30", 0},
    {795, "资金帐号", "C14", 0},     {815, "最新变动日期", "C8", 0}, {694, "业务科目", "C20", 0},
    {766, "费用", "R12.2", 0},       {100, "color", "N1", 0},     {763, "分页索引值", "C20", 0},
    {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_FIXEDFEE_GRID, "GQFYMX", 0, 0, PAGEBIT_FIXEDFEES, kColumns, LISTPAGE_MENU, nullptr};
} // namespace

CFixedFeePage::CFixedFeePage(CWnd*) : CListPage(IDD_FIXEDFEE, kInfo) {}

CFixedFeePage::~CFixedFeePage() = default;

BOOL CFixedFeePage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(106019);
    // Returns FALSE as soon as one item is refused. The 200 in 9110 is the row limit.
    return SetRequestAccount(request, customer) && request->SetLong(1332, 0) &&
           request->SetLong(9109, 1) && request->SetLong(9110, 200);
}

void CFixedFeePage::FillRow(CFixRequest*, const CString&)
{
    // Overwrites the subject code with its name in the same column, so the record no longer holds
    // the code afterwards.
    m_record.Set(694, (const char*)GetBusinessSubjectName(m_record.Get(694)));
}
