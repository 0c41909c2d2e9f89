// The addresses of the information pages, built from the information-page
// template (system parameter 0602), which may name a product code with
// "@gqdm@".
#pragma once

#include "platform/core/CString.h"

// The product's page: every "@gqdm@" replaced by the code.
CString BuildProductPageAddress(const char* templateText, const char* code);
// The system announcement: every "=@gqdm@" removed and every "ggtx.html"
// replaced by "xtgg.html".
CString BuildAnnouncementAddress(const char* templateText);
// TRUE for an address the program may open from a server's text: one that
// starts with "http://" or "https://" (either case) and has a host. Other
// schemes (file:, javascript:, a local path) would let a parameter reach
// local files or run script.
BOOL IsWebAddress(const char* address);
