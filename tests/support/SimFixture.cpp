/*
 * Loads the exchange data, then starts the web side and the exchange server on loopback ports, and
 * stops them in the destructor. A step that fails leaves its reason in m_error and m_port at 0, so
 * ok() stays false and the later steps are skipped.
 */
#include "tests/support/SimFixture.h"

namespace testsupport
{
std::string SimFixture::DataDir()
{
    return BRINDLE_SIM_DATA;
}

SimFixture::SimFixture() : SimFixture(Options{}) {}

SimFixture::SimFixture(const Options& options)
    : m_exchange(std::make_unique<sim::SimExchange>()), m_server(std::make_unique<sim::SimServer>())
{
    const std::string dir = options.dataDir.empty() ? DataDir() : options.dataDir;
    if (!m_exchange->Load(dir, m_error))
        return;
    m_exchange->pushEveryMs = options.pushEveryMs;
    sim::RegisterExchangeFunctions(*m_server, *m_exchange);
    m_http = std::make_unique<sim::SimHttpServer>(*m_exchange);
    if (!m_http->Start(0))
    {
        m_error = "no loopback port for the web side";
        return;
    }
    // The exchange gets the web port before the server starts, so no client can connect while it
    // is unset.
    m_exchange->SetHttpPort(m_http->Port());
    m_port = m_server->Start(0);
    if (!m_port)
    {
        m_error = "no loopback port to listen on";
        return;
    }
    m_exchange->StartTicker(options.tickerMs);
}

SimFixture::~SimFixture()
{
    // The sessions go before the exchange their functions use.
    m_exchange->StopTicker();
    m_server->Stop();
    if (m_http)
        m_http->Stop();
}

std::string SimFixture::Address() const
{
    return "127.0.0.1@" + std::to_string(m_port) + "/TCP";
}
} // namespace testsupport
