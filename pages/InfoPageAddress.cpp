#include "pages/InfoPageAddress.h"

CString BuildProductPageAddress(const char* templateText, const char* code)
{
    CString address = templateText ? templateText : "";
    address.Replace("@gqdm@", code ? code : "");
    return address;
}

CString BuildAnnouncementAddress(const char* templateText)
{
    CString address = templateText ? templateText : "";
    address.Replace("=@gqdm@", "");
    address.Replace("ggtx.html", "xtgg.html");
    return address;
}
