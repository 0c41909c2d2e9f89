// The order voucher: the voucher library's export, loaded from
// "libviduz.so" of the program folder on first use, printing the template
// of the program folder that the caller names.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CStdFixComm;
}

typedef int (*VOUCHERPRINTPROC)(OrloComm::CStdFixComm* comm, const char* customer, LONG order, LONG date,
                                const char* templatePath);

// Prints the voucher of the order on the program's connection; the
// export's result, or 0 when the template, the library or its export
// cannot be had (a message box says which).
int PrintOrderVoucher(const char* customer, LONG order, LONG date, const char* templateName);
// The export in use: the library's (loaded on first call), or the one set.
VOUCHERPRINTPROC GetVoucherPrintProc();
// Test seam: replaces the export (null: the library's again).
void SetVoucherPrintProc(VOUCHERPRINTPROC proc);
// Test seam: the folder of the library and the templates (null: the
// program folder).
void SetVoucherFolder(const char* folder);
