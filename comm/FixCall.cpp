#include "comm/FixCall.h"

#include <zlib.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <charconv>
#include <cstring>

#include "comm/AnswerRowBuffers.h"
#include "comm/Diagnostics.h"
#include "comm/IOBuffer.h"
#include "comm/LibraryStatics.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
namespace
{
// Holds one buffer reference and drops it on every path out, exceptions
// included.
struct HeldBuffer
{
    CIOBuffer* p;
    explicit HeldBuffer(CIOBuffer* b) : p(b) {}
    ~HeldBuffer()
    {
        if (p)
            p->Release();
    }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
};

BYTE MsgFlags(const CIOBuffer* packet)
{
    return packet->GetData()[8];
}

// A packet that carries no record: bit 0x10, or 0x04 together with 0x08.
bool CarriesNoRecord(BYTE flags)
{
    return (flags & FIX_MSG_NO_RECORD) ||
           (flags & (FIX_MSG_LAST | FIX_MSG_CLOSING)) == (FIX_MSG_LAST | FIX_MSG_CLOSING);
}

std::atomic<LONG> g_nLargeAnswerTrims{0};

const char kRefusedText[] = "数据项内容含有非法字符(0x01或0),添加数据失败!";
const char kUnzipText[] = "应答数据解压失败,数据包不完整!";
} // namespace

CFixCall::CFixCall(CObjectPool* pool) : CPooledObject(pool)
{
    memset(m_packet, 0, sizeof(m_packet));
}

CFixCall::~CFixCall()
{
    DropAnswerPackets();
    if (m_pPushPacket)
        m_pPushPacket->Release();
}

void CFixCall::DropAnswerPackets()
{
    {
        CSyncLock::Scope lock(m_answerLock);
        ReleaseQueuedUnlocked();
    }
    if (m_pCurrent)
        m_pCurrent->Release();
    m_pCurrent = nullptr;
    m_pIndexed = nullptr;
    if (m_pZipBuf)
        m_pZipBuf->Release();
    m_pZipBuf = nullptr;
    if (m_pUnzipBuf)
        m_pUnzipBuf->Release();
    m_pUnzipBuf = nullptr;
    TrimAfterLargeAnswer();
}

