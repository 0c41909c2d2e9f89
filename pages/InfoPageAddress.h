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
