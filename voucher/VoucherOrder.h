// The voucher of one order: the customer record, today's server date, the
// order (306009 for today's orders, 406003 for past ones) and the report
// variables made from them.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CStdFixComm;
}
class CReportDoc;

// The check-box line of the order category: a 43-byte GBK text.
CString VoucherCategoryLine(const char* category, bool cancelled);

// Fetches what the voucher shows and sets its variables on doc. False with
// the text to show in *error (never empty) when the customer record or the
// order cannot be had; every request is released before it returns.
BOOL LoadVoucher(OrloComm::CStdFixComm* comm, const char* customer, LONG order, LONG date, CReportDoc& doc,
                 CString* error);
