// One request with its answer: builds the request packet item by item, sends
// it on its connection, collects the answer packets that the receive thread
// hands it and lets its caller step through the records and read their
// fields in place. Made only by a CObjectPool; shared by reference count
// between the caller, the pending list and the receive thread.
#pragma once

#include <atomic>

#include "comm/FixCallHost.h"
#include "comm/FixPacket.h"
#include "comm/FixPushCallback.h"
#include "comm/PooledObject.h"
#include "comm/QoEvent.h"
#include "comm/SyncLock.h"
#include "platform/core/CString.h"
#include "platform/core/Collections.h"

namespace OrloComm
{
class CIOBuffer;

// Request result codes.
enum
{
    FIXCALL_SEND_FAILED = -103,
    FIXCALL_TIMEOUT = -104,
    FIXCALL_INTERRUPTED = -105,
    FIXCALL_NOT_SENDABLE = -106,
    FIXCALL_INCOMPLETE = -108,
};

class CFixCall : public CPooledObject
{
public:
    // Everything back to the fresh state: error code 1, time-out 10 s, every
    // held packet released, the column list emptied.
    void Reset() override;
    ~CFixCall() override;

    // --- building; each returns whether it was done ---
    // Stores the function number and builds the header item (tag 8) and
    // item 35; drops any answer packets still queued. Always true.
    BOOL SetFunction(LONG function);
    BOOL SetFunction(LPCSTR function);
    BOOL SetHandshakeFlag(BOOL handshake);
    // Append one item. False when no header has been built, when the item
    // would bring the packet to FIX_ITEM_LIMIT bytes or more (the packet is
    // then unchanged), and for SetString when the text holds SOH or a zero
    // byte (that would inject items; raw bytes go through SetRaw), which
    // also sets the error text. Tag 220 is remembered as the subscription key.
    BOOL SetString(LONG tag, LPCSTR text);
    BOOL SetString(LONG tag, const CString& text);
    BOOL SetLong(LONG tag, LONG value);
    // The value as "%lf" in the C locale, trailing zeros and a bare point cut.
    BOOL SetDouble(LONG tag, double value);
    // Appends the 95/96 pair; does not look at the header-built flag.
    BOOL SetRaw(const void* bytes, LONG length);
    void SetHeaderExtension(BYTE flag);

    // --- sending and waiting ---
    // Sends the built packet once: stamps kind, packet id, length and flags,
    // lists the request as pending (unless kind 3) and writes it. A second
    // call returns false and sends nothing. Failures set -106 with a text; a
    // failed write takes the request off the pending list again and leaves
    // it unsent and without a header.
    BOOL Send();
    // Sends when not yet sent (failure: -103 after 200 ms), then makes the
    // next record current, waiting for it in slices of 1000 ms up to the
    // time-out (-104) or until the connection closes (-105). False at the
    // end of the answer.
    BOOL SendAndGetNext();
    // True when the answer is complete, waiting up to milliseconds for it.
    BOOL Wait(LONG milliseconds);

    // --- reading (record index < 0: the current record; 0 or more: that
    // position among the queued packets not yet stepped to) ---
    CString GetString(LONG tag, int record = -1);
    LONG GetLong(LONG tag, int record = -1);
    double GetDouble(LONG tag, int record = -1);
    BOOL HasField(LONG tag, int record = -1);
    // The raw data (tag 96) of the record, null when it has none or it is
    // empty. Valid while the record is held.
    const char* GetRaw(int record, int* length);
    LONG GetRecordCount() const { return m_nRecordCount.load(); }
    // Once the rows of an answer that brought at least this many bytes have
    // been stepped past or dropped, the heap gives its free memory back to
    // the system: such an answer's rows came and went together, and the
    // allocator would otherwise keep their pages for good.
    static constexpr DWORD kLargeAnswerBytes = 512 * 1024;
    // How often that was done in this process.
    static LONG GetLargeAnswerTrims();
    // Every tag=value item of a record (record as for GetString) appended
    // to the two lists: the tag text read as a number, the value cut at its
    // first zero byte. False when there is no such record. Only the voucher
    // library's copy of the request code defines it (its customer record
    // keeps the items of the answer).
    BOOL GetAllItems(CArray<LONG, LONG>& tags, CStringArray& values, int record);
    // Complete: tag 507 of the current record when no error is set and it
    // has one; 0 for order method "1" with no record and no 507; else the
    // error code. Not complete: sets and returns -108.
    LONG GetReturnCode();
    // The error may be set by the receive thread (a corrupt compressed
    // answer), so both are read under the answer lock.
    CString GetErrorText() const;
    LONG GetErrorCode() const;
    void SetError(LONG code, LPCSTR text);

