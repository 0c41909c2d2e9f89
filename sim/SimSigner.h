// Detached signatures of the update files: RSA PKCS#1 v1.5 over SHA-256
// with a key of the fixture (a test key; the publisher key the client
// trusts is a setting).
#pragma once

#include <string>
#include <string_view>

namespace sim
{
// Signs the data with the PEM private key of the file; false with a text.
bool SignDetached(const std::string& keyFile, std::string_view data, std::string& signature,
                  std::string& error);
// Verifies a signature with a PEM public key file (used by the tests).
bool VerifyDetached(const std::string& publicKeyFile, std::string_view data,
                    std::string_view signature);
} // namespace sim
