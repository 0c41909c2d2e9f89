/*
 * Carries one request from creation to release by forwarding to a library call object held in
 * m_pCall. That pointer may be null, and each method that uses it tests for this first, so callers
 * need no check of their own. SendAndWait settles the state the rest depends on: m_bAnswered opens
 * the getters, while m_bSendRefused blocks NextRow and selects the error text. The stop flag and
 * the open count are shared by all wrappers, so they are changed atomically.
 */
#include "session/FixRequest.h"

#include <cstdio>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "platform/core/Sync.h"
#include "records/FixRecord.h"
#include "session/Milliseconds.h"

std::atomic<LONG> g_bStopRequests{0};
volatile LONG g_nOpenRequests = 0;

namespace
{
// One slice of the answer wait.
constexpr LONG kSliceMs = 10;
} // namespace

CFixRequest* CFixRequest::Create(OrloComm::CStdFixComm* comm)
{
    CFixRequest* request = new CFixRequest;
    if (comm)
    {
        // Only a wrapper that really got a call is counted; Release tests the same pointer, which
        // nothing changes in between, so the count stays balanced.
        request->m_pCall = comm->NewRequest();
        if (request->m_pCall)
            InterlockedIncrement(&g_nOpenRequests);
    }
    return request;
}

void CFixRequest::Release(CFixRequest* request)
{
    if (!request)
        return;
    if (request->m_pCall)
        InterlockedDecrement(&g_nOpenRequests);
    delete request;
}

CFixRequest::~CFixRequest()
{
    if (m_pCall)
        m_pCall->Release();
}

void CFixRequest::StopAll()
{
    g_bStopRequests = 1;
}

LONG CFixRequest::GetOpenCount()
{
    // Adding 0 returns the current count through the same family of interlocked operations that
    // changes it.
    return InterlockedExchangeAdd(&g_nOpenRequests, 0);
}

void CFixRequest::SetFunction(LONG function)
{
    if (m_pCall)
        m_pCall->SetFunction(function);
}

BOOL CFixRequest::SetString(LONG tag, const char* text)
{
    return m_pCall ? m_pCall->SetString(tag, text ? text : "") : FALSE;
}

BOOL CFixRequest::SetLong(LONG tag, LONG value)
{
    return m_pCall ? m_pCall->SetLong(tag, value) : FALSE;
}

BOOL CFixRequest::SetDouble(LONG tag, double value)
{
    return m_pCall ? m_pCall->SetDouble(tag, value) : FALSE;
}

void CFixRequest::SendAndWait()
{
    if (!m_pCall)
        return;
    // Cleared before sending, so a reused wrapper cannot show the previous answer if this send is
    // refused or runs out of time.
    m_bAnswered = 0;
    if (!m_pCall->Send())
    {
        // The library completes nothing for a request it refused: waiting
        // would only run out the limit and hide its reason.
        m_bSendRefused = 1;
        m_nStart = GetMilliseconds();
        return;
    }
    m_nStart = GetMilliseconds();
    // One slice is waited before the loop looks at the stop flag or the limit, so an answer that
    // is already there is still taken.
    m_bAnswered = m_pCall->Wait(kSliceMs) ? 1 : 0;
    while (!m_bAnswered)
    {
        if (g_bStopRequests)
            break;
        // Compared by difference, so a wrapping clock still measures.
        if (m_nWaitLimit > 0 && (LONG)((DWORD)GetMilliseconds() - (DWORD)m_nStart) > m_nWaitLimit)
            break;
        m_bAnswered = m_pCall->Wait(kSliceMs) ? 1 : 0;
    }
}

BOOL CFixRequest::NextRow()
{
    if (!m_pCall || m_bSendRefused || g_bStopRequests)
        return FALSE;
    return m_pCall->SendAndGetNext();
}

CString CFixRequest::GetString(LONG tag, int row)
{
    if (!m_pCall || !m_bAnswered)
        return CString();
    return m_pCall->GetString(tag, row);
}

LONG CFixRequest::GetLong(LONG tag, int row)
{
    if (!m_pCall || !m_bAnswered)
        return 0;
    return m_pCall->GetLong(tag, row);
}

double CFixRequest::GetDouble(LONG tag, int row)
{
    if (!m_pCall || !m_bAnswered)
        return 0.0;
    return m_pCall->GetDouble(tag, row);
}

const char* CFixRequest::GetBinary(int* length, int row)
{
    // Set first, so that each early return leaves a defined length.
    if (length)
        *length = 0;
    if (!m_pCall || !m_bAnswered)
        return nullptr;
    int n = 0;
    const char* bytes = m_pCall->GetRaw(row, &n);
    if (length)
        *length = bytes ? n : 0;
    return bytes;
}

BOOL CFixRequest::HasField(LONG tag, int row)
{
    if (!m_pCall || !m_bAnswered)
        return FALSE;
    return m_pCall->HasField(tag, row);
}

LONG CFixRequest::GetRowCount()
{
    if (!m_pCall || !m_bAnswered)
        return 0;
    return m_pCall->GetRecordCount();
}

CString CFixRequest::GetErrorText()
{
    // A refused send is tested first because it also leaves m_bAnswered at 0 and would otherwise
    // be reported as a time-out.
    if (m_pCall && m_bSendRefused)
        return m_pCall->GetErrorText();
    CString text;
    text.Format("通讯超时，超过%d秒没有应答！", (int)(m_nWaitLimit / 1000));
    if (m_pCall && m_bAnswered)
    {
        text = m_pCall->GetString(508);
        if (text.IsEmpty())
            text = m_pCall->GetErrorText();
    }
    return text;
}

int CFixRequest::CopyRowTo(CFixRecord* target, int record)
{
    if (!target)
        return 0;
    int n = target->GetFCount();
    if (!m_pCall || !m_bAnswered)
        return n;
    for (int i = 0; i < n; ++i)
    {
        UINT id = target->GetIndexID(i);
        if (id == 0 || !m_pCall->HasField((LONG)id, -1))
            continue;
        target->Set(id, (const char*)m_pCall->GetString((LONG)id, -1), record);
    }
    return n;
}
