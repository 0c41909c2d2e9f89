// The connection's pooled requests: a request object from the connection's
// pool with the connection's header fields. Kept apart from the rest of the
// connection because the voucher library compiles this file into its own
// copy of the request code: its requests come from the lent connection's
// pool and reach the connection only through the shared object layout and
// the CFixCallHost interface.
#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
void CStdFixComm::FillRequest(CFixCall* call)
{
    call->SetStartTick(GetTickCount());
    call->SetOperatorCode(m_operatorCode.c_str());
    call->SetHeaderField1(m_headerField1.c_str());
    {
        // A reconnection rewrites the station texts on its own thread.
        CSyncLock::Scope lock(m_textLock);
        call->SetStation(m_session->station.c_str());
        call->SetStationChanged(m_session->station != m_ownStation ? "1" : "");
    }
    call->SetOrderMethod(m_orderMethod.c_str());
    call->SetSubField5(m_subField5.c_str());
    call->SetBranch(m_branch.c_str());
    call->SetSubField8(m_subField8);
    call->SetConnection(this);
    call->SetTimeout(GetTimeout());
    call->SetHeaderExtension(m_session->headerExtension);
}

CFixCall* CStdFixComm::NewRequest()
{
    CFixCall* call = m_session->requestPool.Get();
    if (call)
        FillRequest(call);
    return call;
}
} // namespace OrloComm
