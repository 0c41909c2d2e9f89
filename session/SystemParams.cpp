/*
 * Fetches numbered parameters from the server and stores them in program-wide variables. The
 * accounts record set must be filled first, because field 697 of its first row goes into the
 * branch requests.
 */
#include "session/SystemParams.h"

#include <cstring>

#include "comm/StdFixComm.h"
#include "platform/core/NumParse.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"

// LoadSystemParams leaves this one alone.
char g_szParam0173[64] = {};
CString g_strInfoUrl;
volatile LONG g_nParam0607 = 0;
volatile LONG g_nParam0608 = 0;
volatile LONG g_nParam0609 = 0;
volatile LONG g_nParam0611 = 0;
volatile LONG g_nParam0612 = 0;
volatile LONG g_nParam0625 = 0;
volatile LONG g_nParam0646 = 0;
CString g_strParam0652;
CString g_strParam0653;
CString g_strRechargeUrl;
CString g_strPayProviderUrl;

CString QuerySystemParam(OrloComm::CStdFixComm* comm, const char* market, const char* number)
{
    CString value;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(101007);
    r->SetString(697, market);
    r->SetString(1022, number);
    r->SendAndWait();
    // NextRow must succeed before the fields are read; otherwise value stays empty.
    if (r->NextRow() && r->GetLong(507) >= 0)
        value = r->GetString(531);
    // Reached on every path, since nothing above returns early.
    CFixRequest::Release(r);
    return value;
}

void LoadSystemParams(OrloComm::CStdFixComm* comm)
{
    CString branch = g_recAccounts.Get(697, 0);
    // Each call is a blocking round trip of its own, so a full load waits for twelve answers in a
    // row.
    auto number = [comm](const char* n) { return DecimalAtol(QuerySystemParam(comm, "9999", n)); };
    g_strInfoUrl = QuerySystemParam(comm, branch, "0602");
    g_nParam0607 = number("0607");
    g_nParam0608 = number("0608");
    g_nParam0609 = number("0609");
    g_nParam0611 = number("0611");
    g_nParam0612 = number("0612");
    g_nParam0625 = number("0625");
    g_nParam0646 = number("0646");
    g_strParam0652 = QuerySystemParam(comm, branch, "0652");
    g_strParam0653 = QuerySystemParam(comm, branch, "0653");
    g_strRechargeUrl = QuerySystemParam(comm, branch, "0660");
    g_strPayProviderUrl = QuerySystemParam(comm, branch, "0674");
}
