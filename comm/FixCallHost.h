// What a request object needs of its connection: packet ids, the pending
// list, the send path, the state of the receive thread and the connection's
// packet buffers. The connection object implements it; tests use a double.
// Both copies of the request code (the program's and the voucher library's)
// reach the one connection through this interface, so its layout is shared.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CFixCall;
class CIOBuffer;

class CFixCallHost
{
public:
    // The connection's packet-id counter after an atomic increment (1, 2 ...).
    virtual LONG NextPacketId() = 0;
    // Under the pending-list lock: adds a reference to the request and lists
    // it, so that the receive thread can find it by packet id. True.
    virtual BOOL AddPending(CFixCall* request) = 0;
    // Under the pending-list lock: takes this request off the list and drops
    // the list's reference; false when it is not listed (the receive thread
    // or a link break took it first).
    virtual BOOL RemovePending(CFixCall* request) = 0;
    // Writes one packet (length bytes, a zero byte behind them). Before the
    // handshake has ended only packets with mayBeforeAuth get out (else -1).
    // Returns the bytes written, or 0 or less on failure.
    virtual LONG SendReq(char* packet, int length, BOOL mayBeforeAuth) = 0;
    // True once the receive thread has been told to stop (the connection is
    // closing): a caller waiting for an answer gives up.
    virtual BOOL IsReceiveStopping() = 0;
    // A buffer of the connection's packet allocator (4096 bytes) with one
    // reference, or null.
    virtual CIOBuffer* AllocatePacketBuffer() = 0;
    // True while the connection's receive thread runs. The voucher library's
    // copy of the request code gives up waiting once it no longer does,
    // since nothing could then deliver the answer.
    virtual BOOL IsReceiveRunning() { return TRUE; }
    // A request's caller gave up waiting for its answer (the request has
    // left the pending list): the connection may take a silent link for
    // broken.
    virtual void OnAnswerTimedOut() {}
    // A caller waits up to `milliseconds` for the next packet of its answer
    // (or, with wholeAnswer, for its completion). The connection may have
    // the caller read the link itself meanwhile (routing whatever it reads);
    // TRUE when it has served the wait that way or slept on the answer
    // event for the caller, FALSE when the caller waits on its answer event
    // itself. Either way the caller looks at its answer again afterwards.
    virtual BOOL AwaitAnswer(CFixCall* request, DWORD milliseconds, BOOL wholeAnswer)
    {
        (void)request;
        (void)milliseconds;
        (void)wholeAnswer;
        return FALSE;
    }
    // A request sent at sentTick (GetTickCount) is still unanswered: the
    // connection may take a link that has answered nothing since for broken
    // (it then completes every pending request with the link-broken error).
    virtual void OnAnswerOverdue(DWORD sentTick) { (void)sentTick; }

protected:
    virtual ~CFixCallHost() = default;
};
} // namespace OrloComm