    // --- used by the receive thread ---
    // Queues one answer packet (adding a reference); the last packet (byte 8
    // bit 0x04) completes the answer and sets the event. True.
    BOOL AddAnswer(CIOBuffer* packet);
    // Gathers one piece of a compressed answer; the last piece is inflated
    // and its inner packets queued. False when the piece cannot be taken or
    // the answer is corrupt: the request then completes with -108, holds no
    // row of that answer and ignores further pieces.
    BOOL AddZipBuf(const void* piece, int length, BOOL last);
    // Ends the wait of the request's caller with an error (the link broke):
    // error code and text set, completion flag 1, the event set.
    void CompleteWithError(LONG code, LPCSTR text);

    // --- settings made by the connection that hands the request out ---
    void SetConnection(CFixCallHost* comm) { m_pComm = comm; }
    CFixCallHost* GetConnection() const { return m_pComm; }
    void SetTimeout(LONG seconds) { m_nTimeout = seconds; }
    LONG GetTimeout() const { return m_nTimeout; }
    void SetStartTick(DWORD tick) { m_dwStartTick = tick; }
    void SetPacketKind(BYTE kind) { m_byKind = kind; }
    BYTE GetPacketKind() const { return m_byKind; }
    void SetMaySendBeforeAuth(BOOL may) { m_bMaySendBeforeAuth = may ? 1 : 0; }
    // Header sub-fields 1 to 9 (7, the packet id, is the request's own).
    void SetHeaderField1(LPCSTR text) { m_strSub1 = text; }
    void SetOperatorCode(LPCSTR text) { m_strSub2 = text; }
    CString GetOperatorCode() const { return m_strSub2; }
    void SetOrderMethod(LPCSTR text) { m_strSub3 = text; }
    void SetStation(LPCSTR text) { m_strSub4 = text; }
    void SetSubField5(LPCSTR text) { m_strSub5 = text; }
    void SetBranch(LPCSTR text) { m_strSub6 = text; }
    void SetSubField8(LONG value) { m_nSub8 = value; }
    void SetStationChanged(LPCSTR text) { m_strSub9 = text; }

    LONG GetPacketId() const { return m_nPacketId; }
    BOOL IsSent() const { return m_bSent; }
    BOOL IsComplete() const { return m_bComplete; }
    // An answer packet waits in the queue, or the answer has ended.
    bool HasAnswerOrEnd() const;
    CString GetFunction() const { return m_strFunction; }
    // The request packet as built so far (header included).
    const char* GetPacket() const { return m_packet; }
    int GetPacketLength() const { return m_nUsed; }
    CQoEvent& GetAnswerEvent() { return m_event; }

    // --- subscriptions ---
    void AssignPushId();
    // A renewed subscription keeps the push id of the one it replaces.
    void SetPushId(LONG id) { m_nPushId = id; }
    LONG GetPushId() const { return m_nPushId; }
    LONG GetSubscribeState() const { return m_nSubscribeState; }
    void SetSubscribeState(LONG state) { m_nSubscribeState = state; }
    CString GetSubscriptionId() const { return m_strSubId; }
    void SetSubscriptionId(LPCSTR text) { m_strSubId = text; }
    CString GetSubscriptionKey() const { return m_strSubKey; }
    CString GetSubscriptionHandle() const { return m_strSubHandle; }
    void SetSubscriptionHandle(LPCSTR text) { m_strSubHandle = text; }
    void SetPushCallback(FIXPUSHCALLBACK callback) { m_pfnPush = callback; }
    FIXPUSHCALLBACK GetPushCallback() const { return m_pfnPush; }
    void SetUserValue(LONG value) { m_nUserValue = value; }
    LONG GetUserValue() const { return m_nUserValue; }
    LONG CountPush() { return ++m_nPushCount; }

private:
    friend class CObjectPool;
    explicit CFixCall(CObjectPool* pool);

