// The certificate and PKCS#12 loaders on arbitrary bytes: from memory in
// each encoding, and from a file as certificate and as PKCS#12; whatever
// parses is asked for its kind, issuer name and validity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <openssl/err.h>

#include "comm/Certificates.h"

using namespace OrloComm;

namespace
{
// Pushes one input through the three loading routes and aborts when a result contradicts its
// success or failure. Inspect runs the query functions on a parsed certificate and then frees it,
// so x must not be used after the call; null is accepted.
void Inspect(X509* x)
{
    if (!x)
        return;
    GetCertificateKind(x);
    GetCertificateCommonName(x);
    std::string error;
    CheckCertificateValidity(x, "fuzz", error);
    X509_free(x);
}

const std::string& FuzzFile()
{
    // One temporary file per process, created on first use and rewritten for each input.
    static std::string path = [] {
        char name[] = "/tmp/certload-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    for (int encoding : {0, 1, 2})
    {
        int e = encoding;
        X509* x = nullptr;
        std::string error;
        if (LoadCertificateFromMemory(data, (int)size, &e, &x, error))
        {
            // Encoding 0 leaves the choice to the loader, which must report 1 or 2; an explicit
            // encoding must come back unchanged.
            if (!x || (encoding == 0 && e != 1 && e != 2) || (encoding != 0 && e != encoding))
                abort();
            Inspect(x);
        }
        else if (x || error.empty())
            abort();
    }
    FILE* f = fopen(FuzzFile().c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    X509* x = nullptr;
    EVP_PKEY* key = nullptr;
    std::string error;
    if (LoadCertificateFile(FuzzFile().c_str(), &x, &key, error))
    {
        if (!x || !key)
            abort();
        EVP_PKEY_free(key);
        Inspect(x);
    }
    EVP_PKEY *pub = nullptr, *priv = nullptr;
    STACK_OF(X509)* ca = nullptr;
    // Inspect has freed the earlier certificate, so the old pointer must not linger.
    x = nullptr;
    if (ReadPkcs12File(FuzzFile().c_str(), "", &pub, &priv, &x, &ca, error))
    {
        EVP_PKEY_free(pub);
        EVP_PKEY_free(priv);
        Inspect(x);
    }
    sk_X509_pop_free(ca, X509_free);
    // OpenSSL keeps errors in a per-thread queue that would carry over to the next input.
    ERR_clear_error();
    return 0;
}
