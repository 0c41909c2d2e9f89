// Subscriptions, link breaks, reconnection and the renewal of subscriptions
// (after a reconnection, and process-wide after the server ended one).
#include <cstdio>
#include <cstring>

#include "comm/Diagnostics.h"
#include "comm/FixCall.h"
#include "comm/FixPacket.h"
#include "comm/StdFixComm.h"
#include "platform/core/Thread.h"

namespace OrloComm
{
std::atomic<bool> g_resubscribeExit{false};

namespace
{
// The process-wide renewal thread: started once, on the first subscription
// the server ends, with that connection.
CSyncLock& ResubscribeThreadLock()
{
    static CSyncLock lock;
    return lock;
}
HANDLE g_resubscribeThread = nullptr;
bool g_resubscribeStarted = false;

void TraceMessage(const char* text)
{
    TraceLog("Message", "", text, -1);
}

HANDLE StartThread(unsigned (*body)(void*), void* argument)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, argument, 0, nullptr));
}
} // namespace

unsigned CStdFixComm::AutoResubscribeThread(void* arg)
{
    auto* comm = static_cast<CStdFixComm*>(arg);
    while (!g_resubscribeExit.load())
    {
        if (comm->GetResubscribeCount() > 0 && !comm->IsBroken())
        {
            TraceMessage("开始自动订阅");
            TraceMessage(comm->Resubscribe() ? "自动订阅完成" : "自动订阅失败");
        }
        for (int i = 0; i < 50 && !g_resubscribeExit.load(); ++i)
            Sleep(100);
    }
    return 0;
}

bool StartAutoResubscribeThreadOnce(CStdFixComm* comm)
{
    CSyncLock::Scope lock(ResubscribeThreadLock());
    if (g_resubscribeStarted || g_resubscribeExit.load())
        return false;
    g_resubscribeStarted = true;
    g_resubscribeThread = StartThread(&CStdFixComm::AutoResubscribeThread, comm);
    return g_resubscribeThread != nullptr;
}

void StopAutoResubscribeThread()
{
    HANDLE thread;
    {
        CSyncLock::Scope lock(ResubscribeThreadLock());
        thread = g_resubscribeThread;
        g_resubscribeThread = nullptr;
    }
    if (!thread)
        return;
    // It ends within 100 ms of the exit flag, or when a renewal in progress
    // has its answer or its time-out.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

LONG CStdFixComm::SubscribeCall(CFixCall* call, FIXPUSHCALLBACK callback, LONG userValue)
{
    call->SetPacketKind(FIX_KIND_SUBSCRIBE);
    if (!call->SendAndGetNext())
        return 0;
    CString id = call->GetString(384);
    if (id.IsEmpty())
    {
        call->SetError(call->GetErrorCode(), call->GetString(508));
        return 0;
    }
    call->SetSubscriptionHandle(call->GetString(246));
    call->SetSubscriptionId(id);
    call->SetSubscribeState(2);
    call->SetUserValue(userValue);
    call->SetPushCallback(callback);
    call->AddRef(); // the active list's
    call->AssignPushId();
    CSyncLock::Scope lock(m_session->subscriptionLock);
    m_session->active.push_back(call);
    return call->GetPushId();
}

LONG CStdFixComm::Subscribe(FIXPUSHCALLBACK callback, LONG userValue)
{
    m_packetKind = FIX_KIND_SUBSCRIBE;
    CFixCall* call = m_session->current;
    if (!call)
        return 0;
    return SubscribeCall(call, callback, userValue);
}

bool CStdFixComm::Unsubscribe(LONG pushId)
{
    if (pushId == 0)
        return false;
    CFixCall* sub = nullptr;
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        for (CFixCall* c : m_session->active)
            if (c->GetPushId() == pushId)
            {
                sub = c;
                sub->AddRef();
                break;
            }
    }
    if (!sub)
        return false;
    // The request goes out without the subscription lock held: the receive
    // thread needs it to deliver pushes while this caller waits.
    BeginRequest((const char*)sub->GetFunction());
    SetString(246, sub->GetSubscriptionHandle());
    SetString(384, sub->GetSubscriptionId());
    m_packetKind = FIX_KIND_UNSUBSCRIBE;
    Execute();
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        auto& list = m_session->active;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == sub)
            {
                list.erase(it);
                sub->Release(); // the active list's
                break;
            }
    }
    sub->Release(); // ours
    return true;
}

bool CStdFixComm::OnLinkBroken()
{
    m_authenticated = 0;
    m_session->handshakeDone = 0;
    std::vector<CFixCall*> pending;
    {
        CSyncLock::Scope lock(m_pendingLock);
        pending.swap(m_session->pending);
    }
    for (CFixCall* c : pending)
    {
        c->CompleteWithError(-105, "连接已经中断!");
        c->Release();
    }
    // The current request stays: its caller may still be reading its error,
    // and the next BeginRequest (or the destruction) releases it.
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        CSyncLock::Scope list(m_session->resubscribeListLock);
        for (CFixCall* c : m_session->active)
            m_session->resubscribe.push_back(c);
        m_session->active.clear();
    }
    if (m_socket != INVALID_SOCKET)
        OnHook2();
    return true;
}