    void BuildHeader();
    BOOL Append(int result);
    // The value of a tag in a record (see the reading functions), or null.
    const char* FindValue(LONG tag, int record, int* length);
    // The body and its length of a record (the push view for a
    // subscription), or null; *held is the packet it lies in. No reference
    // is added: only this thread takes packets out of the queue.
    const char* RecordBody(int record, int* length, CIOBuffer** held);
    void CompactRecord(CIOBuffer* packet);
    BOOL UnzipAnswer(CIOBuffer* gathered);
    void FailZippedAnswer();
    void DropAnswerPackets();
    // After the rows of a large answer are gone: free heap memory back to
    // the system, once per answer.
    void TrimAfterLargeAnswer();
    // Under the answer lock: the queued packets released and the queue
    // emptied; the number of packets queued; the front one taken out (null
    // when none waits).
    void ReleaseQueuedUnlocked();
    int QueuedUnlocked() const { return m_answers.GetSize() - m_nAnswerHead; }
    CIOBuffer* TakeFrontUnlocked();

    BYTE m_byKind = FIX_KIND_REQUEST;
    BYTE m_bHandshake = 0;
    BYTE m_bHeaderBuilt = 0;
    BYTE m_bSent = 0;
    CString m_strError;
    LONG m_nErrorCode = 1;
    LONG m_nSubscribeState = 0;
    CString m_strFunction;
    BYTE m_bMaySendBeforeAuth = 0;
    CIOBuffer* m_pPushPacket = nullptr;
    const char* m_pPushView = nullptr;
    int m_nPushViewLength = 0;
    CString m_strReplyHeader;
    char m_packet[FIX_MAX_PACKET];
    int m_nUsed = 0;
    std::atomic<LONG> m_nRecordCount{0}; // written by the receive thread
    CFixCallHost* m_pComm = nullptr;
    LONG m_nPacketId = 0;
    LONG m_nTimeout = 10;
    FIXPUSHCALLBACK m_pfnPush = nullptr;
    void* m_pfnWorkerPush = nullptr; // would route pushes to a worker pool; never set
    // The answer packets not yet stepped to: m_answers from m_nAnswerHead
    // on (taking the front moves no pointers; the array is emptied once
    // every packet in it has been taken).
    CArray<CIOBuffer*, CIOBuffer*> m_answers;
    int m_nAnswerHead = 0;
    DWORD m_dwAnswerBytes = 0; // bytes of the answer's rows queued so far
    mutable CSyncLock m_answerLock;   // answer queue, completion, column list, error
    std::atomic<BYTE> m_bComplete{0}; // set by the receive thread, read by the caller
    BYTE m_bAwaitingAnswer = 1;
    CQoEvent m_event;
    DWORD m_dwStartTick = 0;
    // When the request went on the pending list, and whether it is there to
    // be waited for (the connection is told of a wait that runs overdue).
    DWORD m_dwSentTick = 0;
    BYTE m_bWatchOverdue = 0;
    LONG m_nPushCount = 0;
    CString m_strSubId;
    CString m_strSubKey;
    CString m_strSubHandle;
    LONG m_nUserValue = 0;
    LONG m_nPushId = -1;
    CArray<LONG, LONG> m_columns;
    CIOBuffer* m_pZipBuf = nullptr;
    CIOBuffer* m_pUnzipBuf = nullptr;
    CString m_strSub9;
    CString m_strSub2;
    CString m_strSub1 = "2";
    CString m_strSub4;
    CString m_strSub3;
    CString m_strSub5;
    CString m_strSub6;
    LONG m_nSub8 = 0;
    std::atomic<BYTE> m_bCompact{0};
    BYTE m_bySeparator = '|';
    BYTE m_byItemEnd = FIX_SOH;
    BYTE m_bHeaderExtension = 0;
    CIOBuffer* m_pCurrent = nullptr;
    CString m_strContKey;
    BYTE m_bContinuation = 0;
    BYTE m_bContinuationSecond = 0;
    LONG m_nContCounter = 0;
    BYTE m_bZipFailed = 0; // a corrupt compressed answer: later pieces are ignored
    // The items of the current record, walked once on its first lookup.
    CFixFieldIndex m_index;
    CIOBuffer* m_pIndexed = nullptr; // the record m_index describes; null: none
};
} // namespace OrloComm
