/*
 * Fills a customer record from one server request and leaves the outcome in the object. Load needs
 * a connection set beforehand; it copies each answer record over the one before, and takes the
 * group's name from the dictionary cache, which may itself have to fetch that table. The return
 * code and any error text are read from the same request before it is released.
 */
#include "voucher/CustomerInfo.h"

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "voucher/DictCache.h"
#include "voucher/LibraryObjects.h"

using OrloComm::CFixCall;

BOOL CCustomerInfo::Load(const char* customer)
{
    // The lists are emptied even when no request can be made. The other fields keep their earlier
    // values until a record arrives.
    m_itemTags.RemoveAll();
    m_itemValues.RemoveAll();
    if (!m_pComm)
        return FALSE;
    CFixCall* call = m_pComm->NewRequest();
    if (!call)
        return FALSE;
    call->SetFunction(302001);
    call->SetString(605, customer ? customer : "");
    call->SetLong(988, 1);

    BOOL result = call->SendAndGetNext();
    // The first answer is already in hand, so the loop starts from it; result keeps that first
    // outcome, although later calls end with no more records.
    for (BOOL more = result; more; more = call->SendAndGetNext())
    {
        m_strName = call->GetString(613);
        m_strFullName = call->GetString(609);
        m_nCertificateType = call->GetLong(713);
        m_strCertificate = call->GetString(711);
        m_strCertificateAddress = call->GetString(1462);
        m_strTelephone = call->GetString(532);
        m_strAddress = call->GetString(550);
        m_strFax = call->GetString(796);
        m_strPostCode = call->GetString(702);
        m_nOrderMethod = call->GetLong(680);
        m_n570 = call->GetLong(570);
        m_strBranch = call->GetString(697);
        m_str672 = call->GetString(672);
        m_nCategory = call->GetLong(608);
        m_n606 = call->GetLong(606);
        m_n612 = call->GetLong(612);
        m_n9107 = call->GetLong(9107);
        m_strGroup = call->GetString(610);
        m_n689 = call->GetLong(689);
        m_n731 = call->GetLong(731);
        m_n576 = call->GetLong(576);
        m_str611 = call->GetString(611);
        m_str688 = call->GetString(688);
        m_strCard = call->GetString(1778);
        // The branch and group must be assigned before this line, because the two together are the
        // key of the lookup.
        m_strGroupName = GetDictCache().LookupPair("tKHQZ", "YYB", m_strBranch, "KHQZ", m_strGroup, "QZMC");
        call->GetAllItems(m_itemTags, m_itemValues, 0);
        m_strCustomer = call->GetString(605);
    }
    m_nReturnCode = call->GetReturnCode();
    // The error text is written only for a negative code, so look at the code before relying on
    // the text.
    if (m_nReturnCode < 0)
    {
        m_strErrorText = call->GetErrorText();
        // A refusal by the server carries its reason in the record.
        if (m_strErrorText.IsEmpty())
            m_strErrorText = call->GetString(508);
    }
    call->Release();
    return result;
}
