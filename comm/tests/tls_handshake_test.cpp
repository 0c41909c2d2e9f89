// TLS transport, the TLS-mode login, the certificate handshake's early
// refusals and the server-list query against the loopback server, with
// certificates made at run time.
#include <gtest/gtest.h>

#include <memory>

#include "comm/Certificates.h"
#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/TestCertificates.h"
#include "sim/SimServer.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;
using testsupport::TempDir;

namespace
{
const char kPassword[] = "p12-pass";
// A TLS 1.2 suite that Debian's OpenSSL 3 accepts at its default level.
const char kAcceptedCipher[] = "ECDHE-RSA-AES128-GCM-SHA256";

// One CA, a server certificate (kind 3) and client certificates of kind 2
// and 3, shared by the tests of this file.
struct Pki
{
    Pki()
    {
        EVP_PKEY* caKey = testcert::MakeKey();
        testcert::Options o;
        o.cn = "Sim Test CA";
        o.ca = true;
        X509* ca = testcert::MakeCertificate(caKey, o);
        testcert::WritePem(CaFile(), ca);

        EVP_PKEY* serverKey = testcert::MakeKey();
        o = {};
        o.cn = "127.0.0.1";
        o.comment = "3";
        X509* server = testcert::MakeCertificate(serverKey, o, ca, caKey);
        testcert::WritePem(dir.file("server.pem"), server);
        testcert::WriteKeyPem(dir.file("server.key"), serverKey);

        for (const char* kind : {"2", "3"})
        {
            EVP_PKEY* key = testcert::MakeKey();
            o = {};
            o.cn = std::string("client") + kind;
            o.comment = kind;
            X509* x = testcert::MakeCertificate(key, o, ca, caKey);
            testcert::WritePkcs12(ClientFile(kind), kPassword, key, x, ca);
            X509_free(x);
            EVP_PKEY_free(key);
        }
        X509_free(server);
        EVP_PKEY_free(serverKey);
        X509_free(ca);
        EVP_PKEY_free(caKey);
    }
    std::string CaFile() const { return dir.file("ca.pem"); }
    std::string ClientFile(const char* kind) const
    {
        return dir.file(std::string("client") + kind + ".p12");
    }
    TempDir dir;
};

Pki& SharedPki()
{
    static Pki pki;
    return pki;
}

class TlsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        sim::RegisterTestFunctions(server);
        ASSERT_TRUE(server.SetTls(pki.dir.file("server.pem"), pki.dir.file("server.key")));
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
        Fresh();
    }
    // A connection object with the TLS settings of a good link.
    void Fresh()
    {
        holder = std::make_unique<CStdFixComm>();
        holder->SetEncryptMode(3);
        holder->SetCipherList(kAcceptedCipher);
        holder->SetClientCertificate(pki.ClientFile("2").c_str(), kPassword);
        holder->SetTrustedCertificate(pki.CaFile().c_str());
    }
    std::string LastError() { return comm().GetLastErrorTextOfSocket(); }
    CStdFixComm& comm() { return *holder; }

    Pki& pki = SharedPki();
    sim::SimServer server;
    std::unique_ptr<CStdFixComm> holder;
    std::string address;
};
} // namespace

TEST_F(TlsTest, ConnectsLogsInAndCarriesRequests)
{
    ASSERT_TRUE(comm().Connect(address.c_str())) << LastError();
    EXPECT_TRUE(comm().TlsOn());
    EXPECT_NE(comm().GetCipherDescription().find("AES128"), std::string::npos)
        << comm().GetCipherDescription();
    EXPECT_NE(comm().GetCipherDescription().find("(128"), std::string::npos);
    // The login record: no user set, so the defaults went and stay set.
    std::vector<std::string> login = server.LastLogin();
    ASSERT_EQ(login.size(), 12u);
    EXPECT_EQ(login[6], "quembly");
    EXPECT_EQ(login[7], "horplane");
    EXPECT_EQ(login[9], kIssuerWord);
    // Requests and multi-row answers go through the TLS session.
    for (int i = 0; i < 20; ++i)
    {
        CFixCall* call = comm().NewRequest();
        call->SetFunction(990001);
        call->SetString(1, ("echo " + std::to_string(i)).c_str());
        ASSERT_TRUE(call->SendAndGetNext()) << (const char*)call->GetErrorText();
        EXPECT_EQ(std::string(call->GetString(1)), "echo " + std::to_string(i));
        call->Release();
    }
    EXPECT_TRUE(comm().Close());
    EXPECT_FALSE(comm().TlsOn());
}

