// The receive path of the connection object: the input is the byte stream
// that arrives on the socket (framing, deciphering with the session cipher,
// inflating, dispatch of answers, pushes and control pushes). The
// connection's socket is one end of a socketpair; the input is written to
// the other end, which is then shut, and the packets are read and routed on
// this thread until the link is found broken. Two requests (packet ids 1 and
// 2) are pending and one subscription ("SUB1") is active, so answers and
// pushes reach them. No crash, no sanitizer report, no leak: every request
// object goes back to its pool.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "comm/CryptoRegistry.h"
#include "comm/FixCall.h"
#include "comm/LibraryStatics.h"
#include "comm/StdFixComm.h"
#include "comm/SymmetricAlgorithm.h"

using namespace OrloComm;

namespace
{
// The key of the session cipher ("Std": the body XORed with these 8 bytes).
const char kKey[] = "K3y!9aZq";

// Packet ids from 1 for every input, so that the seeds can name them.
class FuzzComm : public CStdFixComm
{
public:
    LONG NextPacketId() override { return ++next; }
    LONG next = 0;
};

void ReadPush(CStdFixComm* comm, LONG, LONG flag)
{
    if (flag == 0)
    {
        CString text = comm->GetPushString(1);
        volatile LONG n = comm->GetPushLong(2) + text.GetLength();
        (void)n;
    }
}

void Check(bool ok)
{
    if (!ok)
        abort();
}

FuzzComm& Comm()
{
    static FuzzComm* comm = []
    {
        // The destruction of any connection ends the process-wide renewal of
        // server-ended subscriptions for good: a control push in the input
        // then starts no thread that would send on the next input's link.
        delete new CStdFixComm;
        return new FuzzComm;
    }();
    return *comm;
}

void ReleaseList(std::vector<CFixCall*>& list, CSyncLock& lock)
{
    CSyncLock::Scope scope(lock);
    for (CFixCall* c : list)
        c->Release();
    list.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0; // fits the socketpair's buffer, so one write takes it all
    FuzzComm& comm = Comm();
    CFixSessionState& session = comm.Session();
    const LONG zippedBefore = GetZippedAnswerAllocator().GetInUseCount();

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return 0;
    CSymmetricAlgorithm* cipher = GetCryptoRegistry().CreateSymmetric("Std");
    Check(cipher && cipher->SetKey(kKey));
    comm.next = 0;
    comm.AdoptLink(sv[0], cipher);
    // Half the inputs with a global push callback, half without.
    comm.SetPushCallback((size & 1) ? &ReadPush : nullptr);

    CFixCall* sub = comm.NewRequest();
    sub->SetFunction(990006);
    sub->SetSubscriptionId("SUB1");
    sub->SetSubscribeState(2);
    sub->SetPushCallback(&ReadPush);
    sub->AssignPushId();
    {
        CSyncLock::Scope lock(session.subscriptionLock);
        session.active.push_back(sub);
    }
    CFixCall* calls[2];
    for (CFixCall*& c : calls)
    {
        c = comm.NewRequest();
        c->SetFunction(990001);
        Check(c->Send());
    }

    if (size > 0)
        Check(write(sv[1], data, size) == (ssize_t)size);
    shutdown(sv[1], SHUT_WR);
    // Every packet is read to its end or breaks the link: the stream is
    // finite, so this ends once the shut end is reached.
    for (int i = 0; i < 100000 && comm.GetSocket() != INVALID_SOCKET; ++i)
        comm.ReceiveAndDispatch();
    Check(comm.GetSocket() == INVALID_SOCKET);
    Check(comm.GetPendingCount() == 0);

    for (CFixCall* c : calls)
    {
        Check(c->IsComplete());
        while (c->SendAndGetNext())
            c->GetString(507);
        c->GetReturnCode();
        c->Release();
    }
    ReleaseList(session.active, session.subscriptionLock);
    ReleaseList(session.resubscribe, session.resubscribeListLock);
    close(sv[1]);
    Check(session.requestPool.GetInUseCount() == 0);
    Check(GetZippedAnswerAllocator().GetInUseCount() == zippedBefore);
    return 0;
}
