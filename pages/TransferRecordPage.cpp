/*
 * Lists bank transfer records through function 303111, which needs nothing beyond the customer's
 * account. The replies carry codes, and FillRow turns them into the names that the grid's readable
 * columns show.
 */
#include "pages/TransferRecordPage.h"

#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {1159, "银行帐号", "C32", 0}, {912, "申请编号", "C6", 0},   {3116, "业务类别", "C32", 0},
    {808, "转帐金额", "R13.2", 0}, {501, "本次余额", "R12.2", 0}, {830, "处理结果", "C32", 0},
    {834, "银行名称", "C10", 0},  {514, "币种", "C6", 0},       {699, "处理时间", "C8", 0},
    {1981, "申请时间", "C8", 0},  {100, "color", "N1", 0},      {605, "客户号", "C16", 0},
    {880, "CLJG", "N1", 0},       {1257, "JGDM", "C8", 0},      {511, "BZ", "C6", 0},
    {695, "YWLB", "C6", 0},       {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_TRANSFERRECORD_GRID, "YZZZCX", 0, 0, PAGEBIT_TRANSFERS, kColumns,
                            LISTPAGE_BINDLATE | LISTPAGE_QUIET | LISTPAGE_MENU | LISTPAGE_F5ALWAYS, "刷新     "};
} // namespace

CTransferRecordPage::CTransferRecordPage(CWnd*) : CListPage(IDD_TRANSFERRECORD, kInfo), m_nTemplateId(IDD_TRANSFERRECORD)
{
}

CTransferRecordPage::~CTransferRecordPage() = default;

BOOL CTransferRecordPage::Create(CWnd* parent)
{
    // The mask keeps the low 16 bits, the range of a dialog resource id. The call goes straight to
    // CFlexDialog::Create with the kept id.
    return CFlexDialog::Create(m_nTemplateId & 0xFFFF, parent);
}

BOOL CTransferRecordPage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(303111);
    return SetRequestAccount(request, customer);
}

void CTransferRecordPage::FillRow(CFixRequest*, const CString&)
{
    // Each name has its code in another column: 1257 gives 834, 511 gives 514 and 695 gives 3116.
    // Removing a code column would leave its name without a source.
    m_record.Set(834, (const char*)GetInstitutionName(m_record.Get(1257)));
    m_record.Set(514, (const char*)GetCurrencyName(m_record.Get(511)));
    m_record.Set(3116, (const char*)GetTransferKindText(m_record.Get(695)));
}
