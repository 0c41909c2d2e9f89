// The interface of the asymmetric algorithms that the crypto registry makes
// by name; keys and enciphered data travel as hexadecimal text. Everything
// here is inline: an outside crypto library derives from it.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CAsymmetricAlgorithm
{
public:
    virtual ~CAsymmetricAlgorithm() = default;
    CAsymmetricAlgorithm(const CAsymmetricAlgorithm&) = delete;
    CAsymmetricAlgorithm& operator=(const CAsymmetricAlgorithm&) = delete;

    virtual bool GenerateKeyPair() = 0;
    virtual bool SetPublicKey(const std::string& keyText) = 0;
    virtual bool SetPrivateKey(const std::string& keyText) = 0;
    virtual bool Sign(const std::string& text, std::string& signature) = 0;
    virtual bool Verify(const std::string& text, const std::string& signature) = 0;
    // Deciphers a hexadecimal text; false when it cannot be deciphered.
    virtual bool PrivateDecrypt(const std::string& hexText, std::string& text) = 0;
    // Enciphers a text (its bytes up to the terminating zero) into
    // hexadecimal text; false without a key.
    virtual bool PublicEncrypt(const char* text, std::string& hexText) = 0;
    virtual std::string GetKeyInfo() { return std::string(); }
    // Nothing calls it; the built-in algorithm answers true.
    virtual bool SetOption(const std::string& name, const std::string& value) = 0;

    std::string GetKeyText() const { return m_publicKeyText; }
    std::string GetExponentText() const { return m_exponentText; }
    std::string GetErrorText() const { return m_errorText; }
    std::string GetId() const { return m_id; }

protected:
    explicit CAsymmetricAlgorithm(const std::string& id) : m_id(id) {}

    std::string m_publicKeyText;
    std::string m_secondKeyText;
    std::string m_exponentText;
    std::string m_errorText;
    std::string m_id;
    std::string m_sixthText;
    LONG m_spare = 0;
};
} // namespace OrloComm
