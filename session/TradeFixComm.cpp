/*
 * Adds text getters to the connection, each forwarding to a base class accessor, and defines the
 * global session pointer.
 */
#include "session/TradeFixComm.h"

CTradeFixComm* g_pSession = nullptr;

CTradeFixComm::CTradeFixComm() = default;

CTradeFixComm::~CTradeFixComm() = default;

CString CTradeFixComm::GetPushText(LONG tag)
{
    return GetPushString(tag);
}

CString CTradeFixComm::GetAnswerText(LONG tag, int row)
{
    return GetString(tag, row);
}

CString CTradeFixComm::GetErrorText()
{
    return GetLastErrorText();
}
