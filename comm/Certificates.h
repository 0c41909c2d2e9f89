// X.509 certificates, PKCS#12 files and RSA operations for the TLS set-up
// and the certificate handshake, on OpenSSL 3.
//
// Every function reports failure by its result and a text in `error` and
// never throws. Certificates and keys handed out belong to the caller, who
// frees them with X509_free / EVP_PKEY_free.
#pragma once

#include <ctime>
#include <string>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CSymmetricAlgorithm;

// The word agreed with the server that marks a certificate of kind 4 and
// closes the TLS-mode login record (8 lower-case letters).
extern const char kIssuerWord[];

// "%s(%s)": library and reason of OpenSSL's last queued error (the queue is
// left as it is).
std::string GetSslErrorText();

// A new cipher from the process-wide registry, or null with the registry's
// last error text.
CSymmetricAlgorithm* CreateSymmetricByName(const char* name, std::string& error);

// SHA-1 RSA (PKCS#1) signature of data with key's private half.
bool SignSha1(EVP_PKEY* key, const BYTE* data, int length, std::string& signature,
              std::string& error);
// PKCS#1 v1.5 in pieces of at most 110 bytes; each gives one block of the
// key's size, concatenated.
bool PublicKeyEncrypt(EVP_PKEY* key, const BYTE* data, int length, std::string& out,
                      std::string& error);
// Deciphers length / key size blocks (PKCS#1 v1.5) and concatenates them; a
// length that is not a whole number of blocks fails.
bool PrivateKeyDecrypt(EVP_PKEY* key, const BYTE* data, int length, std::string& out,
                       std::string& error);

// Seconds since 1970 (UTC) of an ASN.1 UTCTime (YYMMDDhhmmss then 'Z' or
// +/-hhmm; YY < 50 is 20YY). A GeneralizedTime (YYYYMMDDhhmmss..., the form
// certificates use from 2050 on) is read as well. -1 when malformed.
time_t ParseUtcTime(const ASN1_TIME* time);
// Refuses a certificate not yet valid or expired (texts name `name`); one
// with fewer than 30 days left passes with a warning through ReportError.
bool CheckCertificateValidity(X509* certificate, const char* name, std::string& error);
// Reads a DER or PEM certificate file, checks its validity and takes its
// public key. On success *certificate and *publicKey are the caller's.
bool LoadCertificateFile(const char* path, X509** certificate, EVP_PKEY** publicKey,
                         std::string& error);
// Reads a certificate from memory: *encoding 1 DER only, 2 PEM only, else
// DER then PEM, writing back which one worked.
bool LoadCertificateFromMemory(const BYTE* bytes, int length, int* encoding, X509** certificate,
                               std::string& error);
// Reads a PKCS#12 file into the TLS context: its CA certificates join the
// trust store, its key and certificate (checked to match and for validity)
// become the context's. *certificate is the caller's.
bool LoadPkcs12(SSL_CTX* context, const char* file, const char* password, X509** certificate,
                std::string& error);
// The same without a context: appends the CA certificates to *caList
// (created when null) and hands out the certificate and both keys.
bool ReadPkcs12File(const char* file, const char* password, EVP_PKEY** publicKey,
                    EVP_PKEY** privateKey, X509** certificate, STACK_OF(X509) * *caList,
                    std::string& error);

// The printed text of the first extension with this NID, "" when absent.
std::string GetCertificateExtensionText(X509* certificate, int nid);
// The CN of the certificate's issuer name, at most 255 characters.
std::string GetCertificateCommonName(X509* certificate);
// 0 a CA ("CA:TRUE" in basic constraints), 1..3 the comment extension's
// number, 4 the comment equals kIssuerWord, else -1.
int GetCertificateKind(X509* certificate);
} // namespace OrloComm
