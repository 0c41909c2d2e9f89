/*
 * Runs a simulated exchange inside the process and connects the program's global session to it
 * over loopback. Start must succeed before requests are made, and the destructor also copes with a
 * Start that stopped halfway.
 */
#include "pages/screens/ScreenSession.h"

#include <cstdio>

#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

// QApplication keeps references to the argument count and array, so those members are declared
// before it and outlive it.
CScreenSession::CScreenSession(const char* program, const char* appName, const char* label)
    : m_program(program), m_qargv{m_program.data(), nullptr}, m_qapp(m_qargc, m_qargv), m_app(appName),
      m_label(label)
{
}

CScreenSession::~CScreenSession()
{
    // The global is cleared before the connection is deleted, and the servers stop only after
    // their client is gone.
    g_pSession = nullptr;
    delete m_comm;
    if (m_http)
        m_http->Stop();
    m_server.Stop();
    if (!m_profile.empty())
    {
        SetPrivateProfileName("");
        remove(m_profile.c_str());
    }
}

bool CScreenSession::Start(bool web)
{
    std::string error;
    if (!m_exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "%s: %s\n", m_label.c_str(), error.c_str());
        return false;
    }
    sim::RegisterExchangeFunctions(m_server, m_exchange);
    int port = m_server.Start(0);
    if (!port)
    {
        fprintf(stderr, "%s: the trading server does not start\n", m_label.c_str());
        return false;
    }
    if (web)
    {
        m_http = std::make_unique<sim::SimHttpServer>(m_exchange);
        int httpPort = m_http->Start(0);
        if (!httpPort)
        {
            fprintf(stderr, "%s: the web side does not start\n", m_label.c_str());
            return false;
        }
        // Set before connecting, so the port is already known when the client first asks for
        // parameters.
        m_exchange.SetHttpPort(httpPort);
    }
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    m_comm = new CTradeFixComm;
    if (!m_comm->Connect(address.c_str()))
    {
        fprintf(stderr, "%s: no connection\n", m_label.c_str());
        return false;
    }
    // Published only once connected; after a failed connect m_comm is still freed by the
    // destructor.
    g_pSession = m_comm;
    g_nConnState = 1;
    uitest::SetAutoAnswer(true);
    return true;
}

void CScreenSession::UsePrivateProfile(const std::string& path)
{
    m_profile = path;
    SetPrivateRegistryKey("");
    SetPrivateProfileName(m_profile.c_str());
}
