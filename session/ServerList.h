// Server entries of the INI profile and the proxy settings: reading the
// list, normalising, splitting and parsing entries and addresses.
//
// A server entry is a display name, ',' and up to three addresses separated
// by ';'. An address is a host, a separator ('@', ',' or ':'), a port, '/'
// and "TCP" or "SPX" (any case). Normalised: "%s@%d/%s", host upper-cased,
// protocol lower-cased.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Collections.h"

// Proxy settings ([SERVER] PROXY...). Texts at most 31 characters.
struct tagPROXYINFO
{
    char szHost[32];
    LONG nType; // 0 none, 4 SOCKS4, 5 SOCKS5, 80 HTTP CONNECT
    LONG nPort;
    char szUser[32];
    char szPassword[32];
};

// host, port and protocol ("TCP"/"SPX" as written) of an address; TRUE when
// the text has a '/' and a '@', ',' or ':' before it.
BOOL ParseServerAddress(const char* address, CString& host, int& port, CString& protocol);
// Index of the first entry whose name or one of whose addresses equals text
// exactly; -1.
int FindServerEntry(const CStringArray& entries, const char* text);
// The entry's name (before the first ',') and address list (the rest, empty
// when there is none); nothing for an index out of range.
void SplitServerEntry(const CStringArray& entries, int index, CString& name,
                      CString& addresses);
// "name," and the normalised addresses joined with ';'; addresses that do
// not parse are dropped; empty for an empty name or no valid address.
CString NormalizeServerEntry(const char* entry);
// Empties entries and appends the normalised entries of prefix1, prefix2, ...
// of the INI profile's section, up to the first empty key.
void ReadServerList(CStringArray& entries, const char* section, const char* prefix);

// Clears the block; reads PROXYTYPE and, for 4, 5 and 80, PROXYADDR,
// PROXYPORT, PROXYUSER and PROXYPASSWORD of the section. The password is
// stored protected (ProtectProxyPassword) and decoded here; a stored value
// that is not in that form is used unchanged. FALSE for any other type.
BOOL ReadProxySettings(const char* section, tagPROXYINFO* proxy);
// The stored form of a proxy password: protected with the platform's
// per-user data protection, so that only the same user account reads it
// back. The server list dialog writes PROXYPASSWORD with it. Empty stays
// empty.
CString ProtectProxyPassword(const char* password);
