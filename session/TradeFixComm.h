// CTradeFixComm: the program's connection object, the communication
// library's connection with text getters over its answer accessors. Exactly
// one lives while the user is logged in, reachable through g_pSession.
#pragma once

#include "comm/StdFixComm.h"
#include "platform/core/CString.h"

class CTradeFixComm : public OrloComm::CStdFixComm
{
public:
    CTradeFixComm();
    // Closes the link and stops the receive thread (the base's destructor).
    ~CTradeFixComm() override;

    // Text of a field of the push packet being delivered; meaningful only
    // inside a push callback (on the receive thread).
    CString GetPushText(LONG tag);
    // Text of a field of the connection's built-in request's answer (row -1:
    // its current row); empty without an answer.
    CString GetAnswerText(LONG tag, int row = -1);
    // Tag 508 of the built-in request's answer, else that request's error
    // text, else the connection's own last error text.
    CString GetErrorText();
};

// The one connection object; null while logged out. Set by ConnectSession
// (called from the login thread), deleted by the login thread when a login
// fails, by the main window's teardown and by the application's exit.
extern CTradeFixComm* g_pSession;
