// Subscriptions, link breaks, reconnection and the renewal of subscriptions
// (after a reconnection, and process-wide after the server ended one).
#include <cstdio>
#include <cstring>
#include <memory>

#include "comm/Diagnostics.h"
#include "comm/FixCall.h"
#include "comm/FixPacket.h"
#include "comm/StdFixComm.h"
#include "platform/core/Thread.h"

namespace OrloComm
{
namespace
{
// The process-wide renewal thread: started on the first subscription a
// server ends, with that connection, and ended by that connection's
// destruction; a later connection may start it again.
struct Renewal
{
    CStdFixComm* comm;
    std::atomic<bool> stop{false};
    HANDLE thread = nullptr;
};

CSyncLock& ResubscribeThreadLock()
{
    static CSyncLock lock;
    return lock;
}
std::shared_ptr<Renewal> g_renewal; // under ResubscribeThreadLock

void TraceMessage(const char* text)
{
    TraceLog("Message", "", text, -1);
}

HANDLE StartThread(unsigned (*body)(void*), void* argument)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, argument, 0, nullptr));
}

// What a renewal thread is handed: its record and the connection's thread
// life, each a share of its own.
struct RenewalStart
{
    std::shared_ptr<Renewal> renewal;
    std::shared_ptr<void> life;
};
} // namespace

unsigned CStdFixComm::AutoResubscribeThread(void* arg)
{
    std::unique_ptr<RenewalStart> start(static_cast<RenewalStart*>(arg));
    const std::shared_ptr<Renewal> renewal = start->renewal;
    const std::shared_ptr<ThreadLife> life = std::static_pointer_cast<ThreadLife>(start->life);
    CStdFixComm* comm = renewal->comm;
    while (!renewal->stop.load())
    {
        if (comm->GetResubscribeCount() > 0 && !comm->IsBroken())
        {
            TraceMessage("开始自动订阅");
            bool abandoned = false;
            bool all = comm->RenewSubscriptions(*life, kRenewalThread, abandoned);
            if (abandoned)
                return 0; // the connection is gone
            TraceMessage(all ? "自动订阅完成" : "自动订阅失败");
        }
        for (int i = 0; i < 50 && !renewal->stop.load(); ++i)
            Sleep(100);
    }
    return 0;
}

bool StartAutoResubscribeThreadOnce(CStdFixComm* comm)
{
    return comm->StartRenewalThread();
}

bool CStdFixComm::StartRenewalThread()
{
    CSyncLock::Scope lock(ResubscribeThreadLock());
    if (g_renewal)
        return false; // one runs (for this connection or another)
    auto renewal = std::make_shared<Renewal>();
    renewal->comm = this;
    auto* start = new RenewalStart{renewal, m_life};
    renewal->thread = StartThread(&CStdFixComm::AutoResubscribeThread, start);
    if (!renewal->thread)
    {
        delete start;
        return false;
    }
    g_renewal = renewal;
    return true;
}

HANDLE StopAutoResubscribeThreadOf(CStdFixComm* comm)
{
    CSyncLock::Scope lock(ResubscribeThreadLock());
    if (!g_renewal || g_renewal->comm != comm)
        return nullptr;
    // It ends within 100 ms of the flag, or when a renewal in progress has
    // its answer or its time-out; the caller waits for it.
    g_renewal->stop = true;
    HANDLE thread = g_renewal->thread;
    g_renewal.reset();
    return thread;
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
    bool abandoned = false;
    return ServerUnsubscribe(subscriptionId, *m_life, abandoned);
}

bool CStdFixComm::ServerUnsubscribe(const char* subscriptionId, ThreadLife& life, bool& abandoned)
{
    CFixCall* ended = nullptr;
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        auto& list = m_session->active;
        for (size_t i = list.size(); i-- > 0;)
        {
            CFixCall* c = list[i];
            if (c->GetSubscriptionId() != subscriptionId)
                continue;
            ended = c;
            ended->AddRef(); // ours, for the callback
            {
                CSyncLock::Scope listLock(m_session->resubscribeListLock);
                m_session->resubscribe.push_back(c);
            }
            list.erase(list.begin() + (long)i);
            break;
        }
    }
    if (!ended)
        return true;
    // Told without the subscription lock: a close must not wait for the
    // callback.
    if (FIXPUSHCALLBACK cb = ended->GetPushCallback())
        if (!RunCallback(life, kReceiveThread, cb, ended->GetPushId(), 1))
        {
            abandoned = true;
            return true;
        }
    ended->Release();
    return true;
}

bool CStdFixComm::Resubscribe()
{
    bool abandoned = false;
    return RenewSubscriptions(*m_life, kReconnectThread, abandoned);
}

bool CStdFixComm::RenewSubscriptions(ThreadLife& life, ThreadKind kind, bool& abandoned)
{
    if (m_session->resubscribeBusy.exchange(1))
        return false;
    bool all = true;
    // The renewed subscriptions are told after the renewal, without a lock
    // held: a close must not wait for the callbacks.
    std::vector<std::pair<FIXPUSHCALLBACK, LONG>> renewed;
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
                renewed.emplace_back(cb, pushId);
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
    for (const auto& [cb, pushId] : renewed)
        if (!RunCallback(life, kind, cb, pushId, 2))
        {
            abandoned = true;
            return all;
        }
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
        // The session's station stays: sub-field 9 becomes "1".
        SetOwnStation(station, false);
    }
    m_handshakeInProgress = 1;
    JoinReconnectThread(0); // ended (checked above)
    auto* start = new std::pair<CStdFixComm*, std::shared_ptr<ThreadLife>>(this, m_life);
    HANDLE thread = StartThread(&CStdFixComm::ReconnectThread, start);
    if (!thread)
    {
        delete start;
        m_handshakeInProgress = 0;
        CloseSocket();
        return false;
    }
    m_reconnectThread = thread;
    return true;
}

unsigned CStdFixComm::ReconnectThread(void* arg)
{
    std::unique_ptr<std::pair<CStdFixComm*, std::shared_ptr<ThreadLife>>> start(
        static_cast<std::pair<CStdFixComm*, std::shared_ptr<ThreadLife>>*>(arg));
    CStdFixComm* comm = start->first;
    const std::shared_ptr<ThreadLife> life = start->second;
    TraceMessage("开始通信认证");
    comm->m_authenticated = 0;
    SetReauthenticatingThread(comm);
    const bool authenticated = comm->Authenticate();
    SetReauthenticatingThread(nullptr);
    {
        // Destroyed while the server-key check ran: the object is gone.
        std::lock_guard<std::mutex> g(life->lock);
        if (life->abandoned)
            return 0;
    }
    if (authenticated)
    {
        TraceMessage("开始重新订阅");
        bool abandoned = false;
        comm->RenewSubscriptions(*life, kReconnectThread, abandoned);
        if (abandoned)
            return 0; // the connection is gone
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

bool CStdFixComm::JoinReconnectThread(DWORD milliseconds)
{
    HANDLE thread = m_reconnectThread.exchange(nullptr);
    if (!thread)
        return true;
    if (WaitForSingleObject(thread, milliseconds) != WAIT_OBJECT_0)
    {
        // Still running: kept for the next join.
        HANDLE none = nullptr;
        if (!m_reconnectThread.compare_exchange_strong(none, thread))
            CloseHandle(thread);
        return false;
    }
    CloseHandle(thread);
    return true;
}
} // namespace OrloComm
