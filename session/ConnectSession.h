// Connection set-up: creates the program's connection object, configures
// it, connects it to one address of a server entry and gives it the
// terminal identity that travels in every request header. The server's key
// is pinned per address on first use.
#pragma once

#include "platform/core/CString.h"

class CLinkInterrupter;
class CTradeFixComm;
struct tagPROXYINFO;

// Optional handshake settings (no caller of the program passes one).
struct tagCOMMCREDENTIALS
{
    LONG nMode;
    char szUser[64];
    const char* pszPassword;
};

// When *session already holds a connection nothing is created. Otherwise a
// new CTradeFixComm is set up (proxy when the block names one, cipher "Std",
// header field 1 "3", program "Tessam" 3.0.3, the handshake's user and
// password from [SYSTEM] COMMUSER / COMMPASSWORD with the library's
// defaults), addresses ('@' and ':' read as ',') tried from the preferred
// one (not in the list: a random one) then in list order, the others given
// for reconnection, the order method, operator code ([SYSTEM] WTGY) and
// terminal identity set, and stored in *session (an older one there is
// closed and deleted). preferred (out) is the address used, normalised.
// Returns whether *session then holds an online connection; on failure the
// new connection is deleted and error holds the last attempt's text. A
// server whose key differs from the one pinned for its address is refused.
// interrupter (optional): the new connection is attached to it while it
// connects and stays attached once stored (the caller detaches it before
// deleting it); a failed one is detached before it goes.
BOOL ConnectSession(CTradeFixComm** session, CString& addressList, CString& preferred,
                    CString& error, BOOL timing, const tagPROXYINFO* proxy,
                    const tagCOMMCREDENTIALS* credentials, CLinkInterrupter* interrupter = nullptr);

// The text shown when a server's key differs from the one pinned for it.
extern const char* const g_szServerKeyChanged;
