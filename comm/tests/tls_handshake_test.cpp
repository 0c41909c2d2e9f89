// TLS transport, the TLS-mode login, the certificate handshake's early
// refusals and the server-list query against the loopback server, with
// certificates made at run time.
#include <gtest/gtest.h>

#include <memory>

#include "comm/Certificates.h"
#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/LoopbackTest.h"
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
    // The CA comes first because its key signs the others. Only files are kept: the key and
    // certificate objects are freed at the end, and the tests work with paths.
    Pki()
    {
        EVP_PKEY* caKey = testcert::MakeKey();
        testcert::Options o;
        o.cn = "Sim Test CA";
        o.ca = true;
        X509* ca = testcert::MakeCertificate(caKey, o);
        testcert::WritePem(CaFile(), ca);
        // The CA's key is saved too, because SignedServerPem() reads it back to sign further
        // certificates later.
        testcert::WriteKeyPem(dir.file("ca.key"), caKey);

        EVP_PKEY* serverKey = testcert::MakeKey();
        // Clears the options, above all the CA flag, which the server certificate would otherwise
        // inherit.
        o = {};
        // The name has to match the host part of the test address, or verification of the server
        // fails.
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
            // The CA goes into the PKCS#12 file as well, which gives the trust test a CA that the
            // client holds but was not told to trust.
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
    // Built before the constructor's body runs, so the files have a place to go, and kept as long
    // as the object.
    TempDir dir;
};

Pki& SharedPki()
{
    // Built on the first call and then kept, so the keys are generated once per process. The tests
    // share these files and must not change them.
    static Pki pki;
    return pki;
}

// A TLS server and a client that would connect as set up, so that a test changes just the setting
// it is about. The members are public because the case tables reach them through a TlsTest&, which
// protected access would not allow from a derived test class.
class TlsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        sim::RegisterTestFunctions(server);
        // The server gets its certificate and key before Start(), and the port is read only after
        // it.
        ASSERT_TRUE(server.SetTls(pki.dir.file("server.pem"), pki.dir.file("server.key")));
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
        Fresh();
    }
    // A connection object with the TLS settings of a good link.
    void Fresh()
    {
        // Replaces the whole object, so no setting or error text of an earlier case carries over.
        // References taken from comm() before this call are no longer valid.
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
    // The description has to name the suite that was set and its key length of 128 bits, which
    // shows that the chosen list took effect.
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
    // Each case spoils one thing on a link that is otherwise good, so the refusal can be put down
    // to it. Only the start of the text is compared, because details may follow it.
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
        // Must come before arrange(), which changes the object that Fresh() creates.
        Fresh();
        c.arrange(*this);
        EXPECT_FALSE(comm().Connect(address.c_str()));
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means "begins with" and anything else is npos.
        EXPECT_EQ(LastError().rfind(c.expectPrefix, 0), 0u) << LastError();
        EXPECT_FALSE(comm().TlsOn());
        // The server outlives the cases. With the faults left in place, the "bad user" case would
        // get the refusal text of the case before it.
        server.SetFaults(sim::Faults());
    }
}

TEST_F(TlsTest, UntrustedServerFailsVerification)
{
    // Without the CA the server's chain cannot verify.
    comm().SetTrustedCertificate("");
    // Holds a client certificate that has nothing to do with the shared CA, so no CA reaches the
    // client by way of its PKCS#12 file. The directory has to last until the second Connect()
    // below.
    TempDir other;
    EVP_PKEY* key = testcert::MakeKey();
    testcert::Options o;
    // Kind 2 passes the check of the client certificate, so the connection gets as far as
    // verifying the server.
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
    // Fresh() has set the CA again, so it is taken away once more; the verify setting is then the
    // only difference from the refused attempt.
    comm().SetTrustedCertificate("");
    comm().SetClientCertificate(other.file("c.p12").c_str(), kPassword);
    comm().SetTlsVerify(0);
    EXPECT_TRUE(comm().Connect(address.c_str())) << LastError();
}

