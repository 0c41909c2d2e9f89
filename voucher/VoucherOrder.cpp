/*
 * Gathers what one order's voucher shows and stores it as report variables. LoadVoucher reads the
 * customer record, then sends one order request, and last turns the answer, the record and
 * dictionary names into variables on doc. Both fetches come before the first variable is set, so a
 * failure leaves doc untouched. VoucherCategoryLine draws the check boxes from the same category
 * and cancel mark.
 */
#include "voucher/VoucherOrder.h"

#include <cstring>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "voucher/CustomerInfo.h"
#include "voucher/DictCache.h"
#include "voucher/LibraryObjects.h"
#include "voucher/PagedRecordSet.h"
#include "voucher/ReportDoc.h"

using OrloComm::CFixCall;

// A cancelled order ticks only the third box, but the words still follow the category. An
// uncancelled "31" gives □调出, 11 blanks, ■调入, 14 blanks, □撤单; "32" ticks the first box instead,
// and "1" the second with the other pair of words.
CString VoucherCategoryLine(const char* category, bool cancelled)
{
    const CString cat(category ? category : "");
    const bool transfer = cat == "31" || cat == "32";
    const char* on = "■";
    const char* off = "□";
    const char* first = transfer ? "调出" : "转让";
    const char* second = transfer ? "调入" : "受让";
    const char* box1 = off;
    const char* box2 = off;
    const char* box3 = off;
    if (cancelled)
        box3 = on;
    else if (cat == "31" || cat == "1")
        box2 = on;
    else
        box1 = on; // "32", and any other category
    CString line;
    line += box1;
    line += first;
    // The blanks are fixed, so the width holds whichever box is ticked: 3 boxes of 2 bytes, 3
    // words of 4 and 11 + 14 blanks make 43.
    line += CString(' ', 11);
    line += box2;
    line += second;
    line += CString(' ', 14);
    line += box3;
    line += "撤单";
    return line;
}

// The dictionary cache must already have its connection, as only the customer record is given comm
// here. comm and error must not be null.
BOOL LoadVoucher(OrloComm::CStdFixComm* comm, const char* customer, LONG order, LONG date, CReportDoc& doc,
                 CString* error)
{
    CDictCache& dict = GetDictCache();
    CCustomerInfo info;
    info.SetConnection(comm);
    const BOOL loaded = info.Load(customer);
    // A customer record that the server refused (507 below 0) is no record.
    if (!loaded || info.m_nReturnCode < 0)
    {
        *error = info.GetErrorText();
        if (error->IsEmpty())
            *error = "读取客户资料失败!";
        return FALSE;
    }

    const LONG today = DateNumberFromTime(dict.GetServerTime());
    CFixCall* call = comm->NewRequest();
    if (!call)
    {
        *error = "读D取委托信息失败:-106/无法建立请求!";
        return FALSE;
    }
    // A date from 1 up to the day before today needs the customer and the date as well; zero, a
    // negative date, today and later dates are asked for by order number alone.
    if (date >= 1 && date < today)
    {
        call->SetFunction(406003);
        call->SetString(605, customer ? customer : "");
        call->SetLong(681, order);
        call->SetLong(651, date);
    }
    else
    {
        call->SetFunction(306009);
        call->SetLong(681, order);
    }
    call->SendAndGetNext();
    const LONG code = call->GetReturnCode();
    if (code < 0)
    {
        // The reason is the first non-empty one of the request's error text, field 508 and a fixed
        // text. It is formatted into *error before the request is released.
        CString text = call->GetErrorText();
        if (text.IsEmpty())
            text = call->GetString(508);
        if (text.IsEmpty())
            text = "服务器没有说明原因";
        error->Format("读D取委托信息失败:%d/%s", (int)code, (const char*)text);
        call->Release();
        return FALSE;
    }

    auto tag = [call](LONG t) { return call->GetString(t); };
    const CString category = tag(683);
    const bool cancelled = tag(755) == "W";
    const CString product = tag(2007);
    // Maps variables to order fields. The two entries without a name are markers: tag 0 sets
    // _gqmc, looked up from field 2007, and the other sets _khh from the customer argument.
    struct
    {
        const char* name;
        LONG tag;
    } const fromOrder[] = {
        {"_yyb", 697},     {"_cjsj", 527},    {"_cxbz", 755},   {"_gqdm", 2007}, {nullptr, 0},
        {"_gqlb", 2008},   {"_gfxz", 1894},   {"_gqzh", 2012},  {"_khqz", 610},  {"_sbsj", 751},
        {"_wtsj", 750},    {nullptr, 1},      {"_bz", 511},     {"_jgsm", 830},  {"_jsjg", 1027},
        {"_jszh", 795},    {"_note", 641},    {"_gqdjlsh", 2002}, {"_zjdjlsh", 1140}, {"_cxwth", 1204},
        {"_sbjlh", 1731},  {"_wtpch", 1017},  {"_cdsl", 886},   {"_cjsl", 528},  {"_brcjsl", 1540},
        {"_ddyxrq", 1536}, {"_sbjg", 753},    {"_wtfs", 680},   {"_wtlb", 683},  {"_wtrq", 1898},
        {"_wtsl", 684},    {"_wth", 681},     {"_cjje", 524},   {"_brcjje", 1541}, {"_cjjg", 525},
        {"_djzj", 764},    {"_wtjg", 682},
    };
    for (const auto& v : fromOrder)
    {
        if (v.name)
            doc.SetVariable(v.name, tag(v.tag));
        else if (v.tag == 0)
            doc.SetVariable("_gqmc", dict.Lookup("tCQ_GQDM", "GQDM", product, "GQMC"));
        else
            doc.SetVariable("_khh", customer ? customer : "");
    }
    // Read while the request is still held, for the three variables set from it at the end.
    const CString operatorCode = call->GetOperatorCode();
    // The answer is read: the request goes back to the pool before printing.
    call->Release();

    const CString categoryName = dict.Lookup("tCQ_WTLB", "WTLB", category, "WTLBMC");
    doc.SetVariable("_wtlbmc", categoryName);
    doc.SetVariable("_zjlbmc", dict.LookupCode("tXTDM", "FLDM", "ZJLB", "BM", info.m_nCertificateType, "BMSM"));
    doc.SetVariable("_zjbh", info.m_strCertificate);
    doc.SetVariable("_zjdz", info.m_strCertificateAddress);
    doc.SetVariable("_khqc", info.m_strFullName);
    doc.SetVariable("_dh", info.m_strTelephone);
    doc.SetVariable("_yzbm", info.m_strPostCode);
    doc.SetVariable("_dz", info.m_strAddress);
    doc.SetVariable("_cz", info.m_strFax);
    doc.SetVariable("_khkh", info.m_strCard);
    doc.SetVariable("_khxm", info.m_strName);
    doc.SetVariable("_yxts", "");
    doc.SetVariable("_btsc", (category == "31" || category == "32") ? CString("规范确权") : categoryName);
    doc.SetVariable("_wtlbsc", VoucherCategoryLine(category, cancelled));
    doc.SetVariable("_yybmc", dict.Lookup("tJGGL", "JGDM", info.m_strBranch, "JGJC"));
    doc.SetVariable("_gyh", operatorCode);
    doc.SetVariable("_khqz", info.m_strGroup);
    doc.SetVariable("NBXT_USER", operatorCode);
    doc.SetVariable("NBXT_USERNAME", operatorCode);
    return TRUE;
}
