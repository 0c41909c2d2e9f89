/*
 * Builds page addresses by plain text replacement in templates, and tells whether an address is
 * http or https with something in the host's place.
 */
#include "pages/InfoPageAddress.h"

#include <strings.h>

CString BuildProductPageAddress(const char* templateText, const char* code)
{
    CString address = templateText ? templateText : "";
    // "p.html?c=@gqdm@" with code "123" becomes "p.html?c=123"; a null code leaves "p.html?c=".
    address.Replace("@gqdm@", code ? code : "");
    return address;
}

CString BuildAnnouncementAddress(const char* templateText)
{
    CString address = templateText ? templateText : "";
    // The equals sign goes with the placeholder, so "?c=@gqdm@" leaves "?c".
    address.Replace("=@gqdm@", "");
    address.Replace("ggtx.html", "xtgg.html");
    return address;
}

BOOL IsWebAddress(const char* address)
{
    if (!address)
        return FALSE;
    size_t skip = 0;
    if (strncasecmp(address, "http://", 7) == 0)
        skip = 7;
    else if (strncasecmp(address, "https://", 8) == 0)
        skip = 8;
    else
        return FALSE;
    // A host must follow: not the end, a path, a query or a fragment.
    const char c = address[skip];
    return c != '\0' && c != '/' && c != '?' && c != '#';
}