bool CStdFixComm::OnServerUnsubscribe(const char* subscriptionId)
{
    CSyncLock::Scope lock(m_session->subscriptionLock);
    auto& list = m_session->active;
    for (size_t i = list.size(); i-- > 0;)
    {
        CFixCall* c = list[i];
        if (c->GetSubscriptionId() != subscriptionId)
            continue;
        if (FIXPUSHCALLBACK cb = c->GetPushCallback())
            cb(this, c->GetPushId(), 1);
        {
            CSyncLock::Scope listLock(m_session->resubscribeListLock);
            m_session->resubscribe.push_back(c);
        }
        list.erase(list.begin() + (long)i);
        break;
    }
    return true;
}

bool CStdFixComm::Resubscribe()
{
    if (m_session->resubscribeBusy.exchange(1))
        return false;
    bool all = true;
    {
        CSyncLock::Scope lock(m_session->resubscribeLock);
        std::vector<CFixCall*> entries;
        {
            CSyncLock::Scope list(m_session->resubscribeListLock);
            entries.swap(m_session->resubscribe);
        }
        std::vector<CFixCall*> failed;
        for (size_t i = entries.size(); i-- > 0;)
        {
            CFixCall* old = entries[i];
            // A request object of the renewal's own: the connection's current
            // request belongs to the application's threads.
            CFixCall* call = NewRequest();
            LONG pushId = 0;
            if (call)
            {
                call->SetFunction((const char*)old->GetFunction());
                CString key = old->GetSubscriptionKey();
                call->SetString(220, key);
                call->SetMaySendBeforeAuth(TRUE);
                call->SetPushId(old->GetPushId());
                pushId = SubscribeCall(call, old->GetPushCallback(), old->GetUserValue());
                call->Release(); // the active list keeps its own reference
            }
            if (!pushId)
            {
                all = false;
                failed.insert(failed.begin(), old);
                continue;
            }
            if (FIXPUSHCALLBACK cb = old->GetPushCallback())
                cb(this, pushId, 2);
            old->Release();
        }
        if (!failed.empty())
        {
            CSyncLock::Scope list(m_session->resubscribeListLock);
            m_session->resubscribe.insert(m_session->resubscribe.begin(), failed.begin(),
                                          failed.end());
        }
    }
    m_session->resubscribeBusy = 0;
    return all;
}

LONG CStdFixComm::GetActiveCount()
{
    CSyncLock::Scope lock(m_session->subscriptionLock);
    return (LONG)m_session->active.size();
}

LONG CStdFixComm::GetResubscribeCount()
{
    CSyncLock::Scope lock(m_session->resubscribeListLock);
    return (LONG)m_session->resubscribe.size();
}

bool CStdFixComm::Reconnect()
{
    if (m_reconnectInterval >= 1 &&
        ProcessClockMs() - m_lastReconnect.load() < m_reconnectInterval * 1000)
        return false;
    // One attempt at a time: the previous re-authentication has ended.
    HANDLE previous = m_reconnectThread.load();
    if (previous && WaitForSingleObject(previous, 0) != WAIT_OBJECT_0)
        return false;
    SelectServer("");
    if (!ParseAddress())
        return false;
    m_lastReconnect = ProcessClockMs();
    const std::string host = GetHost();
    char text[256];
    snprintf(text, sizeof text, "开始重连服务器(%s)(ThrId=%u)(Ptr=%lu).", host.c_str(),
             (unsigned)GetCurrentThreadId(), (unsigned long)(uintptr_t)this);
    TraceLogWrite("Message", "", text, (int)strlen(text));
    bool opened;
    {
        CSyncLock::Scope lock(ConnectLock());
        opened = OpenSocket(host.c_str(), m_port, m_protocol);
    }
    if (!opened)
        return false;
    // A TLS link needs its session again before the login can run.
    if (m_tlsOn && !InitSsl())
    {
        CloseSocket();
        return false;
    }
    snprintf(text, sizeof text, "成功重连服务器(%s)(ThrId=%u)(Ptr=%lu).", host.c_str(),
             (unsigned)GetCurrentThreadId(), (unsigned long)(uintptr_t)this);
    TraceLogWrite("Message", "", text, (int)strlen(text));
    DWORD local = 0;
    if (NetLocalAddress(m_socket, &local))
    {
        char station[32];
        snprintf(station, sizeof station, "%u.%u.%u.%u", (unsigned)(local >> 24) & 255,
                 (unsigned)(local >> 16) & 255, (unsigned)(local >> 8) & 255,
                 (unsigned)local & 255);
        m_ownStation = station; // the session's station stays: sub-field 9 becomes "1"
    }
    m_handshakeInProgress = 1;
    JoinReconnectThread();
    m_reconnectThread = StartThread(&CStdFixComm::ReconnectThread, this);
    return true;
}

unsigned CStdFixComm::ReconnectThread(void* arg)
{
    auto* comm = static_cast<CStdFixComm*>(arg);
    TraceMessage("开始通信认证");
    comm->m_authenticated = 0;
    if (comm->Authenticate())
    {
        TraceMessage("开始重新订阅");
        comm->Resubscribe();
        TraceMessage("完成自动重连");
        comm->m_authenticated = 1;
        comm->m_handshakeInProgress = 0;
        return 1;
    }
    TraceMessage("通信认证失败");
    comm->m_handshakeInProgress = 0;
    comm->CloseSocket();
    return 0;
}

void CStdFixComm::JoinReconnectThread()
{
    HANDLE thread = m_reconnectThread.exchange(nullptr);
    if (!thread)
        return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
} // namespace OrloComm
