// The customer record of a voucher: name, certificate, address and contact
// data fetched with one request (302001), the customer group's name from
// the dictionary cache, and the tag=value items of the answer.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Collections.h"

namespace OrloComm
{
class CStdFixComm;
}

class CCustomerInfo
{
public:
    virtual ~CCustomerInfo() = default;

    void SetConnection(OrloComm::CStdFixComm* comm) { m_pComm = comm; }
    // True when at least one answer record came; the fields then hold the
    // last record's values. The item lists are emptied first.
    BOOL Load(const char* customer);
    CString GetErrorText() const { return m_strErrorText; }

    CString m_strCustomer;      // 605
    CString m_strName;          // 613
    CString m_strFullName;      // 609
    LONG m_nCertificateType = 0; // 713
    CString m_strCertificate;   // 711
    CString m_strCertificateAddress; // 1462
    CString m_strTelephone;     // 532
    CString m_strFax;           // 796
    CString m_strPostCode;      // 702
    CString m_strAddress;       // 550
    LONG m_nOrderMethod = 0;    // 680
    LONG m_n570 = 0;
    CString m_str611;
    CString m_str688;
    LONG m_n9107 = 0;
    CString m_strBranch;        // 697
    CString m_str672;
    LONG m_nCategory = 0;       // 608
    LONG m_n606 = 0;
    CString m_strGroup;         // 610
    CString m_strGroupName;     // "QZMC" of the group in "tKHQZ"
    LONG m_n612 = 0;
    LONG m_n689 = 0;
    LONG m_n731 = 0;
    LONG m_n576 = 0;
    CString m_strCard;          // 1778
    OrloComm::CStdFixComm* m_pComm = nullptr;
    CArray<LONG, LONG> m_itemTags;
    CStringArray m_itemValues;
    CString m_strErrorText;
    // Tag 507 of the last load (its error code when no record came).
    LONG m_nReturnCode = 0;
};
