// The voucher library's one export: prints the voucher of an order on the
// connection the program lends it. 1 when the voucher printed; 0 without a
// connection, for a blank template path, when the customer record, the
// order or the template cannot be had (the reason is shown), when nothing
// printed, or while another voucher prints. A template path without a
// folder is taken from the program folder.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CStdFixComm;
}

extern "C" __attribute__((visibility("default"))) int Print_Tessam_Entrust(OrloComm::CStdFixComm* comm,
                                                                          const char* customer, LONG order,
                                                                          LONG date, const char* templatePath);