TEST_F(TlsTest, RefusalsOfTheSetUpAndTheLogin)
{
    struct Case
    {
        const char* name;
        std::function<void(TlsTest&)> arrange;
        std::string expectPrefix;
    } cases[] = {
        // Mode 3's own list: OpenSSL 3 has no RC4-MD5 suite to offer.
        {"rc4", [](TlsTest& t) { t.comm().SetCipherList("RC4-MD5"); }, "初始化SSL连接失败!"},
        {"client kind 3",
         [](TlsTest& t)
         { t.comm().SetClientCertificate(t.pki.ClientFile("3").c_str(), kPassword); },
         "证书类型不正确"},
        {"wrong p12 password",
         [](TlsTest& t) { t.comm().SetClientCertificate(t.pki.ClientFile("2").c_str(), "x"); },
         "初始化SSL连接失败!(读取证书文件失败.分析错误"},
        {"trusted file is no CA",
         [](TlsTest& t) { t.comm().SetTrustedCertificate(t.pki.dir.file("server.pem").c_str()); },
         "客户端信任证书的证书类型不正确!"},
        {"login refused",
         [](TlsTest& t)
         {
             sim::Faults f;
             f.refuseLogin = "用户已停用";
             t.server.SetFaults(f);
         },
         "用户已停用"},
        {"bad user", [](TlsTest& t) { t.comm().SetCommUser("nobody", "x"); }, "通信认证失败"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        c.arrange(*this);
        EXPECT_FALSE(comm().Connect(address.c_str()));
        EXPECT_EQ(LastError().rfind(c.expectPrefix, 0), 0u) << LastError();
        EXPECT_FALSE(comm().TlsOn());
        server.SetFaults(sim::Faults());
    }
}

TEST_F(TlsTest, UntrustedServerFailsVerification)
{
    // Without the CA the server's chain cannot verify.
    comm().SetTrustedCertificate("");
    TempDir other;
    EVP_PKEY* key = testcert::MakeKey();
    testcert::Options o;
    o.comment = "2";
    X509* x = testcert::MakeCertificate(key, o);
    testcert::WritePkcs12(other.file("c.p12"), kPassword, key, x);
    X509_free(x);
    EVP_PKEY_free(key);
    comm().SetClientCertificate(other.file("c.p12").c_str(), kPassword);
    EXPECT_FALSE(comm().Connect(address.c_str()));
    EXPECT_EQ(LastError().rfind("SSL验证失败(", 0), 0u) << LastError();
    // Verification off: the same link stands.
    Fresh();
    comm().SetTrustedCertificate("");
    comm().SetClientCertificate(other.file("c.p12").c_str(), kPassword);
    comm().SetTlsVerify(0);
    EXPECT_TRUE(comm().Connect(address.c_str())) << LastError();
}

TEST_F(TlsTest, ServerListThroughTls)
{
    server.SetServerList({{"10.0.0.1@8000/TCP", 1}, {"10.0.0.2@8001/TCP", 2}});
    std::vector<std::string> addresses;
    std::vector<LONG> numbers;
    ASSERT_TRUE(comm().QueryServerList(address.c_str(), addresses, numbers)) << LastError();
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1@8000/TCP", "10.0.0.2@8001/TCP"}));
    EXPECT_EQ(numbers, (std::vector<LONG>{1, 2}));
}

class ServerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
    }
    sim::SimServer server;
    CStdFixComm comm;
    std::string address;
    std::vector<std::string> addresses{"stale"};
    std::vector<LONG> numbers{7};
};

TEST_F(ServerListTest, AnswerRowsBecomeTheLists)
{
    server.SetServerList({{"10.1.1.1@7000/TCP", 5}});
    ASSERT_TRUE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.1.1.1@7000/TCP"}));
    EXPECT_EQ(numbers, (std::vector<LONG>{5}));
    EXPECT_FALSE(comm.IsConnected()); // a one-shot link
}

TEST_F(ServerListTest, NoRowIsAnEmptyListAndTrue)
{
    ASSERT_TRUE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_TRUE(addresses.empty());
    EXPECT_TRUE(numbers.empty());
}

TEST_F(ServerListTest, ErrorRowOrNoServerIsFalse)
{
    server.SetServerList({}, "服务器列表不可用");
    EXPECT_FALSE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_TRUE(addresses.empty());
    EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "服务器列表不可用");
    server.Stop();
    EXPECT_FALSE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_FALSE(comm.QueryServerList("no suffix", addresses, numbers));
}

TEST_F(ServerListTest, CertificateHandshakeRefusesAClientCertificateOfKind3)
{
    Pki& pki = SharedPki();
    comm.SetClientCertificate(pki.ClientFile("3").c_str(), kPassword);
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "证书类型不适合客户端接入!");
    EXPECT_EQ(server.Requests().size(), 0u); // nothing was sent
    comm.SetClientCertificate(pki.ClientFile("2").c_str(), "wrong");
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_EQ(comm.GetLastErrorTextOfSocket().rfind("读取证书文件失败.分析错误", 0), 0u);
}

TEST_F(ServerListTest, SecureSessionNeedsTheOutsideLibrary)
{
    comm.SetEncryptMode(2);
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_NE(comm.GetLastErrorTextOfSocket().find("VIVEV.dll"), std::string::npos)
        << comm.GetLastErrorTextOfSocket();
}
