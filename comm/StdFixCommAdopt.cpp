// A link handed over ready-made, for tests and fuzzing: the receive path runs
// on a socketpair without a server, a handshake or a connect.
#include "comm/StdFixComm.h"
#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
void CStdFixComm::AdoptLink(SOCKET s, CSymmetricAlgorithm* sessionCipher)
{
    CloseSocket();
    SetSocket(s);
    SetBlocking();
    m_connected = 1;
    InstallSessionCipher(std::shared_ptr<CSymmetricAlgorithm>(sessionCipher), true);
    m_session->handshakeDone = 1;
    m_authenticated = 1;
}
} // namespace OrloComm
