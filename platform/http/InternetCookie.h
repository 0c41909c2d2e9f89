// The process's cookie store, as WinInet keeps it: every session's requests
// (unless they ask INTERNET_FLAG_NO_COOKIES) and the embedded web browser
// read and write the one store, so a cookie one of them received goes out
// on the others' requests by the cookie rules (domain, path, secure,
// expiry). InternetSetCookie and InternetGetCookie reach it directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Sets a cookie for the URL. name may be null, then data is "name=value"
// followed by any attributes ("; expires=...; path=...; domain=...;
// secure"). Without expires the cookie lasts as long as the process; the
// default path is the URL's directory, the default domain the URL's host
// alone. FALSE (GetLastError ERROR_INVALID_PARAMETER) for a URL that is not
// http or https, an empty name or a text that would break the store's lines.
PLATFORM_API BOOL InternetSetCookie(LPCSTR url, LPCSTR name, LPCSTR data);
// The "name=value; name=value" of the cookies a request to the URL sends,
// but those the server marked HttpOnly. name is not used. With data null, *size gets the length needed (with the
// ending zero) and TRUE; a smaller buffer fails with
// ERROR_INSUFFICIENT_BUFFER and *size the length needed; no cookie fails
// with ERROR_NO_MORE_ITEMS.
PLATFORM_API BOOL InternetGetCookie(LPCSTR url, LPCSTR name, LPSTR data, LPDWORD size);

// One cookie of the store, for those that keep a copy of it in step (the
// web browser).
struct PLATFORM_API InternetCookieItem
{
    std::string domain;     // without a leading dot
    bool subdomains = false; // a Domain cookie: the host and its subdomains
    std::string path;
    bool secure = false;
    bool httpOnly = false;
    long long expires = 0; // seconds since 1970; 0 lasts as long as the process
    std::string name, value;
};
namespace InternetCookies
{
// Every live cookie of the store.
PLATFORM_API std::vector<InternetCookieItem> All();
// Adds or replaces one (an expired one removes it). FALSE for a cookie
// whose texts would break the store's lines.
PLATFORM_API bool Put(const InternetCookieItem& cookie);
// Forgets every cookie (a test's clean start).
PLATFORM_API void Clear();
} // namespace InternetCookies
