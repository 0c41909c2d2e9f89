// The single-sign-on web client of the payment pages: logs the customer in
// over HTTP(S) with the logged-in account and takes the ticket cookie
// "CASTGC"; a keep-alive request repeats every two minutes.
#pragma once

#include "platform/core/CString.h"

// ASCII letters and digits kept, white space as '+', every other byte as
// '%' and two upper-case hex digits.
CString UrlEncode(const char* text);
// The CASTGC ticket of a login at host:port/path (https when the host is
// written "https://..."), or empty with the reason in error.
CString CasGetTicket(const char* host, int port, const char* path, CString& error);
// "" for an ordinary page, "过期" when the answer holds the login form, an
// error text otherwise. The ticket goes along as the cookie.
CString CasRequestPage(const char* host, int port, const char* path, const char* ticket);