// Trust comes from the trusted file alone: the CA that came inside the
// client's PKCS#12 file does not make the server trusted. And the server's
// certificate must name the host connected to (it names 127.0.0.1 only).
TEST_F(TlsTest, TrustsOnlyTheTrustedFileAndChecksTheServerName)
{
    // The same server and port under another name, so only the name check can tell the two
    // addresses apart.
    const std::string byName = "localhost@" + std::to_string(server.Port()) + "/TCP";
    // The cases work in pairs: the first two differ only in the trusted file, the last two only in
    // whether verification is on.
    struct Case
    {
        const char* name;
        std::function<void(TlsTest&)> arrange;
        // Points to one of two strings that outlive the loop, the fixture's address or byName.
        const std::string* connection;
        bool connects;
    } cases[] = {
        {"trusted file, address named", [](TlsTest&) {}, &address, true},
        {"CA only inside the PKCS#12 file", [](TlsTest& t) { t.comm().SetTrustedCertificate(""); },
         &address, false},
        {"host name the certificate does not name", [](TlsTest&) {}, &byName, false},
        {"host name without verification", [](TlsTest& t) { t.comm().SetTlsVerify(0); }, &byName,
         true},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        c.arrange(*this);
        EXPECT_EQ(comm().Connect(c.connection->c_str()), c.connects) << LastError();
        if (!c.connects)
        {
            EXPECT_EQ(LastError().rfind("SSL验证失败(", 0), 0u) << LastError();
            // A missing CA and a wrong host name end in the same error code and the same opening
            // text.
            EXPECT_EQ(comm().GetLastErrorCode(), CStdFixComm::kErrTls);
        }
        // Called after refused connections too, so each pass ends the same way.
        comm().Close();
    }
}

TEST_F(TlsTest, ServerListThroughTls)
{
    server.SetServerList({{"10.0.0.1@8000/TCP", 1}, {"10.0.0.2@8001/TCP", 2}});
    std::vector<std::string> addresses;
    std::vector<LONG> numbers;
    ASSERT_TRUE(comm().QueryServerList(address.c_str(), addresses, numbers)) << LastError();
    // Each row is split over two parallel lists: the address and the number at the same index
    // belong together.
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1@8000/TCP", "10.0.0.2@8001/TCP"}));
    EXPECT_EQ(numbers, (std::vector<LONG>{1, 2}));
}

class ServerListTest : public commtest::LoopbackTest
{
protected:
    // The lists start with old content on purpose: a query has to replace it, not append to it.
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
    // The error row's text becomes the client's error text, and the old addresses are gone even
    // though the query fails.
    server.SetServerList({}, "服务器列表不可用");
    EXPECT_FALSE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_TRUE(addresses.empty());
    EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "服务器列表不可用");
    // From here on nobody listens at the address, so the query has to answer false instead of
    // throwing or waiting without end.
    server.Stop();
    EXPECT_FALSE(comm.QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_FALSE(comm.QueryServerList("no suffix", addresses, numbers));
}

TEST_F(ServerListTest, CertificateHandshakeRefusesAClientCertificateOfKind3)
{
    Pki& pki = SharedPki();
    // The kind is checked on the client's own side before anything is sent, which the empty
    // request list below confirms.
    comm.SetClientCertificate(pki.ClientFile("3").c_str(), kPassword);
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "证书类型不适合客户端接入!");
    EXPECT_EQ(server.Requests().size(), 0u); // nothing was sent
    // With the right kind but the wrong password the file cannot be read, and the new error text
    // replaces the one from the first attempt.
    comm.SetClientCertificate(pki.ClientFile("2").c_str(), "wrong");
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_EQ(comm.GetLastErrorTextOfSocket().rfind("读取证书文件失败.分析错误", 0), 0u);
}