void CFixCall::TrimAfterLargeAnswer()
{
    DWORD bytes;
    {
        CSyncLock::Scope lock(m_answerLock);
        bytes = m_dwAnswerBytes;
        m_dwAnswerBytes = 0;
    }
    if (bytes < kLargeAnswerBytes)
        return;
    ++g_nLargeAnswerTrims;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

LONG CFixCall::GetLargeAnswerTrims()
{
    return g_nLargeAnswerTrims.load();
}

void CFixCall::ReleaseQueuedUnlocked()
{
    for (int i = m_nAnswerHead; i < m_answers.GetSize(); ++i)
        m_answers[i]->Release();
    m_answers.RemoveAll();
    m_nAnswerHead = 0;
}

CIOBuffer* CFixCall::TakeFrontUnlocked()
{
    if (QueuedUnlocked() <= 0)
        return nullptr;
    CIOBuffer* front = m_answers[m_nAnswerHead];
    m_answers[m_nAnswerHead++] = nullptr;
    if (m_nAnswerHead == m_answers.GetSize())
    {
        m_answers.RemoveAll();
        m_nAnswerHead = 0;
    }
    return front;
}

void CFixCall::Reset()
{
    m_nErrorCode = 1;
    m_strError.Empty();
    m_strFunction.Empty();
    m_byKind = FIX_KIND_REQUEST;
    m_bHandshake = m_bHeaderBuilt = m_bSent = 0;
    m_nSubscribeState = 0;
    m_bMaySendBeforeAuth = 0;
    m_bComplete = 0;
    m_bAwaitingAnswer = 1;
    m_nUsed = 0;
    m_nRecordCount = 0;
    m_pComm = nullptr;
    m_nPacketId = 0;
    m_nTimeout = 10;
    m_event.ResetSignal();
    m_strSub1 = "2";
    m_strSub2.Empty();
    m_strSub3.Empty();
    m_strSub4.Empty();
    m_strSub5.Empty();
    m_strSub6.Empty();
    m_strSub9.Empty();
    m_nSub8 = 0;
    m_strSubId.Empty();
    m_strSubKey.Empty();
    m_strSubHandle.Empty();
    m_strReplyHeader.Empty();
    m_nUserValue = 0;
    m_nPushId = -1;
    m_nPushCount = 0;
    m_bCompact = 0;
    m_pfnPush = nullptr;
    m_pfnWorkerPush = nullptr;
    m_bHeaderExtension = 0;
    m_strContKey.Empty();
    m_bContinuation = m_bContinuationSecond = 0;
    m_nContCounter = 0;
    m_bZipFailed = 0;
    m_dwStartTick = 0;
    m_dwSentTick = 0;
    m_bWatchOverdue = 0;
    DropAnswerPackets();
    if (m_pPushPacket)
        m_pPushPacket->Release();
    m_pPushPacket = nullptr;
    m_pPushView = nullptr;
    m_nPushViewLength = 0;
    m_columns.RemoveAll();
}

// --- building ---

BOOL CFixCall::SetFunction(LONG function)
{
    char text[16];
    auto r = std::to_chars(text, text + sizeof(text) - 1, (int)function);
    *r.ptr = 0;
    return SetFunction(text);
}

BOOL CFixCall::SetFunction(LPCSTR function)
{
    m_strFunction = function ? function : "";
    BuildHeader();
    return TRUE;
}

void CFixCall::BuildHeader()
{
    memset(m_packet, 0, FIX_HEADER_SIZE);
    m_nUsed = FIX_HEADER_SIZE;
    m_bHeaderBuilt = 0;
    // The header item is written with the same bound as any item; texts so
    // long that it does not fit leave no header, and Send refuses (-106).
    char* p = m_packet;
    int used = FIX_HEADER_SIZE;
    bool ok = true;
    auto put = [&](const char* s, int n)
    {
        if (!ok || n >= FIX_ITEM_LIMIT - used)
        {
            ok = false;
            return;
        }
        memcpy(p + used, s, (size_t)n);
        used += n;
    };
    auto putText = [&](const CString& s) { put(s.GetString(), s.GetLength()); };
    auto putChar = [&](char c) { put(&c, 1); };
    auto putLong = [&](LONG v)
    {
        char t[16];
        auto r = std::to_chars(t, t + sizeof(t), (int)v);
        put(t, (int)(r.ptr - t));
    };
    if (m_nSubscribeState == 2)
    {
        put("8=", 2);
        putText(m_strReplyHeader);
        putChar(FIX_SOH);
    }
    else
    {
        {
            CSyncLock::Scope lock(m_answerLock);
            ReleaseQueuedUnlocked();
        }
        const char sep = (char)m_bySeparator;
        put("8=", 2);
        putText(m_strSub1);
        putChar(sep);
        putText(m_strSub2);
        putChar(sep);
        putText(m_strSub3);
        putChar(sep);
        putText(m_strSub4);
        putChar(sep);
        putText(m_strSub5);
        putChar(sep);
        putText(m_strSub6);
        putChar(sep);
        putLong(m_nPacketId); // sub-field 7: the id of the last sending
        putChar(sep);
        putLong(m_nSub8);
        putChar(sep);
        putText(m_strSub9);
        if (m_bHeaderExtension)
        {
            putChar(sep); // the tenth sub-field
            putChar('1');
        }
        putChar((char)m_byItemEnd);
        if (ok && m_bContinuation)
        {
            int r = AppendFixLong(p, used, FIX_ITEM_LIMIT, FIX_TAG_CONT_SEQ, ++m_nContCounter);
            ok = r > 0;
            if (ok && !m_strContKey.IsEmpty())
            {
                r = AppendFixString(p, used = r, FIX_ITEM_LIMIT, FIX_TAG_CONT_KEY,
                                    m_strContKey.GetString(), m_strContKey.GetLength());
                ok = r > 0;
            }
            if (ok && !m_strSubHandle.IsEmpty())
            {
                r = AppendFixString(p, used = r, FIX_ITEM_LIMIT, FIX_TAG_SUB_HANDLE,
                                    m_strSubHandle.GetString(), m_strSubHandle.GetLength());
                ok = r > 0;
            }
            if (ok)
                used = r;
        }
    }
    if (ok)
    {
        put("35=", 3);
        putText(m_strFunction);
        putChar(FIX_SOH);
    }
    if (!ok)
    {
        m_packet[FIX_HEADER_SIZE] = 0;
        m_bSent = 0;
        return;
    }
    m_packet[used] = 0;
    m_nUsed = used;
    m_bHeaderBuilt = 1;
    m_bSent = 0;
}

BOOL CFixCall::Append(int result)
{
    if (result == -2)
    {
        CSyncLock::Scope lock(m_answerLock);
        m_strError = kRefusedText;
        return FALSE;
    }
    if (result < 0)
        return FALSE;
    m_nUsed = result;
    return TRUE;
}

BOOL CFixCall::SetHandshakeFlag(BOOL handshake)
{
    m_bHandshake = handshake ? 1 : 0;
    return TRUE;
}

BOOL CFixCall::SetString(LONG tag, LPCSTR text)
{
    if (!text)
        text = "";
    if (!m_bHeaderBuilt)
        return FALSE;
    int n = (int)strlen(text);
    if (!Append(AppendFixString(m_packet, m_nUsed, FIX_ITEM_LIMIT, tag, text, n)))
        return FALSE;
    if (tag == FIX_TAG_SUB_KEY)
        m_strSubKey = text;
    return TRUE;
}

BOOL CFixCall::SetString(LONG tag, const CString& text)
{
    if (!m_bHeaderBuilt)
        return FALSE;
    // The length, not the first zero byte, bounds the text: a zero inside is
    // refused rather than silently cutting the value.
    if (!Append(AppendFixString(m_packet, m_nUsed, FIX_ITEM_LIMIT, tag, text.GetString(),
                                text.GetLength())))
        return FALSE;
    if (tag == FIX_TAG_SUB_KEY)
        m_strSubKey = text;
    return TRUE;
}

BOOL CFixCall::SetLong(LONG tag, LONG value)
{
    if (!m_bHeaderBuilt)
        return FALSE;
    return Append(AppendFixLong(m_packet, m_nUsed, FIX_ITEM_LIMIT, tag, value));
}

BOOL CFixCall::SetDouble(LONG tag, double value)
{
    if (!m_bHeaderBuilt)
        return FALSE;
    return Append(AppendFixDouble(m_packet, m_nUsed, FIX_ITEM_LIMIT, tag, value));
}

BOOL CFixCall::SetRaw(const void* bytes, LONG length)
{
    if (m_nUsed < FIX_HEADER_SIZE)
        return FALSE; // no packet at all yet: there is no place to append to
    return Append(AppendFixRaw(m_packet, m_nUsed, FIX_ITEM_LIMIT, bytes, length));
}

void CFixCall::SetHeaderExtension(BYTE flag)
{
    m_bHeaderExtension = flag;
}

// --- sending and waiting ---

BOOL CFixCall::Send()
{
    if (m_bSent)
        return FALSE;
    if (!m_bHeaderBuilt)
    {
        SetError(FIXCALL_NOT_SENDABLE, "请求数据头未创建,发送数据失败!");
        return FALSE;
    }
    m_bSent = 1;
    m_bHeaderBuilt = 0;
    if (m_nUsed < 1)
    {
        SetError(FIXCALL_NOT_SENDABLE, "发送的数据包长度小等零,发送数据失败!");
        return FALSE;
    }
    if (!m_pComm)
    {
        SetError(FIXCALL_NOT_SENDABLE, "连接句柄为空,发送数据失败!");
        return FALSE;
    }
    BYTE* h = reinterpret_cast<BYTE*>(m_packet);
    h[6] = m_byKind;
    m_bAwaitingAnswer = 1;
    h[8] = (BYTE)((h[8] & ~FIX_MSG_CONTROL) | (m_bHandshake ? FIX_MSG_CONTROL : 0));
    bool pending = false;
    if (m_nSubscribeState == 2)
    {
        // A reply to a push copies the push's whole header, id included.
        if (!m_pPushPacket)
            return FALSE;
        memcpy(h, m_pPushPacket->GetData(), FIX_HEADER_SIZE);
        SetFixPacketLength(h, (WORD)m_nUsed);
        h[8] |= FIX_MSG_PUSH_REPLY;
    }
    else
    {
        m_nPacketId = m_pComm->NextPacketId();
        SetFixPacketId(h, m_nPacketId);
        SetFixPacketLength(h, (WORD)m_nUsed);
        h[8] &= (BYTE)~FIX_MSG_PUSH_REPLY;
        if (m_byKind != FIX_KIND_PUSH)
        {
            m_dwSentTick = GetTickCount();
            m_bWatchOverdue = 1;
            m_pComm->AddPending(this);
            pending = true;
        }
        if (m_bContinuation)
            h[6] = m_strContKey.IsEmpty()  ? FIX_KIND_CONTINUE_FIRST
                   : m_bContinuationSecond ? FIX_KIND_CONTINUE_SECOND
                                           : FIX_KIND_CONTINUE_KEY;
    }
    m_packet[m_nUsed] = 0;
    LONG sent = m_pComm->SendReq(m_packet, m_nUsed, m_bMaySendBeforeAuth);
    if (sent > 0)
        return TRUE;
    m_bSent = 0;
    // Nothing will answer a packet that was not written: the pending list
    // lets the request go at once instead of holding it until the link breaks.
    m_bWatchOverdue = 0;
    if (pending)
        m_pComm->RemovePending(this);
    SetError(FIXCALL_NOT_SENDABLE, "连接中断,发送数据失败!");
    return FALSE;
}

BOOL CFixCall::SendAndGetNext()
{
    // The current record may change below; its index is made again on use.
    m_pIndexed = nullptr;
    if (!m_bSent)
    {
        if (!Send())
        {
            Sleep(200);
            SetError(FIXCALL_SEND_FAILED, "发出请求数据失败!");
            return FALSE;
        }
    }
    if (m_pCurrent)
    {
        if (MsgFlags(m_pCurrent) & (FIX_MSG_LAST | FIX_MSG_NO_RECORD))
        {
            // The end of the answer was reached: every row before this one
            // has been released.
            TrimAfterLargeAnswer();
            return FALSE;
        }
        m_pCurrent->Release();
        m_pCurrent = nullptr;
    }
    if (m_bComplete)
    {
        CSyncLock::Scope lock(m_answerLock);
        m_pCurrent = TakeFrontUnlocked();
        if (!m_pCurrent)
            return FALSE;
        return !CarriesNoRecord(MsgFlags(m_pCurrent));
    }
    // Elapsed time comes from the tick counter, whose source tests can replace.
    const DWORD start = GetTickCount();
    for (;;)
    {
        {
            CSyncLock::Scope lock(m_answerLock);
            if (!m_pCurrent)
                m_pCurrent = TakeFrontUnlocked();
            if (!m_pCurrent && m_bComplete)
                return FALSE;
        }
        if (m_pCurrent)
        {
            BYTE f = MsgFlags(m_pCurrent);
            if (f & FIX_MSG_NO_RECORD)
                return FALSE;
            return !CarriesNoRecord(f);
        }
        // The connection may have this caller read its own answer off the
        // link; otherwise it sleeps on the answer event.
        if (!m_pComm || !m_pComm->AwaitAnswer(this, 1000, FALSE))
            if (m_event.Wait(1000))
                m_event.ResetSignal();
        if (m_pComm && m_bWatchOverdue && !m_bComplete)
            m_pComm->OnAnswerOverdue(m_dwSentTick);
        if (m_pComm && m_pComm->IsReceiveStopping())
        {
            CString text;
            text.Format("用户手工中断连接,取消应答数据(%d)!",
                        (int)(GetTickCount() - m_dwStartTick));
            SetError(FIXCALL_INTERRUPTED, text);
            return FALSE;
        }
#ifdef ORLOCOMM_VOUCHER_COPY
        // The voucher library waits on a connection it was lent: once the
        // receive thread has ended, no answer can come, so it gives up at
        // once instead of waiting out the time-out.
        if (m_pComm && !m_pComm->IsReceiveRunning())
        {
            CString text;
            text.Format("用户中断连接后读取应答数据失败(%d)!",
                        (int)(GetTickCount() - m_dwStartTick));
            SetError(FIXCALL_TIMEOUT, text);
            return FALSE;
        }
#endif
        if (m_nTimeout >= 1 && GetTickCount() - start >= (DWORD)m_nTimeout * 1000u)
        {
            CString text;
            text.Format("等待应答数据超时(%d秒)!", (int)m_nTimeout);
            SetError(FIXCALL_TIMEOUT, text);
            // Nothing waits for a late answer: the request leaves the
            // pending list now rather than at the close.
            m_bWatchOverdue = 0;
            if (m_pComm)
            {
                m_pComm->RemovePending(this);
                m_pComm->OnAnswerTimedOut();
            }
            return FALSE;
        }
    }
}

bool CFixCall::HasAnswerOrEnd() const
{
    if (m_bComplete)
        return true;
    CSyncLock::Scope lock(m_answerLock);
    return QueuedUnlocked() > 0 || m_bComplete;
}

BOOL CFixCall::Wait(LONG milliseconds)
{
    if (m_bComplete)
    {
        m_event.ResetSignal();
        return TRUE;
    }
    if (milliseconds <= 0)
        return FALSE;
    // As in SendAndGetNext, the caller may read its own answer off the link.
    if (!m_pComm || !m_pComm->AwaitAnswer(this, (DWORD)milliseconds, TRUE))
    {
        if (!m_event.Wait((DWORD)milliseconds))
        {
            if (m_pComm && m_bWatchOverdue && !m_bComplete)
                m_pComm->OnAnswerOverdue(m_dwSentTick);
            return FALSE;
        }
        m_event.ResetSignal();
    }
    else if (m_bWatchOverdue && !m_bComplete)
        m_pComm->OnAnswerOverdue(m_dwSentTick);
    if (m_bComplete && m_bContinuation && !m_bContinuationSecond && m_pCurrent)
    {
        if (m_strContKey.IsEmpty())
            m_strContKey = GetString(FIX_TAG_CONT_KEY);
        if (m_strSubHandle.IsEmpty())
            m_strSubHandle = GetString(FIX_TAG_SUB_HANDLE);
    }
    return m_bComplete;
}

// --- reading ---

const char* CFixCall::RecordBody(int record, int* length, CIOBuffer** held)
{
    *length = 0;
    *held = nullptr;
    if (m_nSubscribeState == 2)
    {
        *length = m_pPushView ? m_nPushViewLength : 0;
        return m_pPushView;
    }
    CIOBuffer* packet = nullptr;
    if (record < 0)
        packet = m_pCurrent;
    else
    {
        // The receive thread may append (and so move the array) meanwhile;
        // only this thread takes packets out, so the one found stays alive.
        CSyncLock::Scope lock(m_answerLock);
        if (record < QueuedUnlocked())
            packet = m_answers[m_nAnswerHead + record];
    }
    if (!packet || packet->GetUsedLength() < (DWORD)FIX_HEADER_SIZE)
        return nullptr;
    *held = packet;
    *length = (int)packet->GetUsedLength() - FIX_HEADER_SIZE;
    return reinterpret_cast<const char*>(packet->GetData()) + FIX_HEADER_SIZE;
}

const char* CFixCall::FindValue(LONG tag, int record, int* length)
{
    CIOBuffer* held;
    int bodyLength;
    const char* body = RecordBody(record, &bodyLength, &held);
    *length = 0;
    if (!body)
        return nullptr;
    if (m_bCompact)
    {
        int column = -1;
        {
            // The receive thread fills the column list from the first record.
            CSyncLock::Scope lock(m_answerLock);
            for (int i = 0; i < m_columns.GetSize() && column < 0; ++i)
                if (m_columns[i] == tag)
                    column = i;
        }
        return column < 0 ? nullptr : GetCompactColumn(body, bodyLength, column, length);
    }
    if (held && held == m_pCurrent)
    {
        // A caller reads many fields of the current record: one walk serves all.
        if (m_pIndexed != m_pCurrent)
        {
            m_index.Build(body, bodyLength);
            m_pIndexed = m_pCurrent;
        }
        return m_index.Find(tag, length);
    }
    return FindFixTag(body, bodyLength, tag, length);
}

CString CFixCall::GetString(LONG tag, int record)
{
    int n;
    const char* v = FindValue(tag, record, &n);
    return v ? CString(v, n) : CString();
}

LONG CFixCall::GetLong(LONG tag, int record)
{
    int n;
    const char* v = FindValue(tag, record, &n);
    return v ? FixAtol(v, n) : 0;
}

double CFixCall::GetDouble(LONG tag, int record)
{
    int n;
    const char* v = FindValue(tag, record, &n);
    return v ? FixAtof(v, n) : 0.0;
}

BOOL CFixCall::HasField(LONG tag, int record)
{
    int n;
    return FindValue(tag, record, &n) != nullptr;
}

const char* CFixCall::GetRaw(int record, int* length)
{
    CIOBuffer* held;
    int bodyLength, n = 0;
    const char* body = RecordBody(record, &bodyLength, &held);
    const char* v = body ? FindFixTag(body, bodyLength, FIX_TAG_RAW_DATA, &n) : nullptr;
    if (!v || n == 0)
        v = nullptr, n = 0;
    if (length)
        *length = n;
    return v;
}

LONG CFixCall::GetReturnCode()
{
    if (!m_bComplete)
    {
        SetError(FIXCALL_INCOMPLETE, "接收应答数据未完成!");
        return FIXCALL_INCOMPLETE;
    }
    int n;
    const char* code = FindValue(FIX_TAG_RETURN_CODE, -1, &n);
    const LONG error = GetErrorCode();
    if (error > 0 && code)
        return FixAtol(code, n);
    if (m_strSub3 == "1" && m_nRecordCount == 0 && !code)
        return 0;
    return error;
}

CString CFixCall::GetErrorText() const
{
    CSyncLock::Scope lock(m_answerLock);
    return m_strError;
}

LONG CFixCall::GetErrorCode() const
{
    CSyncLock::Scope lock(m_answerLock);
    return m_nErrorCode;
}

void CFixCall::SetError(LONG code, LPCSTR text)
{
    LPCSTR shown = text ? text : "";
    {
        CSyncLock::Scope lock(m_answerLock);
        m_nErrorCode = code;
        m_strError = shown;
    }
    // The trace uses the caller's text, not the member: the receive thread
    // may set the member again (a broken link) while this thread formats.
    CString trace;
    trace.Format("Func=%s,Code=%d,Msg=%s,ThrId=%u,Ptr=%p,PackId=%d.", m_strFunction.GetString(),
                 (int)code, shown, (unsigned)GetCurrentThreadId(), (void*)m_pComm,
                 (int)m_nPacketId);
    TraceLogWrite("Message", "System", trace, trace.GetLength());
}

void CFixCall::AssignPushId()
{
    if (m_nPushId < 0)
        m_nPushId = NextRequestId();
}

// --- the receive thread's side ---

BOOL CFixCall::AddAnswer(CIOBuffer* packet)
{
    if (!packet || packet->GetUsedLength() < (DWORD)FIX_HEADER_SIZE)
        return TRUE;
    BYTE* d = packet->GetData();
    if (IsTraceOn())
    {
        CString topic;
        topic.Format("id=%d(%d)", (int)GetFixPacketId(d), (int)(GetTickCount() - m_dwStartTick));
        TraceLog("ReadAns", topic, reinterpret_cast<const char*>(d) + FIX_HEADER_SIZE,
                 (int)packet->GetUsedLength() - FIX_HEADER_SIZE);
    }
    if (d[7] & FIX_BODY_COMPACT)
    {
        m_bCompact = 1;
        if (m_nRecordCount == 0)
            CompactRecord(packet);
    }
    // The row waits in a buffer of its own size, and the buffer the link
    // read it into goes back for the next packet.
    CIOBuffer* kept = CAnswerRowBuffers::Fitted(packet);
    const BYTE f = d[8];
    {
        CSyncLock::Scope lock(m_answerLock);
        m_answers.Add(kept);
        m_dwAnswerBytes += kept->GetUsedLength();
        if (!(f & FIX_MSG_NO_RECORD))
            ++m_nRecordCount;
        if (!(f & FIX_MSG_LAST))
            return TRUE;
        // A closing packet is taken back off the count only when it was
        // counted: one flagged 0x10 as well was never counted.
        if ((f & FIX_MSG_CLOSING) && !(f & FIX_MSG_NO_RECORD) && m_nRecordCount > 0)
            --m_nRecordCount;
        m_bComplete = 1;
    }
    // Signalled after the answer lock is left: the waiter, woken at once on
    // another processor, takes that lock first thing and would otherwise
    // sleep on it once more until this thread lets go. The waiter looks at
    // the queue under the lock before every wait, so no answer is missed;
    // the receive thread still holds its reference, so the object cannot
    // be recycled before this.
    m_event.Set();
    return TRUE;
}

void CFixCall::CompactRecord(CIOBuffer* packet)
{
    char* body = reinterpret_cast<char*>(packet->GetData()) + FIX_HEADER_SIZE;
    const int length = (int)packet->GetUsedLength() - FIX_HEADER_SIZE;
    // Values move towards the front: the write position never passes the
    // read position, since every item loses at least its "tag=".
    CArray<LONG, LONG> columns;
    int in = 0, out = 0;
    while (in < length)
    {
        LONG tag;
        int n;
        const char* v = ScanFixItem(body + in, length - in, &tag, &n);
        if (!v)
            break;
        columns.Add(tag);
        const int next = (int)(v - body) + n + 1;
        memmove(body + out, v, (size_t)n);
        out += n;
        body[out++] = FIX_SOH;
        in = next;
    }
    {
        CSyncLock::Scope lock(m_answerLock);
        m_columns.Append(columns);
    }
    packet->Empty();
    packet->AddUsed((DWORD)(FIX_HEADER_SIZE + out));
    SetFixPacketLength(packet->GetData(), (WORD)(FIX_HEADER_SIZE + out));
}

void CFixCall::FailZippedAnswer()
{
    m_bZipFailed = 1;
    SetError(FIXCALL_INCOMPLETE, kUnzipText);
    CSyncLock::Scope lock(m_answerLock);
    m_bComplete = 1;
    m_event.Set();
}

void CFixCall::CompleteWithError(LONG code, LPCSTR text)
{
    SetError(code, text);
    CSyncLock::Scope lock(m_answerLock);
    m_bComplete = 1;
    m_event.Set();
}

BOOL CFixCall::AddZipBuf(const void* piece, int length, BOOL last)
{
    if (length <= 0 || !piece || m_bZipFailed)
        return FALSE;
    if (!m_pZipBuf)
    {
        m_pZipBuf = GetZippedAnswerAllocator().Allocate();
        if (!m_pZipBuf)
            return FALSE;
    }
    if ((long long)m_pZipBuf->GetUsedLength() + length > FIX_ZIP_LIMIT)
    {
        // The stream can no longer be inflated whole: the answer is lost.
        m_pZipBuf->Release();
        m_pZipBuf = nullptr;
        FailZippedAnswer();
        return FALSE;
    }
    m_pZipBuf->AddData(piece, length);
    if (!last)
        return TRUE;
    HeldBuffer gathered(m_pZipBuf);
    m_pZipBuf = nullptr;
    BOOL ok = FALSE;
    try
    {
        ok = UnzipAnswer(gathered.p);
    }
    catch (...)
    {
        FailZippedAnswer();
        throw;
    }
    if (!ok)
        FailZippedAnswer();
    return ok;
}

BOOL CFixCall::UnzipAnswer(CIOBuffer* gathered)
{
    HeldBuffer inflated(GetZippedAnswerAllocator().Allocate());
    if (!inflated.p || !m_pComm)
        return FALSE;
    uLongf size = FIX_UNZIP_LIMIT;
    if ((int)size > inflated.p->GetCapacity())
        return FALSE;
    if (uncompress(inflated.p->GetData(), &size, gathered->GetData(), gathered->GetUsedLength()) !=
        Z_OK)
        return FALSE;
    const BYTE* data = inflated.p->GetData();
    const DWORD total = (DWORD)size;
    // Every inner packet must lie inside what was inflated before any of
    // them is queued: the buffer is reused and holds an earlier answer's
    // bytes behind the inflated ones, so a bad length could otherwise
    // deliver stale rows or read past the data.
    DWORD at = 0;
    while (at < total)
    {
        if (total - at < (DWORD)FIX_HEADER_SIZE)
            return FALSE;
        const WORD len = GetFixPacketLength(data + at);
        if (len < FIX_HEADER_SIZE || len > FIX_MAX_PACKET || len > total - at)
            return FALSE;
        at += len;
    }
    if (total == 0)
        return FALSE;
    // The records of one compressed answer arrive together: the caller,
    // who looks at the queue under the answer lock, finds all of them or
    // none, never the first alone while the rest are still being added.
    CSyncLock::Scope lock(m_answerLock);
    for (at = 0; at < total;)
    {
        const WORD len = GetFixPacketLength(data + at);
        HeldBuffer copy(m_pComm->AllocatePacketBuffer());
        if (!copy.p)
            throw CQoException("CFixCall::UnzipAnswer()", "No packet buffer");
        copy.p->AddData(data + at, (DWORD)len); // a buffer smaller than the packet throws
        AddAnswer(copy.p);
        at += len;
    }
    return TRUE;
}
} // namespace OrloComm
