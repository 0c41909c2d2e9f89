// The secure-session handshake with the outside crypto library "VIVEV.dll"
// that the tests build into their program folder.
#include <gtest/gtest.h>

#include "comm/CryptoRegistry.h"
#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "sim/SimServer.h"

using namespace OrloComm;

namespace
{
// Gives each test its own running server and a client set to encryption mode 2 with a user the
// server accepts. The tests call Connect() themselves, so they can change the user or the server's
// faults first.
class SecureSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::RegisterTestFunctions(server);
        // The server has to be started before its port goes into the address.
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
        comm.SetEncryptMode(2);
        comm.SetCommUser("quembly", "horplane");
    }
    sim::SimServer server;
    CStdFixComm comm;
    std::string address;
};
} // namespace

TEST_F(SecureSessionTest, LoadsTheLibraryAndEnciphersWithItsCipher)
{
    ASSERT_TRUE(comm.Connect(address.c_str())) << comm.GetLastErrorTextOfSocket();
    // The library's algorithms were registered by name.
    std::unique_ptr<CSymmetricAlgorithm> alg(GetCryptoRegistry().CreateSymmetric("SW_ALG34"));
    EXPECT_TRUE(alg);
    ASSERT_NE(comm.GetCipher(), nullptr);
    EXPECT_EQ(comm.GetCipher()->GetId(), "SW_ALG34");
    CFixCall* call = comm.NewRequest();
    call->SetFunction(990001);
    call->SetString(1, "secure");
    ASSERT_TRUE(call->SendAndGetNext()) << (const char*)call->GetErrorText();
    EXPECT_EQ(std::string(call->GetString(1)), "secure");
    call->Release();
    auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The echo alone would also succeed in plain text. The flag bit in the header the server
    // recorded shows that the request body arrived enciphered.
    EXPECT_EQ(requests.back().header.bodyFlags & 0x01, 0x01);
}

TEST_F(SecureSessionTest, RefusedLoginKeepsTheServersText)
{
    // The first case is refused for its user name; the second has a good user, and the server is
    // told which refusal text to send.
    struct Case
    {
        const char* user;
        const char* refusal;
        const char* text;
    } cases[] = {
        {"nobody", "", "通信认证失败"},
        {"quembly", "账户已冻结", "账户已冻结"},
    };
    for (const Case& c : cases)
    {
        // Fresh faults for each case, so one case's refusal does not reach the next.
        sim::Faults f;
        f.refuseLogin = c.refusal;
        server.SetFaults(f);
        // The same client object is used again, so a refused login must leave it fit for another
        // Connect().
        comm.SetCommUser(c.user, "horplane");
        EXPECT_FALSE(comm.Connect(address.c_str()));
        EXPECT_EQ(comm.GetLastErrorTextOfSocket(), c.text);
        EXPECT_TRUE(comm.IsOffline());
    }
}

TEST(OutsideCryptoLibrary, RegistersItsAlgorithmsOrIsRefusedWithoutBothExports)
{
    // A registry of its own keeps this test apart from whatever other tests loaded into the shared
    // one.
    CCryptoRegistry registry;
    // Lacking QoCrypto: freed again, nothing registered.
    EXPECT_FALSE(registry.LoadCryptoLibrary("testcrypto_nocrypto.so"));
    EXPECT_FALSE(registry.IsLibraryLoaded());
    EXPECT_EQ(registry.CreateSymmetric("TestXor"), nullptr);
    // The secure session's library: both exports, its own algorithms.
    ASSERT_TRUE(registry.LoadCryptoLibrary("VIVEV.dll")) << registry.GetLastErrorText();
    EXPECT_TRUE(registry.IsLibraryLoaded());
    std::unique_ptr<CSymmetricAlgorithm> alg(registry.CreateSymmetric("SW_ALG34"));
    ASSERT_TRUE(alg);
    EXPECT_EQ(alg->GetId(), "SW_ALG34");
    std::unique_ptr<CAsymmetricAlgorithm> rsa(registry.CreateAsymmetric("SWRSA", nullptr));
    ASSERT_TRUE(rsa);
    // The pair must exist before the two calls below: the public half enciphers and the private
    // half of the same pair recovers the text.
    ASSERT_TRUE(rsa->GenerateKeyPair());
    std::string hex, back;
    ASSERT_TRUE(rsa->PublicEncrypt("session key", hex));
    ASSERT_TRUE(rsa->PrivateDecrypt(hex, back));
    EXPECT_EQ(back, "session key");
}
