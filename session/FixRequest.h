// CFixRequest: the request wrapper through which every page, dialog and
// worker thread sends one business request: create it on the connection,
// set the function, put the items, send and wait (bounded by a fixed overall
// limit and the program-wide stop switch), step through the answer rows,
// read them, release it.
//
// Calling order:
//   CFixRequest* r = CFixRequest::Create(g_pSession);
//   r->SetFunction(306004);
//   SetRequestAccount(r, GetCurrentCustomerNo());     // requests for the customer
//   r->SetString(...); r->SetLong(...);
//   r->SendAndWait();
//   while (r->NextRow()) { if (r->GetLong(507) < 0) continue; ... }
//   CFixRequest::Release(r);
// A row whose tag 507 is below 0 carries no data; tag 508 is the server's
// message. Single answers: step once, 507 > 0 is success, else show
// GetErrorText().
#pragma once

#include <atomic>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CFixCall;
class CStdFixComm;
} // namespace OrloComm
class CFixRecord;

// Stop switch of every request wait: set to 1 by CFixRequest::StopAll,
// never cleared.
extern std::atomic<LONG> g_bStopRequests;
// Number of live wrappers that hold a library request; changed only by
// interlocked increment and decrement.
extern volatile LONG g_nOpenRequests;

class CFixRequest
{
public:
    // The fixed overall wait of SendAndWait, in milliseconds.
    static constexpr LONG kWaitLimitMs = 120000;

    // A new wrapper. With a connection it holds a fresh pooled request of
    // it and is counted in g_nOpenRequests; without one (or when the pool
    // has none) it holds no request and is not counted: every setter is a
    // no-op, SendAndWait returns at once, NextRow is false, getters give
    // empty or 0 and GetErrorText the time-out text.
    static CFixRequest* Create(OrloComm::CStdFixComm* comm);
    // Uncounts a counted wrapper and deletes it (releasing its request). A
    // null wrapper is ignored.
    static void Release(CFixRequest* request);
    // Sets g_bStopRequests: every wait ends within one 10 ms slice and every
    // later NextRow is false, for the rest of the process.
    static void StopAll();
    static LONG GetOpenCount();

    // Sets the business function; rebuilds the request header and drops any
    // earlier items and answer. No-op without a request.
    void SetFunction(LONG function);
    // Append tag=value; a null text sends an empty value. FALSE when nothing
    // was appended: no request, no function set yet, the packet would grow
    // past the library's limit, or the text holds a byte that would end or
    // inject an item (0x01); the library keeps the reason as its error text.
    BOOL SetString(LONG tag, const char* text);
    BOOL SetLong(LONG tag, LONG value);
    // The library's shortest fixed form ("%lf" without trailing zeros and
    // bare point).
    BOOL SetDouble(LONG tag, double value);

    // Sends and waits: polls the answer in 10 ms slices until it is complete
    // (a broken link completes it with the library's -105), the stop switch
    // is set, or more than kWaitLimitMs passed since the send. A send that
    // the library refuses ends at once; GetErrorText then gives the
    // library's text. IsAnswered tells afterwards whether the answer is
    // complete.
    void SendAndWait();
    BOOL IsAnswered() const { return m_bAnswered != 0; }

    // FALSE without a request, after a refused send, or once the stop switch
    // is set; otherwise steps to the next answer row and returns whether
    // there is one. After a wait that gave up, the library still waits up to
    // its own answer limit (10 s), and the getters give empty or 0.
    BOOL NextRow();

    // Fields of a row (-1: the current row; n >= 0: the n-th row still
    // queued behind it). Empty, 0, 0.0, null or FALSE when the tag is
    // missing, without a request or while the answer is not complete.
    CString GetString(LONG tag, int row = -1);
    LONG GetLong(LONG tag, int row = -1);
    double GetDouble(LONG tag, int row = -1);
    // The raw bytes of the row's tag 96 item (download chunks) and their
    // length; valid while the row is current.
    const char* GetBinary(int* length, int row = -1);
    BOOL HasField(LONG tag, int row = -1);
    // Data rows the library counted; 0 while not complete.
    LONG GetRowCount();

    // The text to show for a failure: a complete answer gives tag 508 of the
    // current row, else the library request's error text (possibly empty);
    // a refused send gives the library's text; a wait that gave up or was
    // stopped gives "通讯超时，超过120秒没有应答！".
    CString GetErrorText();

    // Copies every field of the current row whose identity the target's
    // header knows (identities 0 are skipped) into the target's record
    // (-1: its cursor), converted to the field's type; fields the row lacks
    // keep their value. Returns the target's field count.
    int CopyRowTo(CFixRecord* target, int record = -1);

    // The library request (null without one), for the rare caller that
    // needs more than the wrapper offers.
    OrloComm::CFixCall* GetCall() const { return m_pCall; }

protected:
    CFixRequest() = default;
    virtual ~CFixRequest();
    CFixRequest(const CFixRequest&) = delete;
    CFixRequest& operator=(const CFixRequest&) = delete;

private:
    OrloComm::CFixCall* m_pCall = nullptr;
    LONG m_nWaitLimit = kWaitLimitMs;
    LONG m_nStart = 0;
    LONG m_bAnswered = 0;
    LONG m_bSendRefused = 0;
};