namespace
{
// Reads a whole file in blocks of up to 4096 bytes: 5000 bytes come as 4096 and 904, and the next
// read gives 0 and ends the loop. A file that cannot be opened gives an empty text, not an error.
// Binary mode keeps the bytes as they are.
std::string ReadText(const std::string& file)
{
    FILE* f = fopen(file.c_str(), "rb");
    std::string text;
    char buffer[4096];
    size_t n;
    while (f && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    if (f)
        fclose(f);
    return text;
}

// A server certificate signed by the shared CA, with its own kind and
// validity, as PEM text.
std::string SignedServerPem(const testcert::Options& o)
{
    // Reads the CA and the keys back from the files of the shared set, because the objects they
    // were written from are long freed. Each BIO is freed as soon as its object is read.
    Pki& pki = SharedPki();
    BIO* bio = BIO_new_file(pki.dir.file("ca.key").c_str(), "rb");
    EVP_PKEY* caKey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bio = BIO_new_file(pki.CaFile().c_str(), "rb");
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // The server's existing key is used again, so the new certificate still fits side.keyPem,
    // which the cases leave unchanged.
    bio = BIO_new_file(pki.dir.file("server.key").c_str(), "rb");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    X509* x = testcert::MakeCertificate(key, o, ca, caKey);
    std::string pem = testcert::PemText(x);
    X509_free(x);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return pem;
}

// Adds the server's half of the certificate handshake to the list fixture. `side` is the good
// configuration that the tests start from, and the client holds a certificate of kind 2.
class CertificateHandshakeTest : public ServerListTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to be called by hand, since this override hides it; the lines below
        // work on its server and client.
        ServerListTest::SetUp();
        sim::RegisterTestFunctions(server);
        // The server side takes the certificate and key as PEM text, not as paths, so a case can
        // swap in one that was never written to a file.
        side.certificatePem = ReadText(pki.dir.file("server.pem"));
        side.keyPem = ReadText(pki.dir.file("server.key"));
        comm.SetClientCertificate(pki.ClientFile("2").c_str(), kPassword);
    }
    bool ConnectWith(const sim::SimServer::CertificateSide& s)
    {
        // Set on the running server before each connection, so one server can play all the cases
        // in turn.
        server.SetCertificateSide(s);
        return comm.Connect(address.c_str());
    }
    Pki& pki = SharedPki();
    sim::SimServer::CertificateSide side;
};
} // namespace

TEST_F(CertificateHandshakeTest, AcceptedAndTheSessionIsEnciphered)
{
    // A nonzero allowance switches the clock check on; with no offset set, the handshake has to
    // pass it.
    side.allowedDifference = 60;
    ASSERT_TRUE(ConnectWith(side)) << comm.GetLastErrorTextOfSocket();
    std::vector<std::string> login = server.LastLogin();
    ASSERT_EQ(login.size(), 12u);
    EXPECT_EQ(login[6], "quembly");
    // The fifth login field names the cipher the client proposes and must agree with what its
    // session recorded.
    EXPECT_EQ(login[4], "rc4");
    EXPECT_EQ(comm.Session().cipherProposal, "rc4");
    EXPECT_TRUE(comm.GetEncryptOutgoing());
    CFixCall* call = comm.NewRequest();
    call->SetFunction(990001);
    call->SetString(1, "over the session key");
    ASSERT_TRUE(call->SendAndGetNext());
    EXPECT_EQ(std::string(call->GetString(1)), "over the session key");
    call->Release();
    // The request went out enciphered.
    auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // Taken from the header the server received, since the echoed text would look the same without
    // enciphering.
    EXPECT_EQ(requests.back().header.bodyFlags & 0x01, 0x01);
}

