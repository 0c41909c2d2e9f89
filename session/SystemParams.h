// The numbered system parameters read at login (function 101007) and the
// program-wide values they are kept in.
#pragma once

#include "platform/core/CString.h"

namespace OrloComm
{
class CStdFixComm;
}

extern char g_szParam0173[64];   // order method ';' upgrade flag (read by the login)
extern CString g_strInfoUrl;     // 0602: product page address with "@gqdm@"
extern volatile LONG g_nParam0607; // not 0: the daily K-line page
extern volatile LONG g_nParam0608; // bit 0x10: no agreement-order tabs
extern volatile LONG g_nParam0609; // order lists, voucher printing, page options
extern volatile LONG g_nParam0611; // order mode (market-maker features)
extern volatile LONG g_nParam0612; // rule variants 2, 4, 5
extern volatile LONG g_nParam0625; // 1: fixed fees and delivery data
extern volatile LONG g_nParam0646; // not 0: holding details
extern CString g_strParam0652;   // "a|b": quote table information link a + code + b
extern CString g_strParam0653;   // prefix of the per-holding web page
extern CString g_strRechargeUrl; // 0660
extern CString g_strPayProviderUrl; // 0674

// Text of tag 531 of the first row of 101007 sent with 697 = market and
// 1022 = number; empty when there is none (or the row's 507 is below 0).
CString QuerySystemParam(OrloComm::CStdFixComm* comm, const char* market, const char* number);
// Reads 0602 (branch), 0607, 0608, 0609, 0611, 0612, 0625, 0646 ("9999")
// and 0652, 0653, 0660, 0674 (branch: 697 of the first accounts row).
void LoadSystemParams(OrloComm::CStdFixComm* comm);