TEST_F(CertificateHandshakeTest, Refusals)
{
    testcert::Options kind1;
    kind1.cn = "127.0.0.1";
    kind1.comment = "1";
    testcert::Options expired;
    expired.cn = "127.0.0.1";
    expired.comment = "3";
    // Valid from 400 days ago until one day ago, at 86400 seconds a day.
    expired.fromSeconds = -400L * 86400;
    expired.toSeconds = -86400;
    // Copied for its name and kind; only the dates are moved, to a span that begins tomorrow.
    testcert::Options notYet = expired;
    notYet.fromSeconds = 86400;
    notYet.toSeconds = 400L * 86400;
    testcert::Options issuerWord = expired;
    // The issuer word stands where the kind would be, and the server certificate is accepted with
    // it as it is with kind 3.
    issuerWord.comment = kIssuerWord;
    // The dates copied from `expired` have to be replaced, or this certificate would be refused
    // for its age.
    issuerWord.fromSeconds = -3600;
    issuerWord.toSeconds = 86400 * 365;
    EVP_PKEY* strangerKey = testcert::MakeKey();
    // Copied from the accepted certificate, so kind and dates pass and the signature is all that
    // is left to fail. This must come after issuerWord has its final values.
    testcert::Options strangerOptions = issuerWord;
    strangerOptions.cn = "Sim Test CA"; // the CA's name, but not its key
    X509* stranger = testcert::MakeCertificate(strangerKey, strangerOptions);
    std::string strangerPem = testcert::PemText(stranger);
    X509_free(stranger);
    EVP_PKEY_free(strangerKey);

    // Each case changes one property of a good server side. The certificates signed by the shared
    // CA are made inside the lambdas, so only when their case runs; they capture the options by
    // reference, which last for the whole test.
    struct Case
    {
        const char* name;
        std::function<void(sim::SimServer::CertificateSide&)> change;
        bool ok;
        std::string text;
    } cases[] = {
        {"no ';'", [](auto& s) { s.omitSemicolon = true; }, false, "通信认证失败,数据非法!"},
        {"server clock ahead",
         [](auto& s)
         {
             // The difference of 300 exceeds the allowance of 30. The next case has the same
             // distance in the other direction, so the sign does not matter.
             s.allowedDifference = 30;
             s.clockOffset = 300;
         },
         false, "通信认证时,时间差校验错误!"},
        {"server clock behind",
         [](auto& s)
         {
             s.allowedDifference = 30;
             s.clockOffset = -300;
         },
         false, "通信认证时,时间差校验错误!"},
        {"allowance 0 switches the check off",
         [](auto& s)
         {
             s.allowedDifference = 0;
             // Far beyond the allowances used above, yet accepted, because an allowance of 0 means
             // no check and not "no difference allowed".
             s.clockOffset = 100000;
         },
         true, ""},
        {"six answer fields", [](auto& s) { s.answerFields = 6; }, false, "握手认证2应答数据不全"},
        {"no such cipher", [](auto& s) { s.cipherName = "NoSuchCipher"; }, false, ""},
        {"server certificate of kind 1",
         [&](auto& s) { s.certificatePem = SignedServerPem(kind1); }, false,
         "服务器证书类型不正确!"},
        {"server certificate with the issuer word",
         [&](auto& s) { s.certificatePem = SignedServerPem(issuerWord); }, true, ""},
        {"expired server certificate",
         [&](auto& s) { s.certificatePem = SignedServerPem(expired); }, false, "证书已经过期"},
        {"server certificate not valid yet",
         [&](auto& s) { s.certificatePem = SignedServerPem(notYet); }, false, "证书未到使用开始期"},
        {"signed by a stranger", [&](auto& s) { s.certificatePem = strangerPem; }, false,
         "服务器证书签名验证失败"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy for each case, so a change such as the missing semicolon does not stay for the
        // cases after it.
        sim::SimServer::CertificateSide s = side;
        c.change(s);
        EXPECT_EQ(ConnectWith(s), c.ok) << comm.GetLastErrorTextOfSocket();
        if (!c.ok)
        {
            EXPECT_EQ(comm.GetLastErrorTextOfSocket().rfind(c.text, 0), 0u)
                << comm.GetLastErrorTextOfSocket();
            // A refused handshake must leave the client offline, not half connected, since the
            // next case connects with the same object.
            EXPECT_TRUE(comm.IsOffline());
        }
        comm.Close();
    }
}
